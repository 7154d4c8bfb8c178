/*
 * Keeps track of the one product being paid for and orders it from the server. The reply names a
 * bridge function, which carries the payment on, and onPayFault later frees the screen for the
 * next purchase.
 */
#include "lobby/shop/PayingScreen.h"

#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "framework/bridge/FunctionFactory.h"
#include "lobby/common/MessageController.h"

namespace kel {

const char* const kPayBusyTip = "之前的支付还没有完成,请稍后.";
const char* const kPayNetworkFailure = "失败啦! 亲确认您的网络是否正常哦.";

void PayingScreen::onPayFault() {
    m_payingProduct = nullptr;
}

// Checks first for a payment under way, then for a null product, then for a payment method; the
// first entry of KelManager's list is the one used.
void PayingScreen::requestOrder(Product* product) {
    engine::Node* root = getOwner();
    if (m_payingProduct) {
        MessageController::tip(root, kPayBusyTip);
        return;
    }
    if (!product) return;
    const auto& payments = KelManager::getInstance()->payments;
    if (payments.empty() || !payments.front()) {
        engine::log("invalid payment type");
        return;
    }
    const std::string payType = payments.front()->name;
    engine::log("payment type %s", payType.c_str());
    // Set before the request is sent, so a second tap during the wait gets the busy tip instead of
    // a second order.
    m_payingProduct = product;
    KelDirector::Params params{
        {"itemId", std::to_string(product->id)}, {"itemType", "product"}, {"payType", payType}};
    // The reply is dropped when the screen leaves (cancelHttpRequest), so `root` is still there when it runs.
    KelDirector::getInstance()->httpPostGetJson(
        "/rest/GameService/pay", params,
        [root](int status, rapidjson::Document& doc) {
            engine::log("result %d", status);
            if (status != 200) {
                MessageController::show(root, kPayNetworkFailure);
                return;
            }
            fn::FunctionFactory::getInstance()->invoke(JsonUtil::getString(&doc, "action"),
                                                       JsonUtil::getString(&doc, "actionArg"));
        },
        this);
}

}  // namespace kel
