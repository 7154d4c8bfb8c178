/*
 * Drives the lobby home. On entry it looks up the widgets, registers two bridge functions and asks
 * KelManager for the game data; the answer reaches onDataOK, which fills one shared list view with
 * ranking rows or notices, as the "show_rank" setting says. A tenth of a second later onStart may
 * lay a one-time notice or the gift over the lobby. Tab taps and score changes go through loadRank
 * to showRank, which rebuilds the list. dataShown separates the phases: an invitation that comes
 * before it is set waits in pendingRoom. leaveStage takes back the registrations made under
 * `this`.
 */
#include "lobby/main/MainController.h"

#include "data/KelManager.h"
#include "engine/action/ActionComposite.h"
#include "engine/action/ActionInstant.h"
#include "engine/base/Log.h"
#include "engine/base/WeakPtr.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/event/NotificationCenter.h"
#include "engine/io/UserDefault.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/bridge/FunctionFactory.h"
#include "framework/reader/KelReader.h"
#include "lobby/dialog/ConfirmController.h"
#include "lobby/dialog/MessageController.h"
#include "lobby/main/LobbyList.h"
#include "lobby/user/Logout.h"
#include "lobby/zone/ZoneFriendController.h"

namespace kel {

KEL_REGISTER_CLASS(MainController)

namespace {
// The trailing true marks rankEmpty as optional: a layout may leave it out, so code using it tests
// for null.
const KelNodeNeeds kNodes("MainController", "",
                          {{"waitLayer", NodeKind::Node},
                           {"rankList", NodeKind::ListView},
                           {"noticeBoard", NodeKind::Node},
                           {"noticeLabel", NodeKind::Label},
                           {"exitButton", NodeKind::Widget},
                           {"profileBtn", NodeKind::Widget},
                           {"rank1", NodeKind::Widget},
                           {"rank2", NodeKind::Widget},
                           {"rank3", NodeKind::Widget},
                           {"rankNode", NodeKind::Node},
                           {"rankEmpty", NodeKind::Node, true},
                           {"noticeNode", NodeKind::Node}});
// The rows of the message list and of the ranking.
const KelNodeNeeds kMessageRowNodes("MainController", "layout/msgitem.kel",
                                    {{"btn", NodeKind::Widget}, {"content", NodeKind::Label}});
// hasCrown is a property of the layout, not a node; showRank reads it as a boolean to decide
// whether rankTop is used.
const KelNodeNeeds kRankRowNodes("MainController", "layout/rank_item.kel",
                                 {{"rankNum", NodeKind::Label},
                                  {"nameLabel", NodeKind::Label},
                                  {"scoreLabel", NodeKind::Label},
                                  {"hasCrown", NodeKind::Property, true},
                                  {"rankTop", NodeKind::Sprite},
                                  {"avatar", NodeKind::Sprite}});
}  // namespace

namespace {
// The scroll timer is found again by this key together with the controller, so schedule and
// unschedule must both use it.
const char* const kScrollKey = "notice";
// Returns a pointer borrowed from KelManager, or null when nothing is filed under the type. A
// filed list can still be empty, which is why onStart tests both before calling front().
const std::vector<Message*>* noticesOfType(int32_t type) {
    auto& notices = KelManager::getInstance()->notices;
    auto it = notices.find(type);
    return it == notices.end() ? nullptr : it->second;
}
}  // namespace

// Prepares the visit in a fixed order: dataShown and pendingRoom are reset first, then the widgets
// are found, and then the data is requested, because onDataOK returns at once while dataShown is
// still true.
void MainController::enterStage() {
    KelController::enterStage();
    auto* bridge = fn::FunctionFactory::getInstance();
    // Registered ahead of the reader check, so it works even when the layout has no reader. The
    // last argument, `this`, is the owner that leaveStage names again when removing the function.
    bridge->addFunction(
        "innerbrowser",
        [this](std::string url) {
            engine::Node* browser = addTextDialog(getOwner(), "layout/browser.kel", url);
            engine::log("show browser %s %p", url.c_str(), static_cast<void*>(browser));
            return std::string();
        },
        this);
    // Without a reader no widget can be found, so no data is requested and "joinRoom" is not
    // registered.
    if (!m_reader) return;
    dataShown = false;
    pendingRoom.clear();

    waitLayer = kNodes.node(m_reader, "waitLayer");
    if (waitLayer) waitLayer->setVisible(false);
    rankList = kNodes.get<engine::ui::ListView>(m_reader, "rankList", NodeKind::ListView);
    setUpVerticalList(rankList);
    noticeBoard = kNodes.node(m_reader, "noticeBoard");
    noticeLabel = kNodes.label(m_reader, "noticeLabel");
    if (engine::ui::Widget* exit = kNodes.widget(m_reader, "exitButton"))
        exit->addClickEventListener([this](engine::Ref*) { onExitClicked(); });
    if (engine::ui::Widget* profile = kNodes.widget(m_reader, "profileBtn"))
        profile->addClickEventListener([this](engine::Ref*) {
            KelDirector::getInstance()->addNode(getOwner(), "layout/user.kel", nullptr);
        });

    KelManager* data = KelManager::getInstance();
    std::string path = "/rest/GameService/data";
    // With the ranking switched on, the first load asks for the score ranking too, so onDataOK can
    // show it without a second request.
    if (engine::UserDefault::getInstance()->getBoolForKey("show_rank", false))
        path = "/rest/GameService/data?scoreRank=1";
    // Overrides either path above. A first visit with the ranking on asks for
    // "/rest/GameService/data?scoreRank=1" behind the wait layer; once the game data is loaded, a
    // visit asks for "/rest/GameService/dailydata" and leaves the wait layer hidden.
    if (data->gameDataLoaded)
        path = "/rest/GameService/dailydata";
    else if (waitLayer)
        waitLayer->setVisible(true);
    data->onGameData(path, this, [this] { onDataOK(); });

    // The counterpart of invokeDelay in leaveStage, by which a departing main screen passes on an
    // invitation. It is registered after pendingRoom was cleared, so an invitation delivered
    // during registration would not be wiped.
    bridge->addDelayFunction(
        "joinRoom",
        [this](std::string roomId) {
            // One invitation is held: a second one arriving before the data replaces the first.
            if (!dataShown) {
                engine::log("joinRoom %s waits for the game data", roomId.c_str());
                pendingRoom = roomId;
                return std::string();
            }
            ZoneFriendController::enterRoom(this, roomId);
            return std::string();
        },
        this);
}

// Asks before logging out. The two callbacks capture nothing, so they do not depend on this
// controller still being there when the player answers.
void MainController::onExitClicked() {
    engine::Node* root = addTextDialog(getOwner(), "layout/confirm.kel", "确定退出游戏？");
    // The dialog's controller is found by its component name; if the dialog or the component is
    // missing, the result is null and no callbacks are set.
    auto* confirm =
        root ? dynamic_cast<ConfirmController*>(root->getComponent("ConfirmController")) : nullptr;
    if (!confirm) return;
    confirm->m_okCallback = [](engine::Ref*) {
        engine::Director::getInstance()->resume();
        postLogout();
    };
    confirm->m_cancelCallback = [](engine::Ref*) { engine::Director::getInstance()->resume(); };
}

// Runs once per visit: dataShown turns later calls away, which would otherwise add the
// "refreshData" observer and start the delayed action again.
void MainController::onDataOK() {
    if (!m_reader || dataShown) return;
    dataShown = true;
    rank1 = kNodes.widget(m_reader, "rank1");
    rank2 = kNodes.widget(m_reader, "rank2");
    rank3 = kNodes.widget(m_reader, "rank3");
    rankNode = kNodes.node(m_reader, "rankNode");
    noticeNode = kNodes.node(m_reader, "noticeNode");

    // Hidden until showRank has a list to judge; in notice mode it stays hidden.
    rankEmpty = kNodes.node(m_reader, "rankEmpty");
    if (rankEmpty) rankEmpty->setVisible(false);
    // Chooses who fills rankList: showRank when the setting is on, showNotices when it is off.
    // rankNode and noticeNode are shown as opposites.
    if (engine::UserDefault::getInstance()->getBoolForKey("show_rank", false)) {
        if (rankNode) rankNode->setVisible(true);
        if (noticeNode) noticeNode->setVisible(false);
        // The day tab starts as the selected one. It is disabled to match rankType, by the same
        // rule selectRankTab applies later.
        if (rank1) rank1->setEnabled(false);
        rankType = "day";
        rankScore = KelManager::getInstance()->getUser()->score;
        // The rows follow the player's chips: a change (a hand, a gift, a purchase) asks the shown list again.
        engine::NotificationCenter::getInstance()->addObserver(
            this,
            [this](engine::Ref*) {
                // "refreshData" is also posted when nothing was bought, for instance when the shop
                // closes. With rankScore at 500, a notification at 500 is ignored, while one at
                // 650 stores 650 and reloads the current tab.
                int64_t now = KelManager::getInstance()->getUser()->score;
                if (now == rankScore) return;
                // Stored before the request, so further notifications with the same score do not
                // ask again while the reply is under way.
                rankScore = now;
                loadRank(rankType);
            },
            "refreshData");
        const std::pair<engine::ui::Widget*, const char*> tabs[] = {
            {rank1, "day"}, {rank2, "week"}, {rank3, "total"}};
        // Each listener copies its pair, because the array is local and gone by the time a tab is
        // tapped.
        for (const auto& tab : tabs)
            if (tab.first)
                tab.first->addClickEventListener(
                    [this, tab](engine::Ref*) { selectRankTab(tab.first, tab.second); });
        // The first list comes from KelManager; score_rank is asked after a tab tap or a score
        // change.
        showRank(KelManager::getInstance()->scoreRank);
        scrollNotice();
    } else {
        if (rankNode) rankNode->setVisible(false);
        if (noticeNode) noticeNode->setVisible(true);
        showNotices();
        // In this mode the notices are rows of the list, so a scroll timer under this key is
        // stopped instead of started.
        engine::Director::getInstance()->getScheduler()->unschedule(kScrollKey, this);
    }

    // The day's gift comes first and at once, over the lobby's first frame, so that no tap meant for the
    // lobby lands on it; the notices wait for the following visits.
    giftShown = false;
    KelManager* data = KelManager::getInstance();
    // A giftDay of 1 or more opens the gift. The score is saved as lastScore before the gift
    // layout is added, and giftShown then makes the delayed onStart return without laying a notice
    // over the gift.
    if (data->giftDay >= 1) {
        engine::UserDefault::getInstance()->setIntegerForKey("lastScore",
                                                             static_cast<int32_t>(data->getUser()->score));
        KelDirector::getInstance()->addNode(getOwner(), "layout/dailygift.kel", nullptr);
        giftShown = true;
    }
    // The wait layer goes first and onStart follows in the same callback, 0.1 seconds after the
    // data was shown.
    getOwner()->runAction(
        engine::Sequence::create(engine::DelayTime::create(0.1f), engine::CallFunc::create([this] {
                                     if (waitLayer) waitLayer->setVisible(false);
                                     onStart();
                                 })));
    // Copied and cleared before the call, so that if entering the room makes this screen leave,
    // leaveStage does not pass the same invitation on again.
    if (!pendingRoom.empty()) {
        const std::string room = pendingRoom;
        pendingRoom.clear();
        ZoneFriendController::enterRoom(this, room);
    }
}

// Disabling the selected tab marks it and keeps it from being tapped twice. For "week", rank2 is
// disabled while rank1 and rank3 are enabled; rankType is kept so that a later score change
// reloads the same tab.
void MainController::selectRankTab(engine::ui::Widget* selected, const char* type) {
    for (engine::ui::Widget* tab : {rank1, rank2, rank3})
        if (tab) tab->setEnabled(tab != selected);
    rankType = type;
    loadRank(type);
}

// Rebuilds the list from the type 1 messages, one row each, and passes the summed row heights to
// setListHeight. With no such list the view ends up empty with height 0.
void MainController::showNotices() {
    if (!rankList) return;
    rankList->removeAllItems();
    float height = 0;
    if (const std::vector<Message*>* list = noticesOfType(1)) {
        for (Message* notice : *list) {
            // Each row has a reader of its own, so that "btn" and "content" resolve to the nodes
            // of that row.
            KelReader* reader = KelReader::create();
            auto* row = dynamic_cast<engine::Node*>(reader->read(nullptr, "layout/msgitem.kel"));
            if (!row) continue;
            auto* btn = kMessageRowNodes.widget(reader, "btn");
            engine::Label* content = kMessageRowNodes.label(reader, "content");
            std::string text = notice->content;
            // A message with an action gets a "tap to view" suffix and a slightly transparent
            // text; one without has its button disabled.
            if (!notice->action.empty()) {
                text += "→点击查看";
                if (content) content->setOpacity(200);
            } else if (btn) {
                btn->setEnabled(false);
            }
            float labelHeight = 0;
            if (content) {
                // The text must be set before the height is read, since the row is sized from it:
                // a label 60 high gives a row of 80.
                content->setString(text);
                labelHeight = content->getContentSize().height;
            }
            row->setContentSize(engine::Size(rankList->getContentSize().width, labelHeight + 20));
            if (btn) {
                const engine::Size& own = btn->getContentSize();
                // Stretches the button over the whole row: a 400 by 40 button in an 800 by 80 row
                // gets a scale of 2 both ways. The test keeps a zero size out of the divisions.
                if (own.width > 0 && own.height > 0) {
                    btn->setScaleX(row->getContentSize().width / own.width);
                    btn->setScaleY(row->getContentSize().height / own.height);
                }
                // The row and its listener hold the bare Message pointer, so the message must
                // outlive the row.
                btn->setUserData(notice);
                btn->addClickEventListener([notice](engine::Ref*) {
                    if (!notice->action.empty())
                        fn::FunctionFactory::getInstance()->invoke(notice->action, notice->actionArg);
                });
            }
            rankList->pushBackCustomItem(row);
            height += row->getContentSize().height * row->getScaleY();
        }
    }
    setListHeight(rankList, height);
}

// Opens at most one overlay per call, in order of rank: a type 2 notice not yet seen, then a type
// 3 tip not yet seen, then the gift. Each of them looks at the first message of its type alone.
void MainController::onStart() {
    if (giftShown) return;
    auto* settings = engine::UserDefault::getInstance();
    if (const std::vector<Message*>* important = noticesOfType(2); important && !important->empty()) {
        // The viewed mark is kept per message id: id 7 gives "notice1_7_isviewed", so a message
        // with a new id is shown again. The tips use the prefix "notice2", which keeps equal ids
        // of the two types apart.
        std::string key = engine::stringFormat("notice1_%d_isviewed", important->front()->id);
        if (!settings->getBoolForKey(key.c_str(), false)) {
            settings->setBoolForKey(key.c_str(), true);
            KelDirector::getInstance()->addNode(getOwner(), "layout/notice.kel", nullptr);
            return;
        }
    }
    if (const std::vector<Message*>* tips = noticesOfType(3); tips && !tips->empty()) {
        Message* tip = tips->front();
        std::string key = engine::stringFormat("notice2_%d_isviewed", tip->id);
        engine::log("MainController tipNotices == %s", tip->content.c_str());
        if (!settings->getBoolForKey(key.c_str(), false)) {
            settings->setBoolForKey(key.c_str(), true);
            MessageController::show(getOwner(), tip->content);
            return;
        }
    }
    KelManager* data = KelManager::getInstance();
    settings->setIntegerForKey("lastScore", static_cast<int32_t>(data->getUser()->score));
    // onDataOK has already opened a gift known by then, so this covers a giftDay that became 1 or
    // more since.
    if (data->giftDay >= 1) KelDirector::getInstance()->addNode(getOwner(), "layout/dailygift.kel", nullptr);
}

// Joins the type 1 messages into one line and moves it left by one unit every 0.05 seconds, about
// 20 units a second. Without a list the board is hidden.
void MainController::scrollNotice() {
    if (noticeBoard) noticeBoard->setVisible(true);
    scrollX = 0;
    const std::vector<Message*>* list = noticesOfType(1);
    if (!list) {
        if (noticeBoard) noticeBoard->setVisible(false);
    } else {
        std::string text;
        for (Message* notice : *list)
            text += notice->content + "   ";
        engine::log("noticeText== %s", text.c_str());
        if (noticeLabel) noticeLabel->setString(text);
    }
    engine::Director::getInstance()->getScheduler()->schedule(
        [this](float) {
            --scrollX;
            if (!noticeLabel) return;
            // Wraps the line round. With a label 300 wide on a board 600 wide, x runs down to
            // -300, and the next step puts it at 600 instead of -301; a full round takes about 45
            // seconds.
            if (scrollX < -noticeLabel->getContentSize().width)
                scrollX = noticeBoard ? static_cast<int32_t>(noticeBoard->getContentSize().width) : 0;
            noticeLabel->setPosition(engine::Vec2(static_cast<float>(scrollX), 40));
        },
        this, 0.05f, false, kScrollKey);
}

// Requests one period's ranking, "day", "week" or "total", under the owner `this`, by which
// leaveStage cancels it.
void MainController::loadRank(const std::string& type) {
    KelDirector::getInstance()->httpGetJson(
        "/rest/GameService/score_rank", {{"type", type}},
        rankReplies.newest("rank list",
                           [this](int code, rapidjson::Document& document) {
                               // A failed reply leaves the rows already shown in place.
                               if (code != 200) return;
                               std::vector<ScoreRank> list;
                               KelManager::readScoreRank(document, list);
                               showRank(list);
                           }),
        this);
}

// Replaces the rows with one per entry. The place shown is the position in the list, so the
// entries must come in ranking order.
void MainController::showRank(const std::vector<ScoreRank>& list) {
    if (!rankList) return;
    rankList->removeAllItems();
    float height = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const ScoreRank& entry = list[i];
        KelReader* reader = KelReader::create();
        auto* row = dynamic_cast<engine::Node*>(reader->read(nullptr, "layout/rank_item.kel"));
        // A row that cannot be read is left out without renumbering: if the second fails, the next
        // still shows 3.
        if (!row) continue;
        if (engine::Label* num = kRankRowNodes.label(reader, "rankNum"))
            num->setString(std::to_string(i + 1));
        if (engine::Label* name = kRankRowNodes.label(reader, "nameLabel"))
            name->setString(entry.name.empty() ? "未知" : entry.name);
        if (engine::Label* score = kRankRowNodes.label(reader, "scoreLabel"))
            score->setString(std::to_string(static_cast<int32_t>(entry.score)));
        if (kRankRowNodes.propertyBoolean(reader, "hasCrown"))
            if (engine::Sprite* crown = kRankRowNodes.sprite(reader, "rankTop")) {
                // The indexes 0 to 2 show icon_rank1.png to icon_rank3.png; from index 3 on the
                // sprite is hidden and gets no frame.
                crown->setVisible(i < 3);
                if (i < 3) showFrame(crown, engine::stringFormat("icon_rank%zu.png", i + 1));
            }
        rankList->pushBackCustomItem(row);
        height += row->getContentSize().height * row->getScaleY();
        if (!entry.avatar.empty()) {
            // The row may be gone (a new list, another tab, the screen left) before the file arrives;
            // the weak handle then reads null and the picture is dropped.
            engine::WeakPtr<engine::Sprite> avatar(kRankRowNodes.sprite(reader, "avatar"));
            KelDirector::getInstance()->downloadFile(
                entry.avatar,
                [avatar](const std::string& path) {
                    engine::Sprite* sprite = avatar.get();
                    if (!sprite) return;
                    showPictureAt(sprite, path, engine::Size(50, 50));
                },
                this);
        }
    }
    setListHeight(rankList, height);
    if (rankEmpty) rankEmpty->setVisible(list.empty());
}

// Undoes enterStage and onDataOK, so that the observer, the timer, the bridge functions and the
// requests no longer call into a controller that has left.
void MainController::leaveStage() {
    KelController::leaveStage();
    engine::NotificationCenter::getInstance()->removeAllObservers(this);
    engine::log("MainController onExit %p", static_cast<void*>(this));
    engine::Director::getInstance()->getScheduler()->unschedule(kScrollKey, this);
    auto* bridge = fn::FunctionFactory::getInstance();
    bridge->removeFunction("innerbrowser", this);
    // Must come before invokeDelay below: were this handler still registered, it could take the
    // invitation itself and put it back into pendingRoom, which is cleared right after.
    bridge->removeFunction("joinRoom", this);
    // An invitation still waiting for the game data goes to the next main screen.
    if (!pendingRoom.empty()) bridge->invokeDelay("joinRoom", pendingRoom);
    pendingRoom.clear();
    KelDirector::getInstance()->cancelHttpRequest(this);
}

}  // namespace kel
