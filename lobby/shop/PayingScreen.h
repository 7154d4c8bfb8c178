#pragma once

#include "data/Records.h"
#include "framework/KelController.h"
#include "lobby/common/ScreenFunctions.h"

namespace engine {
namespace ui {
class ListView;
}
}  // namespace engine

namespace kel {

// What the shop and the match screen share: the product list, the product being paid for, the order
// request that starts a payment, and the named functions registered while the screen is shown.
class PayingScreen : public KelController {
  public:
    PayingScreen() : m_functions(this) {}

    // Ends the payment under way, whatever its outcome.
    void onPayFault();
    Product* payingProduct() const { return m_payingProduct; }
    engine::ui::ListView* listView() const { return m_listView; }

  protected:
    // Asks the lobby server for an order for `product` and hands its "action" and "actionArg" to the bridge,
    // which starts the payment. Refused with a tip while another payment is under way.
    void requestOrder(Product* product);

    engine::ui::ListView* m_listView = nullptr;
    Product* m_payingProduct = nullptr;
    ScreenFunctions m_functions;
    bool m_modal = false;
};

// The texts the player sees around a payment.
extern const char* const kPayBusyTip;
extern const char* const kPayNetworkFailure;

}  // namespace kel
