/*
 * Shows a zone's matches with the player's tickets, sells tickets and enters matches. Two
 * independent requests start on entry: the products, which supply the ticket for the buy button,
 * and the matches, which fill the list and the ticket count. Buying goes through the inherited
 * requestOrder and ends in the bridge functions; a store success continues in onPaySuccess, which
 * has the receipt confirmed. A confirmed purchase or an accepted entry loads the matches again, so
 * that rows and tickets follow the server.
 */
#include "lobby/shop/ZoneMatchController.h"

#include "data/KelManager.h"
#include "data/PendingReceipts.h"
#include "engine/base/Log.h"
#include "engine/base/WeakPtr.h"
#include "engine/event/NotificationCenter.h"
#include "engine/scene/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "lobby/dialog/MessageController.h"
#include "lobby/shop/ItemList.h"

namespace kel {

KEL_REGISTER_CLASS(ZoneMatchController)

namespace {
// The three names marked true may be missing from the layout, so each use tests the result for
// null.
const KelNodeNeeds kNodes("ZoneMatchController", "",
                          {{"listView", NodeKind::ListView},
                           {"ticketLabel", NodeKind::Label, true},
                           {"buyTicket", NodeKind::Widget, true},
                           {"emptyHint", NodeKind::Node, true}});
// Every part of a match row is optional: a row shows what its layout has.
const KelNodeNeeds kItemNodes("ZoneMatchController", "layout/zonematch_item.kel",
                              {{"title", NodeKind::Label, true},
                               {"detail", NodeKind::Label, true},
                               {"prize", NodeKind::Label, true},
                               {"visit", NodeKind::Button, true}});

std::string ticketText(int32_t tickets) {
    return "我的门票：" + std::to_string(tickets) + "张";
}
}  // namespace

void ZoneMatchController::enterStage() {
    KelController::enterStage();
    // Over the lobby: a tap beside the panel must not press the lobby's buttons.
    makeModal(getOwner(), m_modal);
    // The zone is handed over as the owner's user data and has to be set before the screen enters.
    // It may be null; loadMatches then asks without a zoneId.
    m_zone = static_cast<Zone*>(getOwner()->getUserData());
    if (!m_reader) return;
    m_listView = kNodes.get<engine::ui::ListView>(m_reader, "listView", NodeKind::ListView);
    if (!m_listView) engine::log("ZoneMatchController: the layout has no list view listView");
    ItemList::setUp(m_listView, engine::ui::ScrollView::Direction::VERTICAL);
    // A provisional size; loadMatchesResult replaces the height with the sum of the rows.
    if (m_listView) m_listView->setInnerContainerSize(engine::Size(810, 60000));
    if (engine::Label* label = kNodes.label(m_reader, "ticketLabel")) label->setString(ticketText(0));
    if (engine::Node* hint = kNodes.node(m_reader, "emptyHint")) hint->setVisible(false);
    // m_ticketProduct is read at the tap, not here, so the listener can be set before the products
    // arrive. Until then it hands on null, which onZoneMatchClicked ignores.
    if (engine::ui::Widget* buy = kNodes.widget(m_reader, "buyTicket"))
        buy->addClickEventListener([this](engine::Ref*) { onZoneMatchClicked(m_ticketProduct); });
    loadZoneMatch();
    loadMatches();
    // The application's handler (which lives for the process) is the one replaced; it comes back on leaving.
    m_functions.replace(
        "iap_callback",
        [this](std::string text) {
            std::vector<std::string> words = fn::Function::splitString(text, " ");
            // Needs three words with the second and third filled: "paysuccess A1 R9" calls
            // onPaySuccess("A1", "R9"), while "paysuccess A1" is logged and merely ends the
            // payment.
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
    // Ends the payment whatever the text says; unlike the shop, it does not look at the first
    // word.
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
    // Drops the replies whose callbacks use this controller. A receipt being confirmed is not
    // among them, as it is sent through PendingReceipts without this owner.
    KelDirector::getInstance()->cancelHttpRequest(this);
}

void ZoneMatchController::loadZoneMatch() {
    KelManager::getInstance()->onProducts(
        "/rest/GameService/products", this,
        [this](std::vector<Product*>& products) { loadZoneMatchResult(products); });
}

// Picks the first product of type "ticket". The pointer is reset first, so a list without one
// hides the buy button instead of offering an earlier product.
void ZoneMatchController::loadZoneMatchResult(std::vector<Product*>& products) {
    m_ticketProduct = nullptr;
    for (Product* product : products)
        if (product && product->type == "ticket") {
            m_ticketProduct = product;
            break;
        }
    if (engine::ui::Widget* buy = kNodes.widget(m_reader, "buyTicket")) buy->setVisible(m_ticketProduct);
}

void ZoneMatchController::onZoneMatchClicked(Product* product) {
    if (!product) return;
    requestOrder(product);
}

void ZoneMatchController::loadMatches() {
    KelDirector::Params params;
    if (m_zone) params["zoneId"] = std::to_string(m_zone->id);
    KelDirector::getInstance()->httpGetJson(
        "/rest/GameService/matches", params,
        [this](int status, rapidjson::Document& document) {
            engine::log("matches %d", status);
            if (status == 200) loadMatchesResult(document);
        },
        this);
}

// Rebuilds the rows from the reply and updates the ticket count. A reply that is not a JSON object
// changes nothing on the screen.
void ZoneMatchController::loadMatchesResult(rapidjson::Document& document) {
    if (!document.IsObject()) return;
    m_tickets = JsonUtil::getInt(&document, "tickets");
    if (engine::Label* label = kNodes.label(m_reader, "ticketLabel")) label->setString(ticketText(m_tickets));
    if (!m_listView) return;
    m_listView->removeAllItems();
    float height = 0;
    std::string entered;
    auto matches = document.FindMember("matches");
    // If "matches" is missing or not an array, the loop is skipped: the list stays empty, its
    // height is 0 and the hint appears.
    if (matches != document.MemberEnd() && matches->value.IsArray()) {
        for (const rapidjson::Value& m : matches->value.GetArray()) {
            if (!m.IsObject()) continue;
            ItemList::Item item = ItemList::read("layout/zonematch_item.kel", kItemNodes);
            if (!item.root) continue;
            int32_t id = JsonUtil::getInt(&m, "id");
            std::string title = JsonUtil::getString(&m, "title");
            const rapidjson::Value& enteredFlag = JsonUtil::getValue(&m, "entered");
            // Only a JSON true counts as entered; a number such as 1 or a string does not.
            bool isEntered = enteredFlag.IsBool() && enteredFlag.GetBool();
            // Keeps the title of the first entered match in the reply, for the zone card below.
            if (isEntered && entered.empty()) entered = title;
            if (kItemNodes.node(item.reader, "title")) ItemList::setText(item, "title", title);
            if (kItemNodes.node(item.reader, "detail"))
                ItemList::setText(item, "detail",
                                  "开赛：" + JsonUtil::getString(&m, "start") + "   报名费：" +
                                      JsonUtil::getString(&m, "feeText") + "   已报名" +
                                      std::to_string(JsonUtil::getInt(&m, "entrants")) + "人");
            if (kItemNodes.node(item.reader, "prize"))
                ItemList::setText(item, "prize", "奖励：" + JsonUtil::getString(&m, "prize"));
            if (auto* visit = kItemNodes.get<engine::ui::Button>(item.reader, "visit", NodeKind::Button)) {
                if (isEntered) {
                    visit->setTitleText("已报名");
                    visit->setEnabled(false);
                } else {
                    // The id and title are captured as copies, because the JSON they came from
                    // does not outlast the reply.
                    visit->addClickEventListener([this, id, title](engine::Ref*) {
                        engine::log("visit");
                        enterMatch(id, title);
                    });
                }
            }
            m_listView->pushBackCustomItem(item.root);
            height += item.root->getContentSize().height * item.root->getScaleY();
        }
    }
    // Replaces the provisional height: three rows of 100 at scale 1 give an inner size of 810 by
    // 300.
    m_listView->setInnerContainerSize(engine::Size(810, height));
    if (engine::Node* hint = kNodes.node(m_reader, "emptyHint"))
        hint->setVisible(m_listView->getItems().empty());
    // The zone card of the friends-and-matches list names the match entered.
    if (m_zone && !entered.empty()) m_zone->description = "已报名：" + entered;
}

// Sends the entry for one match. m_entering turns further taps away, on whichever row, until the
// reply clears it, so a double tap does not enter twice.
void ZoneMatchController::enterMatch(int32_t matchId, const std::string& title) {
    if (m_entering) return;
    m_entering = true;
    engine::log("enter match %d %s", matchId, title.c_str());
    KelDirector::getInstance()->httpPostGetJson(
        "/rest/GameService/match/" + std::to_string(matchId), {},
        [this](int status, rapidjson::Document& document) {
            engine::log("result %d", status);
            m_entering = false;
            // 200 answers also a refusal ("entered" false) with the reason in "message".
            std::string message = status == 200 ? JsonUtil::getString(&document, "message") : "";
            const rapidjson::Value& flag = JsonUtil::getValue(&document, "entered");
            bool entered = status == 200 && flag.IsBool() && flag.GetBool();
            // The score is taken over only if the reply carries one; otherwise the player's score
            // stays as it is.
            if (entered && document.HasMember("score")) {
                KelManager::getInstance()->getUser()->score =
                    static_cast<int32_t>(JsonUtil::getInt64(&document, "score"));
                // Lets the lobby's ranking compare the new score and reload itself.
                engine::NotificationCenter::getInstance()->postNotification("refreshData");
            }
            MessageController::show(getOwner(), message.empty() ? kEnterFailure : message);
            // Fetches the list again, so the row turns to its entered state and the ticket count
            // is current.
            if (entered) loadMatches();
        },
        this);
}

// Ends the payment on the screen at once, then has the receipt confirmed. The callback captures
// weak handles and a copied title, not `this`, because it may run after the screen has gone.
void ZoneMatchController::onPaySuccess(std::string orderNum, std::string receipt) {
    Product* bought = m_payingProduct;
    m_payingProduct = nullptr;
    // The confirmation is kept and never cancelled, like the application's: leaving the screen must not lose
    // a paid receipt. Only the messages need the screen, so they ask whether the screen is still there.
    engine::WeakPtr<engine::Node> root(getOwner());
    engine::WeakPtr<ZoneMatchController> self(this);
    std::string what = bought ? bought->title : std::string();
    PendingReceipts::getInstance()->confirm(
        orderNum, receipt, [root, self, what](int status, rapidjson::Document& document) {
            engine::log("result %d", status);
            // The chips bought show at once, as the shop's do.
            if (status == 200) PendingReceipts::applyScore(document);
            engine::Node* node = root.get();
            // Comes after the score was applied, so a purchase counts even when the screen is
            // gone. Both handles are needed below: the node for the messages, the controller for
            // loadMatches.
            if (!node || !self.get() || !node->isRunning()) return;
            if (status != 200) {
                MessageController::show(node, kPayNetworkFailure);
                return;
            }
            // The title is empty when no product was marked as being paid for as the success
            // arrived; the tip then names none.
            MessageController::tip(node, what.empty() ? "购买成功！" : "购买成功！获得" + what);
            self.get()->loadMatches();
        });
}

}  // namespace kel
