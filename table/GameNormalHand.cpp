// The play of a hand: the deal, turns and bets, the action tab with its raise list and auto actions, the
// countdown ring, pots, results, the end of the hand, top-ups and tips.
#include <algorithm>
#include <cmath>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/io/UserDefault.h"
#include "engine/platform/Device.h"
#include "engine/scene/Label.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Widget.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/animation/KelAnimation.h"
#include "framework/animation/KelAnimationManager.h"
#include "framework/reader/KelReader.h"
#include "table/BetType.h"
#include "table/CardSpriteController.h"
#include "table/GameNormalController.h"
#include "table/HandClass.h"
#include "table/PlayerSpriteController.h"
#include "table/TableKeys.h"
#include "table/TableMessages.h"
#include "table/TableNodes.h"

namespace table {

using engine::Vec2;
using kel::JsonUtil;

namespace {
// Together with the 512 used for x in betSpotFor, this makes (512, 384) the middle of the felt,
// from which seats are sorted into side, upper and lower ones.
constexpr float kMiddleY = 384;
// Marks the one delayed action on the owner node that ends in boardFaceUp, so that it can be
// stopped by tag while other actions on the same node keep running.
constexpr int kBoardWaitTag = 4011;

int readInt(const rapidjson::Value& doc, int key) {
    return JsonUtil::getInt(doc, tableKey(key));
}
const rapidjson::Value& readArray(const rapidjson::Value& doc, int key) {
    return JsonUtil::getValue(doc, tableKey(key));
}
// An index past the end or an entry that isn't an integer gives 0 instead of a failed access. The
// value itself must already be known to be an array, since Size() requires one; callers test
// IsArray first.
int element(const rapidjson::Value& array, rapidjson::SizeType i) {
    return i < array.Size() && array[i].IsInt() ? array[i].GetInt() : 0;
}

// Takes the first animation with this name. A missing reader, manager or name gives null, so
// callers test the result before playing anything.
kel::KelAnimation* findAnimation(kel::KelReader* reader, const std::string& name) {
    if (!reader || !reader->getAnimationManager()) return nullptr;
    for (kel::KelAnimation* a : reader->getAnimationManager()->getAnimations())
        if (a->getName() == name) return a;
    return nullptr;
}
}  // namespace

// Closes whatever the last hand left open, then opens the new one. Results still waiting for their
// chips are booked before the serial changes, because the callbacks that would have booked them
// give up once they see another serial.
void GameNormalController::onStartGame(const rapidjson::Value& doc) {
    engine::log("onStartGame");
    settleResults();
    gameInProgress = true;
    // Delayed callbacks keep the serial of the hand they were made in and compare it when they
    // fire. A chip launched in hand 7 that lands when this reads 8 changes no stack or pot.
    ++handSerial;
    resultsShown = false;
    for (const auto& player : players) {
        clearPlayer(player.get(), false);
        // Nobody is in the new hand until he is dealt in; last hand's icon goes.
        player->actionStatus = PLAYER_FOLD;
        hideStatus(player.get());
    }
    clearPublicCard();
    clearChip();
    room->gameStatus = readInt(doc, KEY_GAME_STATUS);
    room->dealerPosition = readInt(doc, KEY_DEALER_POSITION);
    room->street = 0;
    // A boardTurning flag left over from the last hand would make onPlayerBetAction park the
    // viewer's first turn, and the old wait, carrying an old serial, would never bring its buttons
    // up.
    stopBoardWait();
    roomPlayerNotice("游戏开局中");
}

Vec2 GameNormalController::betSpotFor(const Vec2& seat) const {
    // Seats at the sides of the felt put their bets towards the middle beside them; seats above it put
    // them below and a little towards the middle (clear of the side seats' bets next to them), the seat
    // below it straight above: each clear of its seat, the seat's cards and the board.
    const Vec2 middle(512, kMiddleY);
    // The differences point from the seat to the middle. A side seat at (100, 300) has dx 412 and
    // dy 84, so its bet lies at (250, 330). An upper seat at (400, 650) has dx 112 and dy -266, so
    // its bet lies at about (442.6, 555).
    const float dx = middle.x - seat.x, dy = middle.y - seat.y;
    if (std::fabs(dx) > 200) return seat + Vec2(dx > 0 ? 150.0f : -150.0f, dy > 0 ? 30.0f : -25.0f);
    // At most 200 is left of dx here, and 200 * 0.38 is 76, so the limit of 75 touches only the
    // outermost of these seats.
    if (dy < 0) return seat + Vec2(std::max(-75.0f, std::min(75.0f, dx * 0.38f)), -95.0f);
    return seat + Vec2(0, 115.0f);
}

// A card node that has already gone is skipped, and the list is emptied in any case, so the next
// card created becomes entry 0 again. showWinSteps depends on that index.
void GameNormalController::clearPublicCard() {
    for (auto& card : room->publicCardNodes)
        if (engine::Node* n = card.get()) n->removeFromParent();
    room->publicCardNodes.clear();
}

// Takes bets and pots off the felt. The leaving list is walked too, because its entries hold bet
// nodes of their own that would otherwise stay on the table.
void GameNormalController::clearChip() {
    for (const auto* list : {&players, &leaving})
        for (const auto& player : *list) {
            if (engine::Node* bet = player->betNode.get()) bet->removeFromParent();
            // onPlayerBetAction builds a new chip spot when this is null; a pointer kept here
            // would stand for a spot already taken off the table.
            player->betNode = nullptr;
        }
    for (auto& pot : room->potNodes)
        if (engine::Node* n = pot.get()) n->removeFromParent();
    room->potNodes.clear();
    // The figures go with the nodes: onMatchResult passes over a pot whose amount is 0, so last
    // hand's amounts must not survive.
    std::fill(std::begin(room->pots), std::end(room->pots), 0);
}

// Stores the viewer's two cards, then flies a card back from the deck to each seat in play, twice
// round the table. The real cards are shown by the callback of the second round, not by the
// message itself.
void GameNormalController::onDealPrivateCard(const rapidjson::Value& doc) {
    // A viewer without a seat keeps his sit tab through the deal.
    onPlayerActionTab(Self()->position < 1 ? "sitTab" : "clearTab", -1);
    PlayerInfo* self = Self();
    // -1 stands for a card that isn't known. A message without cards leaves both at -1, so last
    // hand's cards can't reappear.
    self->holeCards[0] = self->holeCards[1] = -1;
    const rapidjson::Value& cards = readArray(doc, KEY_CARDS);
    if (cards.IsArray())
        for (rapidjson::SizeType i = 0; i < cards.Size() && i < 2; ++i) {
            self->holeCards[i] = element(cards, i);
            engine::log("onDealPrivateCard cardNumber== %d", self->holeCards[i]);
        }
    const Vec2 deck = nodePosition("dealCardNode");
    // The outer loop is the round, the inner one the player, so everybody gets a first card before
    // the second round is queued. The start is (i + 1) * 0.1 + k * 0.6 seconds: for the third
    // player's second card 0.3 + 0.6 = 0.9, and with flight and fade it is done at about 1.3.
    for (int k = 0; k < 2; ++k) {
        for (size_t i = 0; i < players.size(); ++i) {
            PlayerInfo* player = players[i].get();
            engine::Node* seat = player->seatNode.get();
            // A player without a seat number, without a seat node or with a seat that isn't fully
            // opaque gets no card and keeps the fold status set by onStartGame. The callback tests
            // the same conditions again when the card lands.
            if (player->position <= 0 || !seat || seat->getOpacity() != 255) continue;
            // This lifts the fold status from onStartGame, and it has to happen before the
            // animation ends: the callback takes PLAYER_FOLD to mean that the player is out and
            // shows him no cards.
            if (k == 0) player->actionStatus = PLAYER_WAITING;  // dealt in
            engine::Sprite* back = addTableSprite("card_back_2.png", deck, 4007);
            if (!back) continue;
            // The player may leave and the sprite may be removed while the card is in the air, so
            // the callback holds both weakly and asks for them again.
            engine::WeakPtr<PlayerInfo> weakPlayer(player);
            engine::WeakPtr<engine::Node> weakBack(back);
            const bool last = k == 1;
            const int hand = handSerial;
            back->runAction(engine::Sequence::create(
                engine::Hide::create(), engine::DelayTime::create(float(i + 1) * 0.1f + float(k) * 0.6f),
                engine::Show::create(),
                engine::Spawn::create(engine::RotateBy::create(0.2f, 360),
                                      engine::MoveTo::create(0.2f, chairPositions[size_t(player->chair)])),
                engine::FadeOut::create(0.2f), guarded([this, weakPlayer, weakBack, last, hand] {
                    if (engine::Node* b = weakBack.get()) b->removeFromParent();
                    PlayerInfo* p = weakPlayer.get();
                    // Only a player still in this hand gets his cards: not after a fold, a stand-up, a
                    // leave or the next hand.
                    const bool inHand = p && hand == handSerial && p->position > 0 &&
                                        p->actionStatus != PLAYER_FOLD && p->seatNode &&
                                        p->seatNode->getOpacity() == 255;
                    if (last && inHand && p->seatView) {
                        PlayerInfo* me = Self();
                        p->seatView->showHoleCardsAtRight(p->isSelf, {me->holeCards[0], me->holeCards[1]});
                    }
                    playSound("sound/fapai.mp3");
                })));
        }
    }
    room->dealerPosition = readInt(doc, KEY_DEALER_POSITION);
    createButtonSprite();
    self->chips = readInt(doc, KEY_PLAYER_CHIPS);
}

// Opens a street: bets go to the pots, the new cards are laid and begin to turn, and a timed wait
// ends in boardFaceUp. Hand class and own-turn buttons are held back until that wait is over.
void GameNormalController::onDealPublicCard(const rapidjson::Value& doc) {
    // The bets on the felt belong to the street that just ended, so they are collected before the
    // new street is recorded.
    onMergeChip(doc);
    room->street = readInt(doc, KEY_ROUND);
    engine::log("onDealPublicCard round==%d", room->street);
    int first = 0, count = 0;
    // Street 1 fills places 0 to 2, street 2 place 3 and street 3 place 4. With another street
    // number count stays 0, so no card is stored or laid.
    if (room->street == 1) {
        first = 0;
        count = 3;
    } else if (room->street == 2 || room->street == 3) {
        first = room->street + 1;
        count = 1;
    }
    const rapidjson::Value& cards = readArray(doc, KEY_CARDS);
    // The limit on count keeps surplus cards in the message from running into the places of a
    // later street.
    if (cards.IsArray())
        for (rapidjson::SizeType i = 0; i < cards.Size() && int(i) < count; ++i) {
            room->publicCards[first + int(i)] = element(cards, i);
            engine::log("onDealPublicCard cardNumber== %d", room->publicCards[first + int(i)]);
        }
    const Vec2 base = nodePosition("publicCard0");
    engine::Node* parent = tableNode.get();
    for (int s = first; s < first + count && parent; ++s) {
        // A negative number means there is no card for this place, and nothing is laid there.
        if (room->publicCards[s] < 0) continue;
        engine::Node* card = kel::KelDirector::getInstance()->addNode(parent, "layout/card.kel", nullptr);
        if (!card) continue;
        card->setTag(4008);
        // Places are 89 apart, so the fourth card (s = 3) lies 267 to the right of publicCard0.
        card->setPosition(Vec2(base.x + 89.0f * float(s), base.y));
        if (auto* view = dynamic_cast<CardSpriteController*>(card->getComponent("CardSpriteController"))) {
            view->onCreate(room->publicCards[s]);
            // Later places start to turn later: the first three cards at 2.2, 2.4 and 2.6 seconds,
            // the fifth at 3.0. The wait set further down is computed from the same formula, so
            // the two must change together.
            view->actionTurnOverCardAtY(0.2f * float(s + 1) + 2.0f);
        }
        room->publicCardNodes.push_back(card);
        playSound("sound/fapai1.mp3");
    }
    const int handClass = readInt(doc, KEY_CARDS_TYPE);
    const int i = getNumFromPlayerList(Self()->id);
    engine::log("onDealPublicCard selfCardsType==%d, num==%d", handClass, i);
    // The last card dealt lies face up once its turn is over (a wait, then two half-second halves):
    // the hand class and the viewer's buttons come then, not while the board is still hidden.
    int last = -1;
    for (int s = first; s < first + count; ++s)
        if (room->publicCards[s] >= 0) last = s;
    // A street dealt while the last one still turns takes over its wait (and its hand class, unless it
    // brings its own).
    if (handClass > 0) boardHandClass = handClass;
    engine::Node* owner = getOwner();
    // One wait at a time: were the older one to fire as well, it would clear boardTurning while
    // the newer cards are still face down.
    if (owner) owner->stopActionByTag(kBoardWaitTag);
    // With no card laid out, or no node to run a timer on, nothing would ever end the wait, so the
    // board counts as face up at once.
    if (last < 0 || !owner) {
        boardFaceUp(handSerial);
        return;
    }
    boardTurning = true;
    const int hand = handSerial;
    // The turn delay of the last card plus one second for the turn itself. After three cards last
    // is 2 and the wait is 3.6 seconds; after the fifth card last is 4 and it is 4.0 seconds.
    engine::Action* wait =
        engine::Sequence::create(engine::DelayTime::create(0.2f * float(last + 1) + 2.0f + 1.0f),
                                 guarded([this, hand] { boardFaceUp(hand); }));
    wait->setTag(kBoardWaitTag);
    owner->runAction(wait);
}

// Ends the wait begun in onDealPublicCard: shows the viewer's hand class and starts a turn that
// was parked meanwhile. The flag and the stored class are reset before the serial is compared, so
// a call for an old hand still leaves no class behind.
void GameNormalController::boardFaceUp(int hand) {
    boardTurning = false;
    const int handClass = boardHandClass;
    boardHandClass = 0;
    if (hand != handSerial) return;
    const int i = getNumFromPlayerList(Self()->id);
    if (i >= 0 && handClass > 0)
        if (PlayerSpriteController* view = players[size_t(i)]->seatView.get())
            view->setCardType(HandClass::name(handClass));
    // -1 means that no turn is parked; the modes stored here are 1, 2 and 4. The value is taken
    // out before the turn is started, so one parked turn starts once.
    if (pendingTurnMode >= 0) {
        const int mode = pendingTurnMode;
        pendingTurnMode = -1;
        engine::log("actionTab: the board is face up");
        startOwnTurn(mode);
    }
}

// Drops the wait together with what hung on it. Unlike boardFaceUp it doesn't start the parked
// turn or show the class, which suits the places that call it: a new hand, the results and the end
// of a hand.
void GameNormalController::stopBoardWait() {
    if (engine::Node* owner = getOwner()) owner->stopActionByTag(kBoardWaitTag);
    boardTurning = false;
    pendingTurnMode = -1;
    boardHandClass = 0;
}

// Buttons and turn sound come together here, whether the turn starts straight from the bet message
// or later from boardFaceUp.
void GameNormalController::startOwnTurn(int mode) {
    onPlayerActionTab("actionTab", mode);
    playSound("sound/on_turn.mp3");
}

// Lays a whole board from one message, without the turn-over and without the wait: boardTurning
// stays as it is, so these cards hold back no buttons.
void GameNormalController::createPublicCard(const rapidjson::Value& doc) {
    const rapidjson::Value& cards = readArray(doc, KEY_PUBLIC_CARDS);
    if (!cards.IsArray()) return;
    // Cut to the size of the fixed publicCards array; further cards in the message are ignored.
    const int count = std::min<int>(int(cards.Size()), RoomState::kMaxPublicCards);
    for (int i = 0; i < count; ++i) {
        room->publicCards[i] = element(cards, rapidjson::SizeType(i));
        engine::log("onDealPublicCard cardNumber== %d", room->publicCards[i]);
    }
    const Vec2 base = nodePosition("publicCard0");
    engine::Node* parent = tableNode.get();
    for (int i = 0; i < count && parent; ++i) {
        if (room->publicCards[i] < 0) continue;
        engine::log("onDealPublicCard cardNumber1== %d", room->publicCards[i]);
        engine::Node* card = kel::KelDirector::getInstance()->addNode(parent, "layout/card.kel", nullptr);
        if (!card) continue;
        card->setTag(4008);
        card->setPosition(Vec2(base.x + 89.0f * float(i), base.y));
        if (auto* view = dynamic_cast<CardSpriteController*>(card->getComponent("CardSpriteController")))
            view->onCreate(room->publicCards[i]);
        room->publicCardNodes.push_back(card);
    }
}

// Serves two messages: MSG_BETTING says that a player is to act, MSG_BETED that he has acted. It
// updates the figures first, then the viewer's tab, then stops the old countdown, and last plays
// what fits the player's new status at his seat.
void GameNormalController::onPlayerBetAction(const rapidjson::Value& doc) {
    const int t = readInt(doc, KEY_TYPE);
    const int pid = readInt(doc, KEY_PLAYER_ID);
    const int level = readInt(doc, KEY_ROUND_BET_CHPS);
    const int pbet = readInt(doc, KEY_ROUND_PLAYER_CHIPS);
    const int betType = readInt(doc, KEY_BET_TYPE);
    const int chips = readInt(doc, KEY_PLAYER_CHIPS);
    // The offers belong to one turn. They are cleared for either message and filled for
    // MSG_BETTING alone, so a player who has acted leaves no old raises behind.
    room->betValues.clear();
    const rapidjson::Value& offers = readArray(doc, KEY_BET_VALUS);
    if (t == MSG_BETTING && offers.IsArray())
        for (const auto& m : offers.GetArray())
            room->betValues.push_back(m.IsInt() ? m.GetInt() : 0);
    room->callLevel = level;
    const int index = getNumFromPlayerList(pid);
    if (index < 0 || pid < 0) return;
    // The bet must be booked before the next test, because this player may be the viewer and the
    // amount left to call is the level minus his own bet.
    if (t == MSG_BETED) players[size_t(index)]->roundBet = pbet;
    // "Call the current bet" holds for the amount it was ticked at.
    if (room->autoAction[1] && room->callLevel - Self()->roundBet != autoCallCurAmount) onAutoAction(1);
    // The counted pointer keeps the player alive to the end of the method, even if something
    // called on the way takes him out of the list.
    engine::RefPtr<PlayerInfo> player = players[size_t(index)];
    const bool silent = isSilentBet(betType);
    if (t == MSG_BETED) {
        player->actionStatus = chipsActionForBet(betType);
        if (!silent && player->seatView) player->seatView->setStatue(player->actionStatus);
    } else if (t == MSG_BETTING) {
        player->actionStatus = PLAYER_THINKING;
        if (!silent && player->seatView) player->seatView->setStatue(PLAYER_THINKING);
    }
    player->roundBet = pbet;
    player->chips = chips;

    PlayerInfo* self = Self();
    engine::log("Self == %d", self->id);
    if (player->id == self->id && player->actionStatus == PLAYER_THINKING) {
        engine::log("actionBtnTab");
        self->roundBet = pbet;
        int mode = 1;
        // The stack can do no more than cover the level. With 300 chips, 100 already bet and a
        // level of 400 the sum is just 400, so the viewer gets the all-in button instead of call.
        if (chips + pbet <= level) {
            mode = 4;
            engine::log("actionBtnTab allin");
        }
        const rapidjson::Value& canPass = readArray(doc, KEY_CAN_PASS);
        // Tested last so that it wins over the other two: when passing is free, neither a call nor
        // an all-in is asked for.
        if (canPass.IsBool() && canPass.GetBool()) {
            mode = 2;
            engine::log("actionBtnTab check");
        }
        // An automatic answer goes at once; the buttons wait for a board that is still turning over.
        const bool automatic = room->autoAction[0] || room->autoAction[1] || room->autoAction[2];
        // The mode is kept for boardFaceUp, which starts the turn when the last card lies open.
        // The ring below starts all the same, so the time already runs while the buttons wait.
        if (boardTurning && !automatic) {
            pendingTurnMode = mode;
            engine::log("actionTab waits for the board");
        } else {
            pendingTurnMode = -1;
            startOwnTurn(mode);
        }
    } else {
        // Any action that isn't the start of the viewer's own turn makes a parked turn out of
        // date; left in place, it would bring up the buttons when the board opens.
        pendingTurnMode = -1;
        engine::log("waitBtnTab");
        onPlayerActionTab("waitTab", player->actionStatus);
    }
    const rapidjson::Value& pots = readArray(doc, KEY_POT_CHIPS);
    // Just the figures change here. The labels on the felt follow when the bets are collected and
    // the leading chip lands in onMergeChip.
    if (t == MSG_BETED && pots.IsArray())
        for (rapidjson::SizeType i = 0; i < pots.Size() && i < RoomState::kMaxPots; ++i) {
            room->pots[i] = element(pots, i);
            engine::log("potNum== %d", room->pots[i]);
        }
    // A new message means the turn shown so far is over, whoever had it, so every ring is stopped
    // and hidden before a new one may be made below.
    for (const auto& p : players)
        if (engine::ProgressTimer* ring = p->thinkingTimer.get()) {
            ring->stopAllActions();
            ring->setVisible(false);
        }

    engine::Node* seat = player->seatNode.get();
    // Without a seat there is nowhere to animate from; the figures above are already stored, and
    // the voice at the end is skipped as well.
    if (!seat) return;
    const Vec2 seatAt = seat->getPosition();
    engine::WeakPtr<PlayerInfo> weakPlayer(player.get());
    switch (player->actionStatus) {
        case PLAYER_CALL:
        case PLAYER_RAISE:
        case PLAYER_ALLIN:
        case PLAYER_CALL2:
        case PLAYER_SILENT_BET: {
            // The spot is made at the first bet and used again afterwards, since onMergeChip hides
            // it rather than removing it.
            if (!player->betNode) {
                if (engine::Node* chip = loadChip(betSpotFor(seatAt))) {
                    chip->setTag(1001);
                    chip->setTag(4009);
                    player->betNode = chip;
                }
            }
            engine::Node* bet = player->betNode.get();
            if (!bet) break;
            // Visibility also serves as the mark of an uncollected bet: onMergeChip gathers from
            // visible spots alone.
            bet->setVisible(true);
            // This second chip is just the one in flight from the seat. It goes when it lands, and
            // the spot shows its new amount at that moment, not before.
            engine::Sprite* chip = addTableSprite("icon_chip01.png", seatAt, 4009);
            if (!chip) break;
            engine::WeakPtr<engine::Node> weakChip(chip);
            const int hand = handSerial;
            chip->runAction(engine::Sequence::create(engine::MoveTo::create(0.2f, bet->getPosition()),
                                                     engine::FadeOut::create(0.2f),
                                                     guarded([this, weakPlayer, weakChip, pbet, chips, hand] {
                                                         if (engine::Node* c = weakChip.get())
                                                             c->removeFromParent();
                                                         playSound("sound/chip.mp3");
                                                         PlayerInfo* p = weakPlayer.get();
                                                         // A chip of an earlier hand, or one overtaken by a
                                                         // newer figure, shows nothing.
                                                         if (!p || hand != handSerial || p->chips != chips)
                                                             return;
                                                         p->roundBet = pbet;
                                                         if (engine::Node* spot = p->betNode.get())
                                                             setChipAmount(spot, p->roundBet);
                                                         if (p->seatView)
                                                             p->seatView->setRemainChipLabel(chips);
                                                     })));
            break;
        }
        case PLAYER_FOLD: {
            clearPlayer(player.get(), false);
            if (player->seatView) player->seatView->setOpacityDark(true);
            // The thrown card is a loose sprite that removes itself after 1.2 seconds, so nothing
            // needs to keep track of it.
            if (engine::Sprite* back = addTableSprite("card_back_2.png", seatAt, 4004))
                back->runAction(engine::Sequence::create(
                    engine::Spawn::create(engine::MoveTo::create(1.2f, nodePosition("dealCardNode")),
                                          engine::FadeOut::create(1.2f)),
                    engine::RemoveSelf::create()));
            break;
        }
        case PLAYER_THINKING: {
            engine::Sprite* face = engine::Sprite::createWithSpriteFrameName("block_player_think1.png");
            if (!face) break;
            // One ring per seat at a time: the previous turn's ring goes.
            if (engine::ProgressTimer* old = player->thinkingTimer.get()) old->removeFromParent();
            engine::ProgressTimer* ring = engine::ProgressTimer::create(face);
            ring->setType(engine::ProgressTimer::Type::RADIAL);
            // The place comes from the seat layout. Where the layout can't be reached, the ring
            // sits at the seat's own origin.
            engine::Node* spot = player->seatView && player->seatView->m_reader
                                     ? kSeatNodes.node(player->seatView->m_reader, "thinking")
                                     : nullptr;
            ring->setPosition(spot ? spot->getPosition() : Vec2());
            seat->addChild(ring);
            const float turn = float(room->turnTime);
            // Full when the turn starts and running down to nothing: what is left of the ring is what is
            // left of the time.
            ring->setPercentage(100);
            ring->runAction(engine::Sequence::create(engine::ProgressFromTo::create(turn, 100, 0),
                                                     engine::ProgressTo::create(0, 0)));
            player->thinkingTimer = ring;
            // The halves come from an integer division: a turn of 15 seconds warns the viewer
            // after 7 and again after 14. Both warnings run on the ring and end with it when he
            // acts earlier.
            if (player->isSelf) {
                const float half = float(room->turnTime / 2);
                ring->runAction(engine::Sequence::create(
                    engine::DelayTime::create(half), guarded([this] { turnWarning(); }),
                    engine::DelayTime::create(half), guarded([this] { turnWarning(); })));
            }
            showTurnTime(ring, room->turnTime, player->isSelf);
            break;
        }
        default:
            break;
    }
    // This relies on the order of the status values: those up to PLAYER_ALLIN are spoken, later
    // ones such as those for silent bets are not meant to reach statusVoiceWord.
    if (!silent && player->actionStatus <= PLAYER_ALLIN)
        playSound(engine::stringFormat("sound/%s_%s.mp3", statusVoiceWord(player->actionStatus),
                                       player->gender != 0 ? "girl" : "boy"));
}

namespace {
const engine::Color3B kTurnRing(118, 255, 3);
const engine::Color3B kTurnRingLate(255, 61, 0);
const engine::Color3B kTurnSeconds(255, 255, 255);
const engine::Color3B kTurnSecondsLate(255, 82, 82);
// Shared by the ring and the number in the seat, so that both turn red at the same moment.
constexpr int kLateSeconds = 10;
}  // namespace

// The ring is green while the turn runs and red, blinking, in its last ten seconds; on the viewer's own
// turn the seconds left count down in the middle of his seat, red and pulsing in the last ten. Every
// action runs on the ring, so the ring's end (the next action, its removal) ends them all.
void GameNormalController::showTurnTime(engine::ProgressTimer* ring, int seconds, bool own) {
    // The callback is stored in an action on the ring itself. A counted pointer would make the
    // ring keep itself alive, hence the weak one.
    engine::WeakPtr<engine::ProgressTimer> weakRing(ring);
    auto late = [weakRing] {
        engine::ProgressTimer* r = weakRing.get();
        if (!r) return;
        r->setColor(kTurnRingLate);
        // One blink takes half a second and repeats without end; it ceases when the ring's actions
        // are stopped or the ring is removed.
        r->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::FadeTo::create(0.25f, 120), engine::FadeTo::create(0.25f, 255))));
    };
    ring->setColor(kTurnRing);
    ring->setCascadeOpacityEnabled(true);
    // A turn of 30 seconds turns red after 20. One of ten seconds or less has no green part, and a
    // delay would be zero or negative, so it starts red.
    if (seconds > kLateSeconds)
        ring->runAction(engine::Sequence::create(engine::DelayTime::create(float(seconds - kLateSeconds)),
                                                 engine::CallFunc::create(late)));
    else
        late();
    // Other players' seats get the coloured ring without a number.
    if (!own) return;
    engine::Sprite* badge = engine::Sprite::createWithSpriteFrameName("turn_seconds_bg.png");
    engine::Label* count =
        engine::Label::createWithSystemFont(std::to_string(std::max(0, seconds)), "Arial", 36);
    if (!badge || !count) return;
    const engine::Size ringSize = ring->getContentSize();
    badge->setName("turnSecondsBadge");
    badge->setPosition(engine::Vec2(ringSize.width / 2, ringSize.height / 2 + 4));
    badge->setCascadeOpacityEnabled(true);
    ring->addChild(badge, 1);
    count->setName("turnSeconds");
    const engine::Size badgeSize = badge->getContentSize();
    count->setPosition(engine::Vec2(badgeSize.width / 2, badgeSize.height / 2));
    count->setColor(seconds > kLateSeconds ? kTurnSeconds : kTurnSecondsLate);
    badge->addChild(count);
    // The count must outlive this method and carry over from one repeat to the next, so it lives
    // on the heap and is shared with the callback.
    auto left = std::make_shared<int>(std::max(0, seconds));
    engine::WeakPtr<engine::Label> weakCount(count);
    engine::WeakPtr<engine::Sprite> weakBadge(badge);
    // One step a second, as many steps as there are seconds. From 12 the label goes to 11, then to
    // 10, where it turns red after two seconds just as the ring does, and after twelve steps it
    // reads 0.
    ring->runAction(engine::Repeat::create(
        engine::Sequence::create(
            engine::DelayTime::create(1.0f), engine::CallFunc::create([left, weakCount, weakBadge] {
                *left = std::max(0, *left - 1);
                engine::Label* c = weakCount.get();
                if (!c) return;
                c->setString(std::to_string(*left));
                if (*left > kLateSeconds) return;
                c->setColor(kTurnSecondsLate);
                // The pulse takes 0.35 seconds, so it is over before the next second begins
                // another.
                if (engine::Sprite* b = weakBadge.get())
                    b->runAction(engine::Sequence::create(engine::ScaleTo::create(0.1f, 1.3f),
                                                          engine::ScaleTo::create(0.25f, 1.0f)));
            })),
        unsigned(std::max(0, seconds))));
}

void GameNormalController::turnWarning() {
    playSound("sound/half_time.mp3");
    // Vibration counts as switched on until the setting has been stored as off.
    if (engine::UserDefault::getInstance()->getBoolForKey("enable_vibrate", true))
        engine::Device::vibrate(0.5f);
}

// Either answers the turn for the viewer from a ticked box and returns false, or sets up the
// buttons and the raise list for the mode and returns true. Modes are 1 for call, 2 for check and
// 4 for all-in.
bool GameNormalController::prepareActionTab(int mode) {
    engine::log("actionTab action==%d", mode);
    // Box 1 can be trusted to fit the amount by now: onPlayerBetAction has already cleared it if
    // the sum to call had changed. Both boxes therefore send the same call.
    if (room->autoAction[0] || room->autoAction[1]) {
        send(TableMessages::bet(0, BET_CALL));
        // The boxes are cleared after the answer, so one tick serves one turn.
        onAutoAction(-1);
        return false;
    }
    if (room->autoAction[2]) {
        // Check or fold: a free check is taken.
        send(TableMessages::bet(0, mode == 2 ? BET_CHECK : BET_FOLD));
        onAutoAction(-1);
        return false;
    }
    auto widget = [this](const char* name) { return kTableNodes.widget(m_reader, name); };
    // Everything is put back to the same starting point first, because the buttons still stand as
    // the previous turn left them; the mode then adds its own.
    setVisible("fold", true);
    setVisible("raise", true);
    if (auto* raise = widget("raise")) raise->setEnabled(true);
    setVisible("call", false);
    setVisible("check", false);
    setVisible("allin", false);
    if (mode == 1) {
        setVisible("call", true);
        engine::log("callCount==%s", std::to_string(room->callLevel).c_str());
        // The button shows what is still to be paid, not the level: at a level of 400 with 100
        // already bet it reads 300.
        if (auto* count = dynamic_cast<engine::Label*>(findNamed(node("call"), "callCount")))
            count->setString(std::to_string(room->callLevel - Self()->roundBet));
    } else if (mode == 2) {
        setVisible("check", true);
    } else if (mode == 4) {
        setVisible("allin", true);
        // In this mode the stack doesn't go beyond the level, so there is nothing left to raise
        // with.
        if (auto* raise = widget("raise")) raise->setEnabled(false);
    }
    if (engine::Node* actionTab = node("actionTab")) actionTab->setPositionY(0);
    setVisible("raiseTab", false);
    fillRaiseList();
    return true;
}

// Turns the server's offers into the list of raise buttons. With 500 chips, 150 to call and offers
// of 150, 300, 600 and 1200, the first is dropped, 300 stays, 600 becomes the whole stack of 500
// and ends the loop; the list then shows all-in above 300.
void GameNormalController::fillRaiseList() {
    engine::ui::ListView* list = room->raiseList.get();
    if (!list) return;
    const int myChips = Self()->chips;
    const int myBet = Self()->roundBet;
    // The offers to show in order: the amount and whether it is the whole stack (the last one then).
    std::vector<std::pair<int, bool>> offers;
    for (int offer : room->betValues) {
        // An offer that is no more than the amount to call would not be a raise.
        if (offer <= room->callLevel - myBet) continue;
        const bool allIn = offer >= myChips;
        offers.emplace_back(allIn ? myChips : offer, allIn);
        // The offers are taken to come in rising order, so after the first one that uses up the
        // stack the rest could only repeat the same all-in.
        if (allIn) break;
    }
    // Shown from the top down: the largest (the whole stack when it is offered) at the top, the smallest
    // raise next to the raise button.
    std::reverse(offers.begin(), offers.end());
    // The same offers as the items on show keep those items (and the list its scroll, as a rebuild does):
    // reading four raise items was a third of the viewer's turn message, and the offers seldom change
    // from one turn to the next.
    if (offers == raiseOffers && list->getItems().size() == raiseItems.size() &&
        std::equal(raiseItems.begin(), raiseItems.end(), list->getItems().begin(),
                   [](const engine::WeakPtr<engine::Node>& kept, engine::Node* shown) {
                       return kept.get() == shown;
                   }))
        return;
    list->removeAllItems();
    raiseOffers.clear();
    raiseItems.clear();
    float height = 0;
    // The click listeners live as long as their list items, so they hold the controller weakly and
    // do nothing once it has gone or is leaving.
    engine::WeakPtr<GameNormalController> weak(this);
    for (const auto& [m, allIn] : offers) {
        engine::RefPtr<kel::KelReader> reader(kel::KelReader::create());
        auto* item = dynamic_cast<engine::Node*>(reader->read(list, "layout/raise_item.kel"));
        // raiseOffers and raiseItems grow with the items really built. After a failure here they
        // are shorter than the full set of offers, so the next turn doesn't take the list for
        // complete and builds it again.
        if (!item) break;
        // The whole stack shows its mark in place of a number; the amount is still sent with the
        // click.
        if (engine::Sprite* mark = kRaiseItemNodes.sprite(reader.get(), "allin")) mark->setVisible(allIn);
        if (engine::Label* count = kRaiseItemNodes.label(reader.get(), "count")) {
            count->setVisible(!allIn);
            count->setString(std::to_string(m));
        }
        // Plain copies, because a lambda could not capture the names of a structured binding
        // before C++20.
        const int amount = m;
        const bool all = allIn;
        if (auto* btn = kRaiseItemNodes.widget(reader.get(), "btn"))
            btn->addClickEventListener([weak, amount, all](engine::Ref*) {
                auto* self = weak.get();
                if (!self || self->exiting) return;
                engine::log("raise");
                self->send(TableMessages::bet(amount, all ? BET_ALLIN : BET_RAISE));
                // The buttons go as soon as the raise is sent, without waiting for the server's
                // reply.
                self->onPlayerActionTab("clearTab", -1);
            });
        list->pushBackCustomItem(item);
        raiseOffers.emplace_back(m, allIn);
        raiseItems.emplace_back(item);
        height += float(int(item->getContentSize().height));
    }
    // The column is as tall as its items: every offer shows, the whole stack included, and nothing
    // scrolls out of sight. Its background follows.
    const float width = float(int(list->getContentSize().width));
    list->setContentSize(engine::Size(width, height));
    list->setInnerContainerSize(engine::Size(width, height));
    if (engine::Sprite* bg = sprite("raiseTabBg")) {
        const engine::Size frame = bg->getContentSize();
        // The frame is divided by below, so an empty one leaves the scale alone. A list 160 wide
        // on a frame of 88 gives (160 + 16) / 88 = 2; the extra 16 and 8 leave a margin around the
        // items.
        if (frame.width > 0 && frame.height > 0) {
            bg->setScaleX((width + 16) / frame.width);
            bg->setScaleY((height + 8) / frame.height);
        }
        // With no offer left the height is 0, and the background would show as a thin empty strip.
        bg->setVisible(height > 0);
    }
}

// At most one of the three boxes is ticked at a time. The given box is toggled and the others are
// cleared; an index outside 0 to 2, such as the -1 used in this code, clears them all.
void GameNormalController::onAutoAction(int index) {
    for (int i = 0; i < 3; ++i) {
        if (i == index) continue;
        room->autoAction[i] = false;
        if (engine::Sprite* box = sprite(engine::stringFormat("check%d", i).c_str()))
            box->setSpriteFrame("icon_checkbox1.png");
    }
    if (index >= 0 && index < 3) {
        room->autoAction[index] = !room->autoAction[index];
        if (engine::Sprite* box = sprite(engine::stringFormat("check%d", index).c_str()))
            box->setSpriteFrame(room->autoAction[index] ? "icon_checkbox2.png" : "icon_checkbox1.png");
        // Remembers the sum the tick was meant for. onPlayerBetAction compares it with the sum to
        // call after each bet and unticks the box when they differ.
        if (index == 1 && room->autoAction[1]) autoCallCurAmount = room->callLevel - Self()->roundBet;
    }
}

// Makes or moves one node per pot that isn't empty. A pot already on the table keeps its old label
// here; the new amount is written when the collected chips land in onMergeChip.
void GameNormalController::createPotChip(const rapidjson::Value& doc, bool visible) {
    engine::log("createPotChip");
    const Vec2 ref = nodePosition("potChip1");
    const rapidjson::Value& pots = readArray(doc, KEY_POT_CHIPS);
    if (!pots.IsArray() || pots.Empty()) return;
    const int n = std::min<int>(int(pots.Size()), RoomState::kMaxPots);
    // Half the distance between the first and the last pot, so the row is centred on potChip1: 0
    // for one pot, 90 for two, 180 for three. Two pots thus stand 90 to the left and 90 to the
    // right.
    const int offset = ((180 * n - 60) / 2) - 60;
    for (int i = 0; i < n; ++i) {
        const int amount = element(pots, rapidjson::SizeType(i));
        engine::log("potNum== %d", amount);
        if (amount <= 0) continue;
        room->pots[i] = amount;
        // Pot nodes are kept by pot index, so a pot after an empty one still gets its own place.
        if (room->potNodes.size() <= size_t(i)) room->potNodes.resize(size_t(i) + 1);
        engine::Node* pot = room->potNodes[size_t(i)].get();
        if (!pot) {
            pot = loadChip(Vec2());
            if (!pot) continue;
            room->potNodes[size_t(i)] = pot;
            setChipAmount(pot, amount);  // a new pot shows its amount, never "0"
        }
        pot->setVisible(visible);
        // Pots already shown are placed again too, since each further pot shifts the whole row to
        // the left.
        pot->setPosition(Vec2(ref.x - float(offset) + 180.0f * float(i), ref.y));
    }
}

// Sweeps the bets of the street to the deck and brings the pots up to date. It runs before each
// new street and again before the results, and finds nothing to do when no bet is on show.
void GameNormalController::onMergeChip(const rapidjson::Value& doc) {
    bool first = true;
    const Vec2 deck = nodePosition("dealCardNode");
    for (size_t i = 0; i < players.size(); ++i) {
        PlayerInfo* player = players[i].get();
        engine::Node* bet = player->betNode.get();
        // A hidden spot has been collected already, so a second call can't sweep the same bet
        // twice.
        if (!bet || !bet->isVisible()) continue;
        bet->setVisible(false);
        setChipAmount(bet, 0);
        engine::Sprite* chip = addTableSprite("icon_chip01.png", bet->getPosition(), 4004);
        // The first player with a bet leads: the pots are laid out once, on his account, and the
        // landing of his chip alone writes the new amounts, however many bets are swept.
        const bool leader = first;
        if (first) createPotChip(doc, true);
        first = false;
        // The next street counts its bets from zero, and the amount to call is worked out from
        // this figure.
        player->roundBet = 0;
        if (!chip) continue;
        engine::WeakPtr<engine::Node> weakChip(chip);
        const int hand = handSerial;
        chip->runAction(engine::Sequence::create(
            engine::Spawn::create(engine::MoveTo::create(1.2f, deck), engine::FadeOut::create(1.2f)),
            engine::DelayTime::create(float(i) * 0.1f), guarded([this, weakChip, leader, hand] {
                if (engine::Node* c = weakChip.get()) c->removeFromParent();
                playSound("sound/hechip.mp3");
                if (!leader || hand != handSerial) return;
                // Node and amount share the index of the pot, which is why createPotChip leaves an
                // empty entry for a pot without chips.
                for (size_t p = 0; p < room->potNodes.size(); ++p)
                    if (engine::Node* pot = room->potNodes[p].get()) {
                        pot->setVisible(true);
                        setChipAmount(pot, room->pots[p]);
                    }
            })));
    }
}

// Books the final stacks at once in resultChips but shows them step by step: hands are laid open
// now, and each pot's chips then fly to their winner and raise his label on landing. If the hand
// ends first, settleResults makes up the difference.
void GameNormalController::onMatchResult(const rapidjson::Value& doc) {
    onMergeChip(doc);
    resultsShown = true;
    stopBoardWait();
    // The boxes cannot act any more in this hand.
    onAutoAction(-1);
    setVisible("waitTab", false);
    const rapidjson::Value& results = readArray(doc, KEY_RESULTS);
    if (!results.IsArray()) return;
    const Vec2 potAt = nodePosition("potChip1");
    const int hand = handSerial;
    // A winner's label starts from his stack before the pots and counts up as each pot's chips land.
    std::vector<std::pair<PlayerInfo*, int>> won;
    // The reference points into the vector, and a later call may add an entry and move them all,
    // so it is used at once and never kept.
    auto wonBy = [&won](PlayerInfo* p) -> int& {
        for (auto& w : won)
            if (w.first == p) return w.second;
        won.emplace_back(p, 0);
        return won.back().second;
    };
    // The outer index is the number of the pot and must match potNodes and room->pots; the inner
    // list holds the players with an entry for that pot.
    for (rapidjson::SizeType p = 0; p < results.Size(); ++p) {
        const rapidjson::Value& entries = results[p];
        if (!entries.IsArray()) continue;
        engine::log("pot size=%d num = %d", int(entries.Size()), int(p));
        for (const auto& e : entries.GetArray()) {
            const int win = JsonUtil::getInt(e, tableKey(KEY_WIN_CHIPS), 0);
            const int pid = JsonUtil::getInt(e, tableKey(KEY_PLAYER_ID));
            PlayerInfo* player = findPlayer(pid);
            if (!player || pid <= 0) continue;
            if (player->actionStatus == PLAYER_FOLD) continue;
            if (room->potNodes.empty()) break;
            // The bounds are tested before the amount is read, since the message may list more
            // pots than the table holds.
            if (p >= room->potNodes.size() || p >= RoomState::kMaxPots || room->pots[p] <= 0) continue;
            const int after = JsonUtil::getInt(e, tableKey(KEY_PLAYER_CHIPS), 0);
            // The final stack from the server is kept aside until settleResults. A negative figure
            // counts as not given and leaves the earlier one.
            if (after >= 0) player->resultChips = after;
            // A player who wins nothing has no chips to wait for, so his label is final at once.
            // One who has already won an earlier pot is left out: his stack must still count up.
            if (after >= 0 && win < 1 && wonBy(player) == 0) {
                player->chips = after;
                if (player->seatView) player->seatView->setRemainChipLabel(after);
            }
            // -1 means not shown; a hand with one card given leaves the other at -1.
            int c0 = -1, c1 = -1;
            const rapidjson::Value& hole = JsonUtil::getValue(e, tableKey(KEY_PRIVATE_CARDS));
            if (hole.IsArray()) {
                c0 = hole.Size() > 0 ? element(hole, 0) : -1;
                c1 = hole.Size() > 1 ? element(hole, 1) : -1;
                if (player->seatView) player->seatView->showHoleCardAtCenter(player->isSelf, {c0, c1});
            }
            const int handClass = JsonUtil::getInt(e, tableKey(KEY_CARDS_TYPE), 0);
            if (handClass > 0 && player->seatView) player->seatView->setOverCardType(handClass);
            if (win <= 0) continue;
            wonBy(player) += win;
            std::vector<int> winning;
            const rapidjson::Value& best = JsonUtil::getValue(e, tableKey(KEY_CARDS));
            if (best.IsArray())
                for (const auto& c : best.GetArray())
                    if (c.IsInt() && c.GetInt() >= 0) {
                        winning.push_back(c.GetInt());
                        engine::log("onMatchResult win cards num == %d", c.GetInt());
                    }
            engine::Sprite* chip = addTableSprite("icon_chip01.png", potAt, 4004);
            engine::Node* seat = player->seatNode.get();
            // The chip waits hidden at the pots. Pot 0 starts after 2 seconds and lands at 3.0,
            // pot 1 lands at 3.5, so the pots are paid out one after another.
            if (chip && seat) {
                chip->setVisible(false);
                engine::WeakPtr<PlayerInfo> weakPlayer(player);
                engine::WeakPtr<engine::Node> weakChip(chip);
                const int pot = int(p);
                chip->runAction(engine::Sequence::create(
                    engine::DelayTime::create(float(p) * 0.5f + 2.0f), engine::Show::create(),
                    engine::Spawn::create(engine::MoveTo::create(1.0f, seat->getPosition()),
                                          engine::FadeOut::create(1.0f)),
                    guarded([this, weakPlayer, weakChip, pot, win, after, winning, c0, c1, hand] {
                        if (engine::Node* c = weakChip.get()) c->removeFromParent();
                        // The next hand has begun: this hand's chips have nowhere to land.
                        if (hand != handSerial) return;
                        showWinSteps(weakPlayer, pot, win, after, winning, c0, c1);
                    })));
            }
            engine::log("onMatchResult playerId==%d win", pid);
        }
    }
    // Done after all pots are read, because the starting figure needs the full winnings. With a
    // final stack of 1500 and pots of 300 and 200 the label starts at 1000, then goes to 1300 and
    // 1500.
    for (const auto& [player, total] : won) {
        if (total <= 0 || player->resultChips < 0) continue;
        player->chips = player->resultChips - total;
        if (player->seatView) player->seatView->setRemainChipLabel(player->chips);
    }
}

// Runs when the chips of one pot reach their winner: the pot vanishes, the stack grows by the win,
// and the cards that aren't part of the winning hand are marked.
void GameNormalController::showWinSteps(engine::WeakPtr<PlayerInfo> weakPlayer, int pot, int won, int after,
                                        std::vector<int> winning, int c0, int c1) {
    engine::log("onMatchResulit m == %d", pot);
    if (size_t(pot) < room->potNodes.size())
        if (engine::Node* n = room->potNodes[size_t(pot)].get()) n->setVisible(false);
    PlayerInfo* player = weakPlayer.get();
    if (!player) return;
    // Counting up: this pot's chips join the stack; the last pot brings it to the final figure.
    player->chips = std::min(after, player->chips + won);
    if (PlayerSpriteController* view = player->seatView.get()) {
        view->setAddChipLabel(won);
        view->setRemainChipLabel(player->chips);
        if (pot == 0) view->setPlayerWin();
    }
    // Without the list of winning cards no card could be found in it, and the whole board would be
    // marked as losing.
    if (winning.empty()) return;
    auto inWinning = [&winning](int card) {
        return std::find(winning.begin(), winning.end(), card) != winning.end();
    };
    // Node k and number k are taken to be the same card, so the nodes have to be added in the
    // order of the board.
    for (size_t k = 0; k < room->publicCardNodes.size() && k < size_t(RoomState::kMaxPublicCards); ++k) {
        engine::Node* card = room->publicCardNodes[k].get();
        if (!card || inWinning(room->publicCards[k])) continue;
        engine::log("public cards num == %d", room->publicCards[k]);
        engine::log("k1 == %d,holeCardNumleave == %d", int(k), room->publicCards[k]);
        if (auto* face = dynamic_cast<engine::Sprite*>(findNamed(card, "font")))
            face->setSpriteFrame("card_bg_2.png");
    }
    const int hole[2] = {c0, c1};
    for (int k2 = 0; k2 < 2; ++k2) {
        if (inWinning(hole[k2])) continue;
        engine::log("public hole num == %d", hole[k2]);
        engine::log("k2 == %d,holeCardNumleave == %d", k2, hole[k2]);
        if (PlayerSpriteController* view = player->seatView.get()) view->setHolecardDark(true, 10 + k2);
    }
}

// Puts final stacks in place without waiting for the chips. resultChips goes back to -1, meaning
// nothing is due, so a second call changes nothing and a later hand doesn't book an old result.
void GameNormalController::settleResults() {
    for (const auto& player : players) {
        if (player->resultChips < 0) continue;
        player->chips = player->resultChips;
        player->resultChips = -1;
        if (player->seatView) player->seatView->setRemainChipLabel(player->chips);
    }
}

void GameNormalController::hideStatus(PlayerInfo* player) {
    kel::KelReader* reader = player->seatView ? player->seatView->m_reader : nullptr;
    if (engine::Node* status = kSeatNodes.node(reader, "status")) status->setVisible(false);
}

// Puts the table back to its state between hands. Stacks are settled first, while the results are
// still known; only then are the cards, bets and pots cleared away.
void GameNormalController::onEndGame() {
    // Whatever of the results did not land yet is shown as it stands.
    settleResults();
    stopBoardWait();
    gameInProgress = false;
    // Raised here as well as at the start, so chips still flying between two hands are out of date
    // too. Callbacks compare for equality alone, so the steps in between don't matter.
    ++handSerial;
    resultsShown = false;
    onAutoAction(-1);
    for (const auto& player : players) {
        clearPlayer(player.get(), false);
        stopThinking(player.get());
        player->actionStatus = PLAYER_FOLD;
        hideStatus(player.get());
    }
    clearPublicCard();
    clearChip();
    if (engine::Sprite* button = room->dealerButton.get()) button->setVisible(false);
    roomPlayerNotice("游戏结束");
}

// Takes the new stack from the server as it is, without adding to the old one. A pending hand
// result is dropped, or the next settleResults would overwrite the top-up with the older figure.
void GameNormalController::onAutoAddOn(const rapidjson::Value& doc) {
    const int pid = readInt(doc, KEY_PLAYER_ID);
    const int chips = readInt(doc, KEY_PLAYER_CHIPS);
    PlayerInfo* player = findPlayer(pid);
    if (!player || pid <= 0) return;
    player->chips = chips;
    player->resultChips = -1;  // the top-up is newer than the hand's result
    if (player->id == Self()->id) Self()->chips = chips;
    if (player->position > 0 && player->seatView) player->seatView->setRemainChipLabel(chips);
    roomPlayerNotice(engine::stringFormat("玩家［%s］自动购买%d筹码", player->nickname.c_str(), chips));
}

// Sends a chip from the player's seat to the girl and a kiss back. For a seated player the new
// stack is stored when the chip lands, and a message without a player number counts as the
// viewer's own tip.
void GameNormalController::onRewardDealer(const rapidjson::Value& doc) {
    const int uid = JsonUtil::getInt(doc, tableKey(KEY_PLAYER_ID), Self()->id);
    const int chips = readInt(doc, KEY_PLAYER_CHIPS);
    // The tip itself: the server's "14" when it sends one, else what the button offers.
    const int tip = JsonUtil::getInt(doc, tableKey(KEY_CHIPS), TableMessages::kRewardChips);
    engine::log("onRewardDealer userId==%d,userChips==%d", uid, chips);
    PlayerInfo* player = findPlayer(uid);
    if (!player || uid <= 0) return;
    player->resultChips = -1;  // the tip is newer than the hand's result
    engine::Node* seat = player->seatNode.get();
    const Vec2 girlAt = nodePosition("girl");
    engine::WeakPtr<PlayerInfo> weakPlayer(player);
    if (seat) {
        if (engine::Sprite* chip = addTableSprite("icon_chip01.png", seat->getPosition(), 4009)) {
            engine::WeakPtr<engine::Node> weakChip(chip);
            chip->runAction(engine::Sequence::create(engine::MoveTo::create(0.5f, girlAt),
                                                     engine::FadeOut::create(0.2f),
                                                     guarded([this, weakPlayer, weakChip, chips] {
                                                         if (engine::Node* c = weakChip.get())
                                                             c->removeFromParent();
                                                         playSound("sound/chip.mp3");
                                                         PlayerInfo* p = weakPlayer.get();
                                                         if (!p) return;
                                                         p->chips = chips;
                                                         if (p->seatView)
                                                             p->seatView->setRemainChipLabel(chips);
                                                     })));
        }
    }
    if (kel::KelAnimation* thanks = findAnimation(m_reader, "girlRewardAction")) thanks->playAction();
    if (seat) {
        // The kiss waits hidden for a second, longer than the 0.7 seconds the chip needs to fly
        // and fade, so the thanks follow the tip.
        if (engine::Sprite* kiss = addTableSprite("icon_kiss0.png", girlAt, 4009)) {
            kiss->setVisible(false);
            engine::WeakPtr<engine::Node> weakKiss(kiss);
            kiss->runAction(engine::Sequence::create(engine::DelayTime::create(1.0f), engine::Show::create(),
                                                     engine::MoveTo::create(0.5f, seat->getPosition()),
                                                     engine::FadeOut::create(0.3f), guarded([this, weakKiss] {
                                                         if (engine::Node* k = weakKiss.get()) {
                                                             // The actions of girlKissAction run on the same
                                                             // sprite beside this sequence, so they are stopped
                                                             // along with it before the sprite goes.
                                                             k->stopAllActions();
                                                             k->removeFromParent();
                                                         }
                                                         playSound("sound/kiss.mp3");
                                                     })));
            if (kel::KelAnimation* kissAnimation = findAnimation(m_reader, "girlKissAction"))
                if (engine::FiniteTimeAction* extra = kissAnimation->createActions())
                    kiss->runAction(extra->clone());
        }
    }
    roomPlayerNotice(engine::stringFormat("玩家［%s］打赏荷官%d筹码", player->nickname.c_str(), tip));
}

}  // namespace table
