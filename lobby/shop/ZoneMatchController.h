#pragma once

#include <string>
#include <vector>

#include "lobby/shop/PayingScreen.h"

namespace kel {

// The match entry ("layout/zonematch.kel"): the shop's products as "layout/zonematch_item.kel" items. While
// it is shown its own "iap_callback" replaces the application's and confirms the payment itself; the
// application's comes back when the screen leaves.
class ZoneMatchController : public PayingScreen {
    KEL_DECLARE_CLASS(ZoneMatchController)
  public:
    void enterStage() override;
    void leaveStage() override;

    virtual void loadZoneMatch();
    virtual void loadZoneMatchResult(std::vector<Product*>& products);
    virtual void onZoneMatchClicked(Product* product);

    void onPaySuccess(std::string orderNum, std::string receipt);
};

}  // namespace kel
