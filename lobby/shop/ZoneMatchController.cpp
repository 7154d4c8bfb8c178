#include "lobby/shop/ZoneMatchController.h"

#include "data/KelManager.h"
#include "data/PendingReceipts.h"
#include "engine/base/Log.h"
#include "engine/base/WeakPtr.h"
#include "engine/event/NotificationCenter.h"
#include "engine/ui/ListView.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "lobby/dialog/MessageController.h"
#include "lobby/shop/ItemList.h"

namespace kel {

KEL_REGISTER_CLASS(ZoneMatchController)

namespace {
const KelNodeNeeds kNodes("ZoneMatchController", "", {{"listView", NodeKind::ListView}});
// Every part of a match row is optional: a row shows what its layout has.
const KelNodeNeeds kItemNodes("ZoneMatchController", "layout/zonematch_item.kel",
                              {{"title", NodeKind::Label, true},
                               {"detail", NodeKind::Label, true},
                               {"visit", NodeKind::Button, true}});
}  // namespace

void ZoneMatchController::enterStage() {
    KelController::enterStage();
    // Over the lobby: a tap beside the panel must not press the lobby's buttons.
    makeModal(getOwner(), m_modal);
    if (!m_reader) return;
    m_listView = kNodes.get<engine::ui::ListView>(m_reader, "listView", NodeKind::ListView);
    if (!m_listView) engine::log("ZoneMatchController: the layout has no list view listView");
    ItemList::setUp(m_listView, engine::ui::ScrollView::Direction::VERTICAL);
    if (m_listView) m_listView->setInnerContainerSize(engine::Size(810, 60000));
    loadZoneMatch();
    // The application's handler (which lives for the process) is the one replaced; it comes back on leaving.
    m_functions.replace(
        "iap_callback",
        [this](std::string text) {
            std::vector<std::string> words = fn::Function::splitString(text, " ");
            if (!words.empty() && words[0] == "paysuccess" && words.size() >= 3 && !words[1].empty() &&
                !words[2].empty()) {
                onPaySuccess(words[1], words[2]);
            } else {
                if (!words.empty() && words[0] == "paysuccess")
                    engine::log("paysuccess without an order number or receipt");
                onPayFault();
            }
            return std::string();
        },
        nullptr);
    m_functions.add("weixin_callback", [this](std::string) {
        onPayFault();
        return std::string();
    });
    m_payingProduct = nullptr;
}

void ZoneMatchController::leaveStage() {
    KelController::leaveStage();
    engine::NotificationCenter::getInstance()->postNotification("refreshData");
    m_functions.release();
    KelDirector::getInstance()->cancelHttpRequest(this);
}

void ZoneMatchController::loadZoneMatch() {
    KelManager::getInstance()->onProducts(
        "/rest/GameService/products", this,
        [this](std::vector<Product*>& products) { loadZoneMatchResult(products); });
}

void ZoneMatchController::loadZoneMatchResult(std::vector<Product*>& products) {
    engine::log("loadActivityResult");
    if (!m_listView) return;
    m_listView->setInnerContainerSize(engine::Size(810, 125.0f * float(products.size())));
    m_listView->removeAllItems();
    for (Product* product : products) {
        ItemList::Item item = ItemList::read("layout/zonematch_item.kel", kItemNodes);
        if (!item.root || !product) continue;
        // The items show their product and buy it, as the shop's do. Names the layout lacks stay as drawn.
        if (kItemNodes.node(item.reader, "title")) ItemList::setText(item, "title", product->title);
        if (kItemNodes.node(item.reader, "detail")) ItemList::setText(item, "detail", product->description);
        if (kItemNodes.node(item.reader, "visit"))
            ItemList::onVisit(item, "visit", product,
                              [this](void* p) { onZoneMatchClicked(static_cast<Product*>(p)); });
        m_listView->pushBackCustomItem(item.root);
    }
}

void ZoneMatchController::onZoneMatchClicked(Product* product) {
    requestOrder(product);
}

void ZoneMatchController::onPaySuccess(std::string orderNum, std::string receipt) {
    m_payingProduct = nullptr;
    // The confirmation is kept and never cancelled, like the application's: leaving the screen must not lose
    // a paid receipt. Only the message needs the screen, so it asks whether the screen is still there.
    engine::WeakPtr<engine::Node> root(getOwner());
    engine::WeakPtr<ZoneMatchController> self(this);
    PendingReceipts::getInstance()->confirm(orderNum, receipt,
                                            [root, self](int status, rapidjson::Document& document) {
                                                engine::log("result %d", status);
                                                // The chips bought show at once, as the shop's do.
                                                if (status == 200) {
                                                    PendingReceipts::applyScore(document);
                                                    return;
                                                }
                                                engine::Node* node = root.get();
                                                if (node && self.get() && node->isRunning())
                                                    MessageController::show(node, kPayNetworkFailure);
                                            });
}

}  // namespace kel
