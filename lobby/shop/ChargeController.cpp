/*
 * Runs the shop: it lists the products as rows and passes a tapped one to the inherited
 * requestOrder. The end of a payment comes back through the bridge functions "iap_exit" and
 * "weixin_callback", which both clear m_payingProduct through onPayFault. After a store success
 * the product moves to m_paidProduct and waits there until "refreshData" lets the player be told.
 * Closing the shop during a payment asks first and then sends "cancel" to the payments.
 */
#include "lobby/shop/ChargeController.h"

#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/base/WeakPtr.h"
#include "engine/event/NotificationCenter.h"
#include "engine/ui/ListView.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "lobby/dialog/ConfirmController.h"
#include "lobby/dialog/MessageController.h"
#include "lobby/shop/ItemList.h"

namespace kel {

KEL_REGISTER_CLASS(ChargeController)

namespace {
const KelNodeNeeds kNodes("ChargeController", "",
                          {{"listView", NodeKind::ListView}, {"close", NodeKind::Widget}});
const KelNodeNeeds kItemNodes("ChargeController", "layout/charge_item.kel",
                              {{"title", NodeKind::Label},
                               {"detail", NodeKind::Label},
                               {"visit", NodeKind::Button}});
}  // namespace

const char* const ChargeController::kCloseQuestion = "支付过程还没有完全结束,确认退出?";
const std::string ChargeController::kBoughtTip = "购买成功！获得";

void ChargeController::enterStage() {
    KelController::enterStage();
    // Over the lobby: a tap beside the panel must not press the lobby's buttons.
    makeModal(getOwner(), m_modal);
    if (!m_reader) return;
    m_listView = kNodes.get<engine::ui::ListView>(m_reader, "listView", NodeKind::ListView);
    if (!m_listView) engine::log("ChargeController: the layout has no list view listView");
    ItemList::setUp(m_listView, engine::ui::ScrollView::Direction::VERTICAL);
    if (engine::ui::Widget* close = kNodes.widget(m_reader, "close"))
        close->addClickEventListener([this](engine::Ref*) { onClose(); });
    loadCharge();
    // The product is saved to m_paidProduct before onPayFault clears m_payingProduct. A text
    // starting with "paysuccess" keeps it for the tip; other texts just end the payment.
    m_functions.add("iap_exit", [this](std::string text) {
        std::vector<std::string> words = fn::Function::splitString(text, " ");
        if (!words.empty() && words[0] == "paysuccess" && m_payingProduct) m_paidProduct = m_payingProduct;
        onPayFault();
        return std::string();
    });
    // The application confirms a store payment and, once the server credited it, posts "refreshData": then
    // the player learns what was bought.
    engine::NotificationCenter::getInstance()->addObserver(
        this,
        [this](engine::Ref*) {
            // "refreshData" also comes for other reasons, so nothing is said unless a paid product
            // waits. Clearing it afterwards gives one tip per purchase.
            if (!m_paidProduct) return;
            MessageController::tip(getOwner(), kBoughtTip + m_paidProduct->title);
            m_paidProduct = nullptr;
        },
        "refreshData");
    m_functions.add("weixin_callback", [this](std::string text) {
        std::vector<std::string> words = fn::Function::splitString(text, " ");
        if (!words.empty() && words[0] == "weixinPaySuccess") KelManager::getInstance()->adTypes.clear();
        onPayFault();
        return std::string();
    });
    // A product left over from before would make requestOrder refuse each tap as busy.
    m_payingProduct = nullptr;
}

// Closes at once when no payment is under way; otherwise the screen stays until the player
// confirms.
void ChargeController::onClose() {
    engine::Node* root = getOwner();
    if (!root) return;
    if (!m_payingProduct) {
        root->removeFromParent();
        return;
    }
    // The callback runs after the dialog (a child of the root) has gone and must not touch this controller,
    // which goes with the root. A weak handle: the dialog that holds the callback lives under the root.
    engine::WeakPtr<engine::Node> weakRoot(root);
    ConfirmController::confirm(root, kCloseQuestion, [weakRoot](engine::Ref*) {
        if (engine::Node* shop = weakRoot.get()) {
            // Holds the node until removeFromParent has returned, in case the parent's reference
            // was the last one.
            engine::RefPtr<engine::Node> keep(shop);
            shop->removeFromParent();
        }
        // Runs even when the shop has already gone, since the payments belong to KelManager and
        // not to the screen.
        for (Payment* payment : KelManager::getInstance()->payments)
            if (payment) fn::FunctionFactory::getInstance()->invoke(payment->name, "cancel");
    });
}

// The observer is removed before "refreshData" is posted, so the shop does not answer its own
// notification, while the lobby's ranking still gets it.
void ChargeController::leaveStage() {
    KelController::leaveStage();
    engine::NotificationCenter::getInstance()->removeAllObservers(this);
    m_functions.release();
    engine::NotificationCenter::getInstance()->postNotification("refreshData");
    KelDirector::getInstance()->cancelHttpRequest(this);
}

void ChargeController::loadCharge() {
    KelManager::getInstance()->onProducts(
        "/rest/GameService/products", this,
        [this](std::vector<Product*>& products) { loadChargeResult(products); });
}

// Builds one row per product. The rows keep the bare Product pointers, so the products must
// outlive the list.
void ChargeController::loadChargeResult(std::vector<Product*>& products) {
    engine::log("loadActivityResult");
    if (!m_listView) return;
    const float width = float(int(m_listView->getContentSize().width));
    float height = 0;
    m_listView->removeAllItems();
    for (Product* product : products) {
        ItemList::Item item = ItemList::read("layout/charge_item.kel", kItemNodes);
        if (!item.root || !product) continue;
        ItemList::setText(item, "title", product->title);
        ItemList::setText(item, "detail", product->description);
        ItemList::onVisit(item, "visit", product,
                          [this](void* p) { onChargeClicked(static_cast<Product*>(p)); });
        m_listView->pushBackCustomItem(item.root);
        // The running height is cut to a whole number at each row: two rows of 120.5 give 120 and
        // then 240, not 241.
        height = float(int(height + item.root->getContentSize().height));
    }
    m_listView->setInnerContainerSize(engine::Size(width, height));
}

void ChargeController::onChargeClicked(Product* product) {
    requestOrder(product);
}

}  // namespace kel
