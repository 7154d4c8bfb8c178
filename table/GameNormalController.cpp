/*
 * Runs the frame of a poker table screen: it fills in the layout, wires buttons and touches, opens
 * the socket and watches over the connection. enterStage takes the room left by onInitData and
 * goes through view, events and socket in that order, because incoming messages work on the chairs
 * and player list that the view step resets. Frames travel from the socket through onMessage to
 * the receiver, whose handlers pick the method, and answers leave through send. Late callbacks
 * test the shared exiting flag, which leaveStage raises before it takes the connection apart.
 */
#include "table/GameNormalController.h"

#include <ctime>

#include "data/KelManager.h"
#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListener.h"
#include "engine/net/WebSocket.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Widget.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "lobby/common/ConfirmController.h"
#include "lobby/common/MessageController.h"
#include "table/TableAddress.h"
#include "table/TableEntry.h"
#include "table/TableKeys.h"
#include "table/TableMessages.h"
#include "table/TableNodes.h"

namespace table {

KEL_DEFINE_CLASS(GameNormalController)

namespace {
// Each name does double duty: it finds the widget in the layout and is the string onButton
// compares. A new button therefore needs an entry here and a branch there; with the entry alone a
// click is only logged.
const char* const kButtons[] = {"menu",
                                "setting",
                                "talk",
                                "back",
                                "reward",
                                "change",
                                "standup",
                                "pokerhand",
                                "autoCallAny",
                                "autoCallCur",
                                "autoCheckOrFold",
                                "raise",
                                "call",
                                "check",
                                "allin",
                                "fold",
                                "sit"};
const char* const kLostConnection = "抱歉，服务器出现异常，请确认网络正常连接！";
const char* const kNoFreeTable = "没有找到空闲的服务器,请更换其他场次.";
}  // namespace

// The spare record exists from construction on, so Self() has something to return before the
// viewer appears in the player list.
GameNormalController::GameNormalController() : selfRecord(PlayerInfo::create()) {}

GameNormalController::~GameNormalController() {
    // The socket's callbacks hold only weak handles; deleting it delivers nothing more.
    webSocket.reset();
}

// Has to run before enterStage, which reads the room made here. The zone is kept as a plain
// pointer and not copied, so the record must outlive the table.
void GameNormalController::onInitData(kel::Zone* zoneRecord, int room_id, const std::string& address) {
    engine::log("onInitData,roomid == %d address == %s", room_id, address.c_str());
    room.reset(new RoomState());
    zone = zoneRecord;
    roomId = room_id;
    // Two different numbers: the room's id is the zone's id, or 0 without a zone, while roomId is
    // the table number shown to the player and used when changing tables.
    room->id = zoneRecord ? zoneRecord->id : 0;
    room->address = address;
}

void GameNormalController::enterStage() {
    KelController::enterStage();
    if (!room) {
        // Opened without a room: nothing to connect to, but the screen must still work (back button).
        engine::log("GameNormalController entered without onInitData");
        room.reset(new RoomState());
    }
    // Lowered before anything is set up: onMessage, onStateChanged and the guarded actions do
    // nothing while it is true, so a table entered a second time would otherwise stay deaf.
    exiting = false;
    onInitView();
    onInitEvent();
    onInitWebSocket(room->id);
}

void GameNormalController::onInitView() {
    tableNode = node("table");
    engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    engine::log("screen height == %f, width == %f", visible.height, visible.width);
    kel::KelDirector::getInstance()->playMusic("sound/back.mp3", true);
    setVisible("roomInfoLabel", false);
    showStakes();
    // The chairs' layout positions are read once here and serve as the reference for
    // refreshChairs. A missing chair still gets an entry, at the default position, so that index i
    // keeps meaning chair i.
    chairPositions.clear();
    for (int i = 0; i < 6; ++i) {
        std::string name = engine::stringFormat("chair%d", i);
        engine::Node* chair = kTableNodes.sprite(m_reader, name);
        chairPositions.push_back(chair ? chair->getPosition() : engine::Vec2());
    }
    room->seatOffset = 0;
    menuDialog = sprite("menuDialog");
    if (menuDialog) menuDialog->setVisible(false);
    players.clear();
    onPlayerActionTab("clearTab", -1);
    room->raiseList =
        kTableNodes.get<engine::ui::ListView>(m_reader, "raiseListView", kel::NodeKind::ListView);
    if (auto* list = room->raiseList.get()) {
        list->setDirection(engine::ui::ScrollView::Direction::VERTICAL);
        list->setBounceEnabled(false);
        list->setBackGroundImageScale9Enabled(true);
        list->setGravity(2);
    }
    // The tick counter is not reset, so the silence is measured from its present value. Starting
    // from 0 on a second entry could put the table past its timeout on the first tick.
    lastReceiveTime = now;
    sendTimeout = 5;
    receiveTimeout = 20;
    pingCounter = 0;
    // The clock label also carries the one-second schedule behind the chair refresh, the pings and
    // the timeout. A layout without this label gets none of them.
    clockLabel = label("clockLabel");
    showClock(clockLabel.get());
    if (auto* clock = clockLabel.get()) {
        engine::WeakPtr<GameNormalController> weak(this);
        clock->schedule(
            [weak](float) {
                if (auto* self = weak.get()) self->onClockTick();
            },
            1.0f, "clock");
    }
    putMessage();
    // Allows one lost-connection box again for this stay at the table.
    exceptionShown = false;
}

// The zone's blinds and the table's name, in the corner by the menu.
void GameNormalController::showStakes() {
    // The small blind is the zone's betScore and the big blind twice that: 50 shows as 50/100.
    // Without a zone, or with a betScore of 0 or less, the label is emptied.
    kel::Zone* z = zone;
    if (engine::Label* stakes = label("stakesLabel"))
        stakes->setString(z && z->betScore > 0
                              ? engine::stringFormat("盲注 %d/%d", z->betScore, z->betScore * 2)
                              : std::string());
    if (engine::Label* name = label("tableNameLabel")) {
        // The separator appears only between two parts. With table 12, a zone called A gives "A ·
        // 12号桌" and a nameless one just "12号桌"; a table number of 0 or less is left out.
        std::string text = z ? z->name : std::string();
        if (roomId > 0) text += engine::stringFormat(text.empty() ? "%d号桌" : " · %d号桌", roomId);
        name->setString(text);
    }
}

// Shows the device's local time, padded to two digits each, so five past nine reads 09:05. This
// wall time is for display only; the timeouts count ticks and are not upset when the device clock
// is changed.
void GameNormalController::showClock(engine::Label* clock) {
    if (!clock) return;
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    clock->setString(engine::stringFormat("%02d:%02d", local.tm_hour, local.tm_min));
}

// The keep-alive in numbers: with the last sign of life at tick 10, pings go out on each tick from
// 16 on, because the gap must exceed 5, and the connection is given up at tick 31, when the gap
// first exceeds 20.
void GameNormalController::onClockTick() {
    ++now;
    showClock(clockLabel.get());
    refreshChairs();
    if (now - lastReceiveTime > sendTimeout) {
        ++pingCounter;
        send(TableMessages::ping(pingCounter));
    }
    if (now - lastReceiveTime > receiveTimeout) showServerException();
}

void GameNormalController::refreshChairs() {
    // An empty chair under a seat would show through it once the seat is dimmed (a folded player).
    for (size_t i = 0; i < chairPositions.size(); ++i) {
        engine::Node* chair = kTableNodes.sprite(m_reader, engine::stringFormat("chair%d", int(i)));
        if (!chair) continue;
        bool taken = false;
        // A chair counts as taken only by a seat that is attached, visible and less than one unit
        // away. While a seat is still sliding its chair stays in view, until a later tick finds
        // the seat in place.
        for (const auto& player : players) {
            engine::Node* seat = player ? player->seatNode.get() : nullptr;
            if (seat && seat->getParent() && seat->isVisible() &&
                seat->getPosition().distance(chairPositions[i]) < 1.0f)
                taken = true;
        }
        chair->setVisible(!taken);
    }
}

// The widget and touch callbacks hold weak handles, since the engine's objects may call them after
// the controller is gone.
void GameNormalController::onInitEvent() {
    engine::WeakPtr<GameNormalController> weak(this);
    for (const char* name : kButtons) {
        auto* widget = kTableNodes.widget(m_reader, name);
        if (!widget) {
            engine::log("GameNormalController: the layout has no button %s", name);
            continue;
        }
        widget->addClickEventListener([weak](engine::Ref* sender) {
            auto* self = weak.get();
            auto* button = dynamic_cast<engine::ui::Widget*>(sender);
            if (!self || !button) return;
            // Handling the click may replace the scene and drop the last other reference to the
            // table, so this one holds it until onButton has returned.
            engine::RefPtr<GameNormalController> keep(self);
            engine::log("btn name == %s", button->getName().c_str());
            self->onButton(button->getName());
        });
    }
    playerInfoPanel = nullptr;

    // The buttons are already wired at this point; without an owner node only the touches on the
    // table itself are missing.
    engine::Node* owner = getOwner();
    if (!owner) return;
    touchListener = engine::EventListenerTouchOneByOne::create();
    touchListener->setSwallowTouches(true);
    touchListener->onTouchBegan = [weak](engine::Touch* touch, engine::Event*) {
        auto* self = weak.get();
        return self && self->onTouchBegan(touch->getLocation());
    };
    touchListener->onTouchEnded = [weak](engine::Touch* touch, engine::Event*) {
        if (auto* self = weak.get()) {
            engine::RefPtr<GameNormalController> keep(self);
            self->onTouchEnded(touch->getLocation());
        }
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        touchListener.get(), owner);
}

// Accepts touches inside the owner's rectangle, edges included, and only while the owner is
// visible. The point is converted first because the touch comes in world coordinates and the size
// is in the node's own.
bool GameNormalController::onTouchBegan(const engine::Vec2& location) {
    engine::Node* owner = getOwner();
    if (!owner || !owner->isVisible()) return false;
    engine::Vec2 p = owner->convertToNodeSpace(location);
    const engine::Size& size = owner->getContentSize();
    return p.x >= 0 && p.y >= 0 && p.x <= size.width && p.y <= size.height;
}

// A tap does two things: it asks the server about the player whose seat was hit, and it closes
// whatever is open over the table. The old info panel goes in the same tap, ahead of the server's
// reply to the new request.
void GameNormalController::onTouchEnded(const engine::Vec2& location) {
    for (const auto& player : players) {
        engine::Node* seat = player->seatNode.get();
        // Positions count from 1; 0 or less means the player has no seat to tap.
        if (player->position <= 0 || !seat) continue;
        engine::Vec2 p = seat->convertToNodeSpace(location);
        const engine::Size& size = seat->getContentSize();
        if (p.x >= 0 && p.y >= 0 && p.x <= size.width && p.y <= size.height) {
            engine::log("touch playerId == %d ", player->id);
            send(TableMessages::player(player->id));
        }
    }
    if (auto* menu = menuDialog.get())
        if (menu->isVisible()) menu->setVisible(false);
    if (engine::Node* pokerhand = sprite("pokerhandDialog"))
        if (pokerhand->isVisible()) pokerhand->setVisible(false);
    engine::Node* raiseTab = node("raiseTab");
    if (room->raiseList && raiseTab && raiseTab->isVisible()) {
        raiseTab->setVisible(false);
        // Hiding the raise list also puts the action tab back to its base height of 0.
        if (engine::Node* actionTab = node("actionTab")) actionTab->setPositionY(0);
    }
    if (engine::Node* panel = playerInfoPanel.get()) {
        panel->removeFromParent();
        playerInfoPanel = nullptr;
    }
}

// Maps a button's name to a frame for the server or a change on screen. Self() falls back to the
// spare record, so the position tests below also work while the viewer is not among the players.
void GameNormalController::onButton(const std::string& name) {
    PlayerInfo* self = Self();
    if (name == "menu") {
        if (menuDialog) menuDialog->setVisible(true);
    } else if (name == "setting") {
        // The menu has done its part: closing the settings leads back to the table, not to the menu.
        if (menuDialog) menuDialog->setVisible(false);
        kel::KelDirector::getInstance()->addNode(getOwner(), "layout/option.kel", nullptr);
    } else if (name == "back") {
        kel::KelManager::getInstance()->userDirty = true;  // before the zone list's bottom bar enters
        kel::KelDirector::getInstance()->replaceScene("layout/zone.kel", "TransitionMoveInL", 0.2f);
    } else if (name == "change") {
        onChangeTable();
    } else if (name == "standup") {
        // Standing up is sent only from a seat (position 1 or more) and sitting down only without
        // one, so a press that does not fit the current state sends nothing.
        if (self->position > 0) send(TableMessages::standup());
    } else if (name == "sit") {
        engine::log("sitdown");
        if (self->position < 1) send(TableMessages::sitdown());
    } else if (name == "pokerhand") {
        if (engine::Node* dialog = sprite("pokerhandDialog")) dialog->setVisible(!dialog->isVisible());
    } else if (name == "talk") {
        onTalk();
    } else if (name == "reward") {
        send(TableMessages::reward());
    } else if (name == "fold" || name == "call" || name == "check" || name == "allin") {
        // Bet types on the wire: call 1, all-in 2, check 3, fold 4. The all-in is what remains
        // after the other three, so a further name let into this branch would be sent as an all-in
        // unless it gets its own case.
        int betType = name == "fold" ? 4 : name == "call" ? 1 : name == "check" ? 3 : 2;
        send(TableMessages::bet(0, betType));
        // Asks for the action tab to be cleared at once instead of waiting for the server's
        // answer, so that one turn does not invite a second press.
        onPlayerActionTab("clearTab", -1);
    } else if (name == "raise") {
        engine::Node* raiseTab = node("raiseTab");
        if (room->raiseList && raiseTab) {
            // The list stands above the buttons, which stay where they are (clear of the viewer's cards).
            raiseTab->setVisible(!raiseTab->isVisible());
        }
    } else if (name == "autoCallAny") {
        // The index tells onAutoAction which box was pressed: 0 call any, 1 call the current
        // amount, 2 check or fold.
        onAutoAction(0);
    } else if (name == "autoCallCur") {
        onAutoAction(1);
    } else if (name == "autoCheckOrFold") {
        onAutoAction(2);
    }
}

// Another free table of the same zone, found as the zone entry finds one; the new table scene gets its
// room before it runs.
void GameNormalController::onChangeTable() {
    if (!zone) return;
    // The zone and table number are copied for the reply, which arrives later and must use the
    // values from the time of the press.
    kel::Zone* zoneRecord = zone;
    int changeRoom = roomId;
    engine::WeakPtr<GameNormalController> weak(this);
    kel::KelDirector::getInstance()->httpGetJson(
        "/rest/GameService/zone_address", {{"id", std::to_string(zoneRecord->id)}},
        [weak, zoneRecord, changeRoom](int code, rapidjson::Document& doc) {
            auto* self = weak.get();
            // Leaving the stage cancels the request, but exiting can be raised earlier, when the
            // lost-connection box closes. A reply arriving in between must not open another table.
            if (!self || self->exiting) return;
            // A failed request and a reply without an address end the same way: the url is empty,
            // the player is told that no table is free and stays where he is.
            std::string url = code == 200 ? kel::JsonUtil::getString(doc, "url") : "";
            if (url.empty()) {
                kel::MessageController::show(self->getOwner(), kNoFreeTable);
                return;
            }
            // In zones of mode 1 the current table number is appended to the address: address U
            // and table 12 give U@12. In other modes, or without a number, the address is used as
            // it came.
            if (zoneRecord->mode == 1 && changeRoom > 0)
                url = engine::stringFormat("%s@%d", url.c_str(), changeRoom);
            kel::KelManager::getInstance()->userDirty = true;
            openTable(zoneRecord, changeRoom, url);
        },
        this);
}

// The zone id passed in is not needed; the address comes from the room and the token from the
// signed-in user.
void GameNormalController::onInitWebSocket(int) {
    const std::string& token = kel::KelManager::getInstance()->getUser()->token;
    std::string url = tableSocketAddress(room->address, token);
    // Order matters: the handlers are in place and the socket is stored in its member before it is
    // opened, so the first frame finds its handler and a reply to it finds the socket.
    installHandlers();
    engine::WeakPtr<GameNormalController> weak(this);
    webSocket.reset(new TableSocket(
        [weak](int state) {
            if (auto* self = weak.get()) self->onStateChanged(state);
        },
        [weak](const rapidjson::Document& doc, const std::string& text) {
            auto* self = weak.get();
            if (!self || self->exiting) return;
            self->onMessage(doc, text);
        }));
    webSocket->open(url);
}

void GameNormalController::onMessage(const rapidjson::Document& doc, const std::string& text) {
    if (exiting) return;
    engine::RefPtr<GameNormalController> keep(this);  // a handler may leave the table
    receiver.receive(doc, text);
}

void GameNormalController::onStateChanged(int state) {
    engine::log("onInitWebSocket status %d", state);
    // The exiting test keeps the table's own closing of the socket from being reported to the
    // player as a lost connection.
    if ((state == 2 || state == 3) && !exiting) showServerException();
}

// Echoes the id back and notes the tick as the latest sign of life. After set-up this is the only
// place here that moves lastReceiveTime on, so the timeout depends on the receiver calling it.
void GameNormalController::onPing(int id) {
    send(TableMessages::recv(id));
    lastReceiveTime = now;
}

// Without a socket, before the connection is set up or after leaving, the text is dropped
// silently; nothing is queued for later.
void GameNormalController::send(const std::string& text) {
    if (webSocket) webSocket->send(text);
}

// Reached both from a socket state change and from the clock, which calls again on every tick once
// the timeout has passed. The flag keeps that to a single box.
void GameNormalController::showServerException() {
    if (webSocket) webSocket->close();
    if (exceptionShown) return;
    exceptionShown = true;
    engine::WeakPtr<GameNormalController> weak(this);
    kel::MessageController::show(getOwner(), kLostConnection, [weak](engine::Ref*) {
        // Only when the box itself closed: not when it leaves with a table that is being left anyway.
        auto* self = weak.get();
        if (!self || self->exiting) return;
        // Raised before the scene is replaced, so that messages and timed actions are ignored
        // during the 0.2 s transition.
        self->exiting = true;
        kel::KelManager::getInstance()->userDirty = true;
        kel::KelDirector::getInstance()->replaceScene("layout/zone.kel", "TransitionMoveInL", 0.2f);
    });
}

// The handlers capture the bare controller, which works because the receiver is a member and
// cannot outlive it. They are cleared first so that a second entry starts from an empty table.
void GameNormalController::installHandlers() {
    receiver.clear();
    using V = const rapidjson::Value&;
    // Both betting messages share one handler, which has to tell them apart from the message
    // itself.
    receiver.setHandler(MSG_BETTING, [this](V m) { onPlayerBetAction(m); });
    receiver.setHandler(MSG_BETED, [this](V m) { onPlayerBetAction(m); });
    receiver.setHandler(MSG_BEGIN, [this](V m) { onStartGame(m); });
    receiver.setHandler(MSG_LEAVE, [this](V m) { onPlayerLeaveRoom(m); });
    receiver.setHandler(MSG_BUY, [this](V m) { onAutoAddOn(m); });
    receiver.setHandler(MSG_MSG, [this](V m) { onChating(m); });
    receiver.setHandler(MSG_REWARD, [this](V m) { onRewardDealer(m); });
    receiver.setHandler(MSG_PLAYER, [this](V m) { onShowPlayerInfo(m); });
    receiver.setHandler(MSG_STANDUP, [this](V m) { onPlayerStandUp(m); });
    receiver.setHandler(MSG_SITDOWN, [this](V m) { onPlayerSitDown(m); });
    receiver.setHandler(MSG_DEAL_PRIVATE_CARD, [this](V m) { onDealPrivateCard(m); });
    receiver.setHandler(MSG_DEAL_PUBLIC_CARD, [this](V m) { onDealPublicCard(m); });
    receiver.setHandler(MSG_END, [this](V) { onEndGame(); });
    receiver.setHandler(MSG_OVER, [this](V m) { onMatchResult(m); });
    // A join arriving on its own is treated as another player's, not part of a room snapshot, and
    // is animated. The pointer refers to the message being handled and must not be kept after the
    // call.
    receiver.setHandler(MSG_JOIN, [this](V m) { onPlayerJoinRoom(&m, false, false, true); });
    receiver.setHandler(MSG_INFO, [this](V m) { onRoomInfo(m); });
    receiver.setHandler(MSG_NEW_POT, [this](V m) { createPotChip(m, true); });
    receiver.setHandler(MSG_ALERT, [this](V m) { onAlert(m); });
    // The acknowledgement is onPing: it also marks the connection as alive.
    receiver.setAcknowledger([this](int id) { onPing(id); });
}

void GameNormalController::onAlert(const rapidjson::Value& doc) {
    const std::string text = kel::JsonUtil::getString(doc, tableKey(KEY_ALERT_MSG));
    // An alert that asks for a top-up (the stack no longer covers the table) offers the shop at once.
    if (text.find("充值") != std::string::npos) {
        engine::WeakPtr<GameNormalController> weak(this);
        kel::ConfirmController::confirm(getOwner(), text, "去商城", [weak](engine::Ref*) {
            GameNormalController* self = weak.get();
            if (!self || self->exiting) return;
            engine::log("alert: to the shop");
            kel::KelDirector::getInstance()->addNode(self->getOwner(), "layout/charge.kel", nullptr);
        });
        return;
    }
    kel::MessageController::show(getOwner(), text);
}

void GameNormalController::leaveStage() {
    KelController::leaveStage();
    kel::KelManager::getInstance()->userDirty = true;
    // The seat nodes are detached here, but the player records stay in the list until the next
    // onInitView clears it.
    for (const auto& player : players)
        if (engine::Node* seat = player->seatNode.get()) seat->removeFromParent();
    exiting = true;
    // The request is found by the same controller pointer that onChangeTable passed as its last
    // argument; the two must stay equal.
    kel::KelDirector::getInstance()->cancelHttpRequest(this);
    if (webSocket) webSocket->close();
    // Nothing may reach the table once it is off the stage.
    webSocket.reset();
    receiver.clear();
    // The schedule belongs to the label, so it is stopped there under the key used when it was
    // started.
    if (auto* clock = clockLabel.get()) clock->unschedule("clock");
    if (touchListener) {
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(touchListener.get());
        touchListener = nullptr;
    }
}

// ---- helpers ----

engine::Node* GameNormalController::node(const char* name) const {
    return kTableNodes.node(m_reader, name);
}

engine::Sprite* GameNormalController::sprite(const char* name) const {
    return kTableNodes.sprite(m_reader, name);
}

engine::Label* GameNormalController::label(const char* name) const {
    return kTableNodes.label(m_reader, name);
}

void GameNormalController::setVisible(const char* name, bool visible) const {
    if (engine::Node* n = node(name)) n->setVisible(visible);
}

// A missing node yields the default vector, which a caller cannot tell from a node that really
// stands there.
engine::Vec2 GameNormalController::nodePosition(const char* name) const {
    engine::Node* n = node(name);
    return n ? n->getPosition() : engine::Vec2();
}

// Because the function runs only while the controller exists, it may use the controller directly.
// Other objects it touches, such as a player or a node, need weak handles of their own.
engine::FiniteTimeAction* GameNormalController::guarded(std::function<void()> fn) {
    engine::WeakPtr<GameNormalController> weak(this);
    return engine::CallFunc::create([weak, fn] {
        if (auto* self = weak.get()) {
            // The controller may outlive its stay on the stage, so being alive is not enough:
            // actions that come due after leaving are dropped too.
            if (self->exiting) return;
            engine::RefPtr<GameNormalController> keep(self);
            fn();
        }
    });
}

// The sprite becomes a child of the table node, so the returned pointer is only borrowed. Callers
// must expect null when the table node is gone or no sprite could be made.
engine::Sprite* GameNormalController::addTableSprite(const char* frame, const engine::Vec2& at, int tag) {
    engine::Node* parent = tableNode.get();
    if (!parent) return nullptr;
    engine::Sprite* s = engine::Sprite::createWithSpriteFrameName(frame);
    if (!s) return nullptr;
    s->setPosition(at);
    s->setTag(tag);
    parent->addChild(s);
    return s;
}

engine::Node* GameNormalController::loadChip(const engine::Vec2& at) {
    engine::Node* parent = tableNode.get();
    if (!parent) return nullptr;
    engine::Node* chip = kel::KelDirector::getInstance()->addNode(parent, "layout/chip.kel", nullptr);
    if (chip) chip->setPosition(at);
    return chip;
}

void GameNormalController::playSound(const std::string& path) {
    kel::KelDirector::getInstance()->playEffect(path);
}

// Returns the index of the first player with this id, or -1. The index holds only until the list
// changes, so it should be used at once; findPlayer turns it into the record.
int GameNormalController::getNumFromPlayerList(int id) const {
    for (size_t i = 0; i < players.size(); ++i)
        if (players[i]->id == id) return static_cast<int>(i);
    return -1;
}

PlayerInfo* GameNormalController::findPlayer(int id) const {
    int i = getNumFromPlayerList(id);
    return i < 0 ? nullptr : players[static_cast<size_t>(i)].get();
}

// Prefers the listed player marked as the viewer, and otherwise gives the spare record, which is
// not in the list. Code that needs a seated viewer must therefore test the position, not the
// pointer.
PlayerInfo* GameNormalController::Self() const {
    for (const auto& player : players)
        if (player->isSelf) return player.get();
    return selfRecord.get();
}

}  // namespace table
