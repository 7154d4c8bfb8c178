// The room snapshot, players coming and going, seats, the dealer button, the notice line, the player
// panel and the choice of the bottom tab.
#include "data/KelManager.h"
#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Widget.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "lobby/common/MessageController.h"
#include "table/GameNormalController.h"
#include "table/PlayerSpriteController.h"
#include "table/TableKeys.h"
#include "table/TableNodes.h"

namespace table {

using kel::JsonUtil;

namespace {
// Parking spot for seats that have no chair: every new seat starts here, and standing up or
// clearing an unseated player puts the seat back, hidden as well.
const engine::Vec2 kOffstage(-500, -500);
// A chair with y above this counts as the upper half, which decides both the edge a seat slides
// across and the nickname position passed to the seat view. Exactly 384 counts as the lower half.
constexpr float kMiddleY = 384;

// Fields are addressed by numeric key; tableKey turns the number into the member name that the
// JSON lookup takes.
int readInt(const rapidjson::Value& doc, int key) {
    return JsonUtil::getInt(doc, tableKey(key));
}
std::string readString(const rapidjson::Value& doc, int key) {
    return JsonUtil::getString(doc, tableKey(key));
}

// The point a seat slides in from and out to: off the table's nearer edge.
engine::Vec2 offEdge(const engine::Vec2& chair) {
    // Only y changes, so the seat moves straight up or down: a chair at y 600 gives 1100, one at y
    // 100 gives -400.
    return chair + engine::Vec2(0, chair.y > kMiddleY ? 500 : -500);
}
}  // namespace

// Rebuilds the whole table from one message. The order matters: old nodes go first, then the room
// state that joining players read, then the viewer, then the others, and last the dealer button,
// which needs the finished seats.
void GameNormalController::onRoomInfo(const rapidjson::Value& doc) {
    // A later snapshot (the server may send one again) replaces the room: the seats, cards and pots of
    // the earlier one go with it instead of staying on the table as ghosts.
    for (const auto& player : players)
        clearPlayer(player.get(), true);
    // Players still sliding out are no longer in `players`, so their nodes have to be taken down
    // from this list too.
    for (const auto& player : leaving)
        clearPlayer(player.get(), true);
    // clearPlayer only takes the nodes off the scene and leaves both lists alone, so the records
    // are dropped here, after the loops over them are done.
    players.clear();
    leaving.clear();
    clearPublicCard();
    clearChip();
    ++handSerial;  // what is still flying belongs to the room before
    resultsShown = false;
    onAutoAction(-1);
    room->gameStatus = readInt(doc, KEY_GAME_STATUS);
    // Any status other than 0 counts as a running hand. This has to be set before the joins below,
    // because onPlayerJoinRoom reads it to mark players as waiting and to choose whether to play
    // the sound.
    gameInProgress = room->gameStatus != 0;
    room->street = 0;
    createPotChip(doc, true);
    room->turnTime = 40;
    createPublicCard(doc);

    const kel::User user = *kel::KelManager::getInstance()->getUser();
    // Carries the viewer's data into the onPlayerJoinRoom call below, which gets no JSON for him:
    // the identity comes from the logged-in user, the seat and status from the snapshot.
    selfRecord = PlayerInfo::create();
    selfRecord->id = user.id;
    selfRecord->name = user.name;
    selfRecord->nickname = user.realName;
    selfRecord->gender = user.gender;
    selfRecord->position = readInt(doc, KEY_POSITION);
    selfRecord->playerStatus = readInt(doc, KEY_PLAYER_STATUS);
    // The viewer has to join before the others: chairFor measures every chair from his position,
    // and for a viewer without a seat this call also sets the offset it uses.
    onPlayerJoinRoom(nullptr, true, false, false);
    const rapidjson::Value& list = JsonUtil::getValue(doc, tableKey(KEY_PLAYERS));
    // A missing or malformed list is skipped, which leaves the viewer as the only player.
    if (list.IsArray())
        for (const auto& element : list.GetArray())
            onPlayerJoinRoom(&element, false, true, false);
    room->dealerPosition = readInt(doc, KEY_DEALER_POSITION);
    // A snapshot without a dealer shows no button (not the one of the room before).
    if (engine::Sprite* button = room->dealerButton.get()) button->setVisible(false);
    // Must follow the joins, since it searches `players` for the dealer and copies the position of
    // his seat node. That position is already final, as the snapshot's joins are not animated.
    createButtonSprite();
    if (auto* standup = kTableNodes.widget(m_reader, "standup")) standup->setEnabled(Self()->position > 0);
    sendTimeout = readInt(doc, KEY_SEND_TIMEOUT);
    receiveTimeout = readInt(doc, KEY_RECV_TIMEOUT);
    // A viewer without a seat needs the sit tab to get one, also at a table where no hand runs.
    if (Self()->position < 1) onPlayerActionTab("sitTab", -1);
}

// Adds one player, seated or not. For the viewer the data comes from selfRecord and `value` is
// ignored; for anyone else it comes from `value`. The unnamed third argument has no effect.
// `animate` makes a seated player slide in instead of appearing on his chair.
void GameNormalController::onPlayerJoinRoom(const rapidjson::Value* value, bool isSelf, bool, bool animate) {
    engine::log("onPlayerJoinRoom");
    engine::RefPtr<PlayerInfo> info(PlayerInfo::create());
    if (isSelf) {
        info->id = selfRecord->id;
        info->name = selfRecord->name;
        info->nickname = selfRecord->nickname;
        info->position = selfRecord->position;
        info->gender = selfRecord->gender;
        info->playerStatus = selfRecord->playerStatus;
        info->isSelf = true;
    } else if (value) {
        info->id = readInt(*value, KEY_PLAYER_ID);
        info->name = readString(*value, KEY_NAME);
        info->nickname = readString(*value, KEY_NICKNAME);
        info->position = readInt(*value, KEY_POSITION);
        info->chips = readInt(*value, KEY_PLAYER_CHIPS);
        info->roundBet = readInt(*value, KEY_ROUND_PLAYER_CHIPS);
        info->gender = readInt(*value, KEY_GENDER);
        info->playerStatus = readInt(*value, KEY_PLAYER_STATUS);
    }
    // Someone in the running hand (not joining dimmed) is waiting for his turn, not folded: the results
    // and the card pictures of this hand count him in.
    if (gameInProgress && info->position > 0 && info->playerStatus != 3) info->actionStatus = PLAYER_WAITING;
    // The record is listed before its seat is built. If the layout fails to load, the player still
    // exists but has no nodes, which is why the other methods test seatNode and seatView before
    // use.
    players.push_back(info);
    engine::log("onPlayerJoinRoom player==%s chair==%d", info->name.c_str(), info->position);
    roomPlayerNotice(engine::stringFormat("玩家［%s］进入房间", info->nickname.c_str()));

    engine::Node* parent = tableNode.get();
    engine::Node* seat =
        parent ? kel::KelDirector::getInstance()->addNode(parent, "layout/player.kel", info.get()) : nullptr;
    if (!seat) return;
    seat->setTag(4003);
    seat->setPosition(kOffstage);
    info->seatNode = seat;
    // Stays null when the layout has no such component; the seat is then placed without name,
    // portrait or chip count.
    info->seatView = dynamic_cast<PlayerSpriteController*>(seat->getComponent("PlayerSpriteController"));
    PlayerSpriteController* view = info->seatView.get();

    if (info->position > 0) {
        // chairFor wraps its result to 0 to 5, so it can index chairPositions without a further
        // range check.
        info->chair = chairFor(info->position);
        const engine::Vec2 chair = chairPositions[static_cast<size_t>(info->chair)];
        if (view) {
            // Status 3 is the same value that kept this player from being marked as waiting above:
            // he sits at the table but is not in the running hand.
            if (info->playerStatus == 3) view->setOpacityDark(true);
            view->setNickname(info->nickname);
            view->setNicknamePos(chair.y > kMiddleY ? 1 : 0);
            view->setPortrait("", info->gender);
        }
        if (animate) {
            // Starts beyond the edge, rests there for 0.1 seconds and then slides onto the chair
            // in 0.5.
            seat->setPosition(offEdge(chair));
            seat->runAction(engine::Sequence::create(engine::DelayTime::create(0.1f),
                                                     engine::MoveTo::create(0.5f, chair)));
        } else {
            seat->setPosition(chair);
        }
        if (info->chips > 0 && view) view->setRemainChipLabel(info->chips);
        // A player with chips already in this round gets his bet drawn at once, so someone who
        // enters in the middle of a hand sees the same bets as the rest.
        if (info->roundBet > 0) {
            if (!info->betNode) {
                if (engine::Node* chip = loadChip(betSpotFor(chair))) {
                    chip->setTag(1001);
                    chip->setTag(4009);
                    info->betNode = chip;
                }
            }
            if (engine::Node* bet = info->betNode.get()) {
                bet->setVisible(true);
                setChipAmount(bet, info->roundBet);
            }
        }
        if (gameInProgress) playSound("sound/goin.mp3");
    } else {
        // The hidden seat is kept with the record, so that onPlayerSitDown only has to show and
        // place it.
        seat->setVisible(false);
        // Makes the offset equal to the viewer's own position, so the two cancel in chairFor and
        // the others sit unrotated: with the viewer at -1, position 3 gives 3 + (-1) - (-1) = 3.
        if (isSelf) room->seatOffset = info->position;
    }
}

// Recomputes the chair of each seated player and moves seat, bet and dealer button to match. It is
// needed whenever the viewer sits down or stands up, since his position turns the whole table.
// With `slide` false everything jumps instead of moving.
void GameNormalController::placeSeats(bool slide) {
    for (const auto& player : players) {
        if (player->position <= 0) continue;
        const int chair = chairFor(player->position);
        const engine::Vec2 to = chairPositions[static_cast<size_t>(chair)];
        engine::Node* seat = player->seatNode.get();
        // player->chair still holds the old chair here; it is overwritten only after the bet has
        // been moved, because the bet's new place is worked out from both chairs.
        if (seat && player->chair != chair) {
            // The bet spot keeps its place by the seat.
            if (engine::Node* bet = player->betNode.get()) {
                const engine::Vec2 from = chairPositions[static_cast<size_t>(player->chair)];
                // Keeps the bet's distance from the seat: with the old chair at (100, 100), the
                // bet at (150, 180) and the new chair at (600, 500), the bet goes to (650, 580).
                const engine::Vec2 spot = bet->getPosition() - from + to;
                bet->stopAllActions();
                if (slide)
                    bet->runAction(engine::MoveTo::create(0.3f, spot));
                else
                    bet->setPosition(spot);
            }
        }
        // Updated even when there is no seat node, since the dealer button below is placed from
        // this value and not from the node.
        player->chair = chair;
        if (!seat) continue;
        if (PlayerSpriteController* view = player->seatView.get())
            view->setNicknamePos(to.y > kMiddleY ? 1 : 0);
        // A seat already in place is left alone. This is the case for the viewer's own seat after
        // onPlayerSitDown, which has put it on its chair before calling here.
        if (seat->getPosition() == to) continue;
        seat->stopAllActions();
        // A hidden seat has no slide to show, so it is put straight on its chair.
        if (slide && seat->isVisible())
            seat->runAction(engine::MoveTo::create(0.3f, to));
        else
            seat->setPosition(to);
    }
    // The dealer button goes with the dealer's seat.
    if (engine::Sprite* button = room->dealerButton.get())
        if (button->isVisible())
            for (const auto& player : players)
                if (player->position == room->dealerPosition && player->position > 0)
                    button->setPosition(chairPositions[static_cast<size_t>(player->chair)] +
                                        engine::Vec2(-63, 66));
}

// Takes the countdown ring off the scene and forgets it. A null player or a missing ring is
// accepted and does nothing.
void GameNormalController::stopThinking(PlayerInfo* player) {
    if (engine::ProgressTimer* ring = player ? player->thinkingTimer.get() : nullptr)
        ring->removeFromParent();
    if (player) player->thinkingTimer = nullptr;
}

// Turns a server position into a chair on this screen. For a seated viewer the offset is 0 and his
// own chair is always 0: with him at 4, position 2 gives -2, which wraps to 4. For a viewer
// without a seat the offset cancels his position, so 2 stays 2 and 6 wraps to 0.
int GameNormalController::chairFor(int position) const {
    int chair = position + room->seatOffset - Self()->position;
    // Wrapped by loops because % keeps the sign in C++: -2 % 6 is -2, not 4, and would be no valid
    // index.
    while (chair < 0)
        chair += 6;
    while (chair >= 6)
        chair -= 6;
    return chair;
}

// Seats a player who has already joined the room; an id that is not in the list is ignored. The
// position has to be stored before any chair is computed, as chairFor reads the viewer's own
// position.
void GameNormalController::onPlayerSitDown(const rapidjson::Value& doc) {
    const int pid = readInt(doc, KEY_PLAYER_ID);
    const int pos = readInt(doc, KEY_POSITION);
    engine::log("onPlayerSitDown player==%d sit down, chair==%d", pid, pos);
    // A position of 0 or less means that no seat was given. The message is shown and nothing on
    // the table changes.
    if (pos <= 0) {
        kel::MessageController::show(getOwner(), "当前没有空余位置或者你的筹码不足，稍后试试！");
        return;
    }
    PlayerInfo* player = findPlayer(pid);
    if (!player || pid < 0) return;
    player->position = pos;
    if (player->isSelf) {
        // Has to be 0 before chairFor runs below, so that the viewer's own position minus itself
        // puts him on chair 0.
        room->seatOffset = 0;
        if (auto* standup = kTableNodes.widget(m_reader, "standup")) standup->setEnabled(true);
        onPlayerActionTab("clearTab", -1);
    }
    // The server sends the seated stack too; without it the count stays as it was.
    const rapidjson::Value& chips = JsonUtil::getValue(doc, tableKey(KEY_PLAYER_CHIPS));
    if (chips.IsInt()) player->chips = chips.GetInt();
    player->chair = chairFor(player->position);
    if (engine::Node* seat = player->seatNode.get()) {
        // Stops any slide still running, which would otherwise pull the seat away from the
        // position set here.
        seat->stopAllActions();
        seat->setVisible(true);
        seat->setPosition(chairPositions[static_cast<size_t>(player->chair)]);
    }
    // The viewer's own chair is 0: every other seat moves round to keep the server's order.
    if (player->isSelf) placeSeats(true);
    if (PlayerSpriteController* view = player->seatView.get()) {
        // Someone who sits down during a hand is not part of it and is shown dimmed; clearPlayer
        // takes the dimming off again.
        if (gameInProgress) view->setOpacityDark(true);
        view->setNickname(player->nickname);
        view->setNicknamePos(chairPositions[static_cast<size_t>(player->chair)].y > kMiddleY ? 1 : 0);
        view->setPortrait("", player->gender);
        view->setRemainChipLabel(player->chips);
    }
    roomPlayerNotice(engine::stringFormat("玩家［%s］已经坐下", player->nickname.c_str()));
}

// Frees the chair but keeps the player in the room: the record stays in `players` and the seat
// node is only hidden, ready for a later sit-down. Leaving the room is what removes them.
void GameNormalController::onPlayerStandUp(const rapidjson::Value& doc) {
    const int pid = readInt(doc, KEY_PLAYER_ID);
    engine::log("onPlayerStandUp player==%d stand up", pid);
    PlayerInfo* player = findPlayer(pid);
    if (!player || pid < 0) return;
    if (engine::Node* seat = player->seatNode.get()) {
        // clearPlayer below hides and parks the seat as well, but it does not stop its actions, so
        // a running slide would carry it back on stage.
        seat->stopAllActions();
        seat->setPosition(kOffstage);
        seat->setVisible(false);
    }
    stopThinking(player);
    // Must come before clearPlayer, which shows the seat on its chair again for any position of 1
    // or more.
    player->position = -1;
    player->actionStatus = PLAYER_FOLD;
    // His cards go with the seat he left: a sit-down later in the same hand must not bring them back.
    clearPlayer(player, false);
    if (player->isSelf) {
        // Matches the position of -1 just stored, so chairFor returns unrotated positions and
        // placeSeats turns the table back. If the viewer sat at 4, the player at position 2 moves
        // from chair 4 to chair 2.
        room->seatOffset = -1;
        onAutoAction(-1);
        onPlayerActionTab("sitTab", -1);
        if (auto* standup = kTableNodes.widget(m_reader, "standup")) standup->setEnabled(false);
        placeSeats(true);
    }
    roomPlayerNotice(engine::stringFormat("玩家［%s］已经站起", player->nickname.c_str()));
}

// Removes a player in two stages: the record leaves the list now, and the nodes go when the slide
// out has ended. An id that is not found is ignored.
void GameNormalController::onPlayerLeaveRoom(const rapidjson::Value& doc) {
    const int pid = readInt(doc, KEY_PLAYER_ID);
    engine::log("onPlayerLeaveRoom player==%d leave room", pid);
    const int index = getNumFromPlayerList(pid);
    engine::log("player num == %d", index);
    if (index < 0 || pid < 0) return;
    // Holds its own reference, because the erase below may drop the list's one while the record is
    // still used to the end of this method.
    engine::RefPtr<PlayerInfo> player = players[static_cast<size_t>(index)];
    const engine::Vec2 target = offEdge(chairPositions[static_cast<size_t>(player->chair)]);
    // The callback refers to the record weakly, so a pending slide does not keep it alive. If
    // onRoomInfo has emptied `leaving` in the meantime, the callback can find nothing and return.
    engine::WeakPtr<PlayerInfo> weakPlayer(player.get());
    // The record leaves the list at once, so that a "join" and "sitdown" of the same id during the slide
    // make a new seat instead of seating the one on its way out; the sliding seat is kept in `leaving`.
    players.erase(players.begin() + index);
    stopThinking(player.get());
    player->position = -1;
    if (engine::Node* seat = player->seatNode.get()) {
        leaving.push_back(player);
        seat->stopAllActions();
        seat->runAction(
            engine::Sequence::create(engine::DelayTime::create(0.1f), engine::MoveTo::create(0.5f, target),
                                     guarded([this, weakPlayer] {
                                         PlayerInfo* gone = weakPlayer.get();
                                         if (!gone) return;
                                         // Keeps the record until the callback ends, since erasing
                                         // it from `leaving` may drop the last other reference.
                                         engine::RefPtr<PlayerInfo> keep(gone);
                                         clearPlayer(gone, true);
                                         for (auto it = leaving.begin(); it != leaving.end(); ++it)
                                             if (it->get() == gone) {
                                                 // Erasing invalidates the iterator, so the loop has
                                                 // to stop right here.
                                                 leaving.erase(it);
                                                 break;
                                             }
                                     })));
    }
    engine::log("player num1 == %d", index);
    roomPlayerNotice(engine::stringFormat("玩家［%s］离开房间", player->nickname.c_str()));
}

// With `remove` it takes the seat and bet nodes off the scene for good; the caller still has to
// drop the record from its list. Without it the seat is only reset: cards and result marks go, and
// the seat is shown or hidden according to the position. A second removal does nothing, as
// seatNode is null by then.
void GameNormalController::clearPlayer(PlayerInfo* info, bool remove) {
    if (!info) return;
    engine::Node* seat = info->seatNode.get();
    if (!seat) return;
    if (remove) {
        if (engine::Node* bet = info->betNode.get()) bet->removeFromParent();
        seat->removeFromParent();
        info->betNode = nullptr;
        info->seatNode = nullptr;
        return;
    }
    kel::KelReader* reader = info->seatView ? info->seatView->m_reader : nullptr;
    auto seatNode = [reader](const char* name) { return kSeatNodes.node(reader, name); };
    // These two nodes hold children that are thrown away, while the nodes in the next loop are
    // fixed parts that only need hiding.
    for (const char* name : {"card_font", "card_show"})
        if (engine::Node* n = seatNode(name)) {
            n->removeAllChildren();
            n->setVisible(false);
        }
    for (const char* name : {"card_back", "card_type_label", "card_poker_hand", "win", "winbg"})
        if (engine::Node* n = seatNode(name)) n->setVisible(false);
    if (PlayerSpriteController* view = info->seatView.get()) {
        view->setOpacityDark(false);
        view->setNickname(info->nickname);
    }
    if (info->position >= 1) {
        seat->setVisible(true);
        seat->setPosition(chairPositions[static_cast<size_t>(info->chair)]);
    } else {
        seat->setVisible(false);
        seat->setPosition(kOffstage);
    }
    // The ring is only stopped and hidden here and stays attached to the record; stopThinking is
    // the method that removes it.
    if (engine::ProgressTimer* ring = info->thinkingTimer.get()) {
        ring->stopAllActions();
        ring->setVisible(false);
    }
}

// Puts the button at the dealer's seat, creating it on first use. Without a dealer or his seat it
// returns and leaves an existing button as it was, so a caller that wants it gone must hide it
// first, as onRoomInfo does.
void GameNormalController::createButtonSprite() {
    PlayerInfo* dealer = nullptr;
    for (const auto& player : players)
        if (player->position == room->dealerPosition) dealer = player.get();
    // The test for 0 is needed besides the search: with no dealer, a dealerPosition of 0 could
    // match a viewer who has no seat and whose position is 0 too.
    if (!dealer || room->dealerPosition <= 0) return;
    engine::Node* seat = dealer->seatNode.get();
    engine::Node* parent = tableNode.get();
    if (!seat || !parent) return;
    if (!room->dealerButton) {
        engine::Sprite* button = engine::Sprite::createWithSpriteFrameName("icon_button.png");
        if (!button) return;
        button->setScale(0.6f);
        // A high order keeps the button in front of the other children of the table node.
        button->setLocalZOrder(99999);
        parent->addChild(button);
        room->dealerButton = button;
    }
    room->dealerButton->setVisible(true);
    // The offset to the left of and above the seat is repeated in placeSeats; both have to change
    // together, or the button jumps when the seats turn.
    room->dealerButton->setPosition(seat->getPosition() + engine::Vec2(-63, 66));
}

void GameNormalController::roomPlayerNotice(const std::string& text) {
    if (engine::Label* notice = label("topNotice")) notice->setString(text);
    if (engine::Sprite* bg = sprite("topNoticeBg")) {
        // Drops the pending hide of the previous notice. If a second one arrives after 1.5
        // seconds, it stays until 3.5 instead of vanishing at 2.0 with the first.
        bg->stopAllActions();
        bg->runAction(engine::Sequence::create(engine::Show::create(), engine::DelayTime::create(2.0f),
                                               engine::Hide::create()));
    }
}

void GameNormalController::onShowPlayerInfo(const rapidjson::Value& doc) {
    const int id = readInt(doc, KEY_PLAYER_ID);
    const std::string nickname = readString(doc, KEY_NICKNAME);
    const std::string avatar = readString(doc, KEY_AVATAR);
    const int gender = readInt(doc, KEY_GENDER);
    const int chips = readInt(doc, KEY_PLAYER_CHIPS);
    // Works as a toggle: while a panel is open, the next reply closes it and shows nothing,
    // whichever player that reply is about.
    if (engine::Node* open = playerInfoPanel.get()) {
        open->removeFromParent();
        playerInfoPanel = nullptr;
        return;
    }
    engine::Node* owner = getOwner();
    if (!owner) return;
    engine::RefPtr<kel::KelReader> reader(kel::KelReader::create());
    auto* root = dynamic_cast<engine::Node*>(reader->read(owner, "layout/playerinfo.kel"));
    if (!root) return;
    owner->addChild(root);
    playerInfoPanel = root;

    if (engine::Sprite* portrait = kPlayerInfoNodes.sprite(reader.get(), "avatar")) {
        engine::log("avatarPath == %s", avatar.c_str());
        if (!avatar.empty()) {
            // rfind with start 0 can match only at the beginning, so this is a prefix test. Text
            // with neither prefix is taken as the name of a sprite frame.
            if (avatar.rfind("http://", 0) == 0 || avatar.rfind("/", 0) == 0)
                kel::KelDirector::getInstance()->downloadSprite(avatar, portrait, engine::Size(100, 100));
            else
                portrait->setSpriteFrame(avatar);
        } else {
            portrait->setSpriteFrame(gender != 0 ? "icon_user_girl.png" : "icon_user_boy.png");
        }
        const engine::Size& size = portrait->getContentSize();
        // Each axis is scaled on its own to fill 100 by 100, so a 200 by 50 picture gets 0.5 and
        // 2. The test avoids dividing by zero for an empty sprite.
        if (size.width > 0 && size.height > 0) portrait->setScale(100 / size.width, 100 / size.height);
    }
    if (engine::Node* girl = kPlayerInfoNodes.node(reader.get(), "genderGirl")) girl->setVisible(gender == 1);
    if (engine::Node* boy = kPlayerInfoNodes.node(reader.get(), "genderBoy")) boy->setVisible(gender != 1);
    if (engine::Label* l = kPlayerInfoNodes.label(reader.get(), "nicknameLabel")) l->setString(nickname);
    if (engine::Label* l = kPlayerInfoNodes.label(reader.get(), "scoreLabel"))
        l->setString(std::to_string(chips));
    if (engine::Label* l = kPlayerInfoNodes.label(reader.get(), "userIDLabel"))
        l->setString(std::to_string(id));

    // The touched player's own figures when the reply has them ("38" to "42"), else the viewer's.
    const kel::User* user = kel::KelManager::getInstance()->getUser();
    std::string levelName = user->levelName;
    int64_t won = user->count1, run = user->count2, total = user->count3;
    // This one field decides for all four values, so the panel does not mix the touched player's
    // figures with the viewer's.
    if (JsonUtil::getValue(doc, "42").IsInt()) {
        levelName = JsonUtil::getString(doc, "39");
        won = JsonUtil::getInt(doc, "40");
        run = JsonUtil::getInt(doc, "41");
        total = JsonUtil::getInt(doc, "42");
    }
    // The counts are 64-bit, while %d expects an int, hence the casts.
    engine::log("total==%d win==%d run==%d", static_cast<int>(total), static_cast<int>(won),
                static_cast<int>(run));
    // Gives a percentage, and 0 when there are no games or the count lies outside 1 to total: 3 of
    // 8 gives 37.5, while 9 of 8 or 3 of 0 gives 0.
    auto rate = [total](int64_t count) {
        return total >= 1 && count >= 1 && count <= total
                   ? static_cast<double>(count) * 100.0 / static_cast<double>(total)
                   : 0.0;
    };
    if (engine::Label* l = kPlayerInfoNodes.label(reader.get(), "levelLabel")) l->setString(levelName);
    if (engine::Label* l = kPlayerInfoNodes.label(reader.get(), "winLabel"))
        l->setString(engine::stringFormat("%.2f％", rate(won)));
    if (engine::Label* l = kPlayerInfoNodes.label(reader.get(), "runLabel"))
        l->setString(engine::stringFormat("%.2f％", rate(run)));
}

// True only while the viewer still has a decision ahead in this hand: seated, with chips left,
// neither folded nor all in, and the results not yet shown.
bool GameNormalController::autoActionsApply() const {
    const PlayerInfo* self = Self();
    return gameInProgress && !resultsShown && self->position > 0 && self->chips > 0 &&
           self->actionStatus != PLAYER_FOLD && self->actionStatus != PLAYER_ALLIN;
}

// Shows one of the tabs and hides the others; a name that is not in tabNames hides them all.
// `mode` matters only for the action tab.
void GameNormalController::onPlayerActionTab(const std::string& tabName, int mode) {
    engine::log("onPlayerActionTab");
    // Handled before the rule for unseated viewers, so that it can hide the sit tab as well.
    if (tabName == "clearTab") {
        for (const std::string& name : tabNames)
            setVisible(name.c_str(), false);
        return;
    }
    // A viewer without a seat gets the sit tab whatever was asked for, so callers need not check
    // for that themselves.
    std::string name = Self()->position < 1 ? "sitTab" : tabName;
    // When the preparation returns false, the method ends here and the tabs stay as they are.
    if (name == "actionTab" && !prepareActionTab(mode)) return;
    // The wait tab holds the auto-action boxes: where they cannot act they are cleared and not shown.
    if (name == "waitTab" && !autoActionsApply()) {
        onAutoAction(-1);
        for (const std::string& tab : tabNames)
            setVisible(tab.c_str(), false);
        return;
    }
    engine::log("size == %d", static_cast<int>(tabNames.size()));
    for (const std::string& tab : tabNames)
        setVisible(tab.c_str(), tab == name);
}

}  // namespace table
