#pragma once

#include <string>

#include <vector>

#include "lobby/shop/PayingScreen.h"

namespace kel {

// The shop ("layout/charge.kel"): one "layout/charge_item.kel" per product; its "visit" button buys it.
// The payment ends with "iap_exit" (which the application's "iap_callback" invokes after it has sent the
// confirmation) or "weixin_callback".
class ChargeController : public PayingScreen {
    KEL_DECLARE_CLASS(ChargeController)
  public:
    void enterStage() override;
    void leaveStage() override;

    virtual void loadCharge();
    virtual void loadChargeResult(std::vector<Product*>& products);
    virtual void onChargeClicked(Product* product);

    static const char* const kCloseQuestion;
    // Followed by the product's title once a purchase was credited.
    static const std::string kBoughtTip;

  private:
    void onClose();

    Product* m_paidProduct = nullptr;  // paid at the store, its confirmation under way
};

}  // namespace kel
