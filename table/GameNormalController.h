#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"
#include "engine/base/WeakPtr.h"
#include "framework/KelController.h"
#include "table/PlayerInfo.h"
#include "table/RoomState.h"
#include "table/TableReceiver.h"

namespace engine {
class Action;
class EventListenerTouchOneByOne;
class FiniteTimeAction;
class Label;
class Node;
class ProgressTimer;
class Sprite;
class WebSocket;
}  // namespace engine

namespace kel {
struct Zone;
}

namespace table {

struct ChatMessage;

// The poker table ("layout/game.kel", on its node "visibleLayer"): the connection to the game server with
// its keep-alive clock, the room and its players, the seats, the hand play and the table side of chat.
// GameNormalController.cpp holds the frame (set-up, buttons, connection, clock, leaving),
// GameNormalSeats.cpp the room snapshot and the seats, GameNormalHand.cpp the play of a hand and
// GameNormalChat.cpp the chat.
//
// Lifetime: every timed action and callback that refers back to the table holds a weak handle to this
// controller (and to the player it is about) and does nothing once either is gone.
class GameNormalController : public kel::KelController {
    KEL_DECLARE_CLASS(GameNormalController)
  public:
    GameNormalController();
    ~GameNormalController() override;

    // The room, handed over by whoever opens the table, before the scene runs.
    void onInitData(kel::Zone* zone, int roomId, const std::string& address);

    void enterStage() override;
    void leaveStage() override;

    void onInitView();
    void onInitEvent();
    void onInitWebSocket(int roomId);

    // Inbound messages.
    void onPing(int id);
    void onRoomInfo(const rapidjson::Value& doc);
    void onPlayerJoinRoom(const rapidjson::Value* value, bool isSelf, bool fromRoomInfo, bool animate);
    void onPlayerSitDown(const rapidjson::Value& doc);
    void onPlayerStandUp(const rapidjson::Value& doc);
    void onPlayerLeaveRoom(const rapidjson::Value& doc);
    void onShowPlayerInfo(const rapidjson::Value& doc);
    void onAlert(const rapidjson::Value& doc);
    void onStartGame(const rapidjson::Value& doc);
    void onDealPrivateCard(const rapidjson::Value& doc);
    void onDealPublicCard(const rapidjson::Value& doc);
    void onPlayerBetAction(const rapidjson::Value& doc);
    void createPotChip(const rapidjson::Value& doc, bool visible);
    void onMatchResult(const rapidjson::Value& doc);
    void onEndGame();
    void onAutoAddOn(const rapidjson::Value& doc);
    void onRewardDealer(const rapidjson::Value& doc);
    void createPublicCard(const rapidjson::Value& doc);
    void onMergeChip(const rapidjson::Value& doc);
    void onChating(const rapidjson::Value& doc);

    void onAutoAction(int index);
    void clearPublicCard();
    void clearChip();
    void showServerException();
    void showClock(engine::Label* label);
    void roomPlayerNotice(const std::string& text);
    void clearPlayer(PlayerInfo* info, bool remove);
    // Hides the empty-chair pictures under seated players and shows the others (each clock tick).
    void refreshChairs();
    void createButtonSprite();
    void onPlayerActionTab(const std::string& tabName, int mode);
    void putMessage();

    int getNumFromPlayerList(int id) const;
    PlayerInfo* Self() const;

    // Read access for tests and tools.
    const std::vector<engine::RefPtr<PlayerInfo>>& getPlayers() const { return players; }
    const RoomState* getRoom() const { return room.get(); }
    bool isGameInProgress() const { return gameInProgress; }
    bool isChatOpen() const { return chatOpen; }
    engine::Node* getTableNode() const { return tableNode.get(); }
    engine::Node* getPlayerInfoPanel() const { return playerInfoPanel.get(); }
    engine::Node* getChatPanel() const { return chatPanel.get(); }
    int getSeconds() const { return now; }
    int getPingCounter() const { return pingCounter; }
    int getHandSerial() const { return handSerial; }
    const std::vector<engine::Vec2>& getChairPositions() const { return chairPositions; }

    // One parsed inbound frame, as the socket's message callback hands it over (also for staging a table
    // without a server).
    void onMessage(const rapidjson::Document& doc);

    // Frames sent go through here (the socket when open); tests of the frame may watch them.
    void send(const std::string& text);

  private:
    void onButton(const std::string& name);
    void onClockTick();
    void onStateChanged(int state);
    void onChangeTable();
    void onTalk();
    void sendChat(const ChatMessage& message);
    void installHandlers();
    bool onTouchBegan(const engine::Vec2& location);
    void onTouchEnded(const engine::Vec2& location);
    int chairFor(int position) const;
    // Every seated player's chair by the chair formula, each seat (and its bet spot) moved to its chair:
    // sliding in 0.3 s when `slide`, else at once. Run when the viewer sits down or stands up.
    void placeSeats(bool slide);
    // Whether the auto-action boxes can act for the viewer: dealt into the running hand, not folded, not
    // all in, and no results on the table.
    bool autoActionsApply() const;
    // Stops and removes a seat's countdown ring (its warnings with it).
    void stopThinking(PlayerInfo* player);
    bool prepareActionTab(int mode);
    void fillRaiseList();
    void showWinSteps(engine::WeakPtr<PlayerInfo> player, int pot, int won, int after,
                      std::vector<int> winning, int c0, int c1);
    void turnWarning();
    // Every stack the last results left pending is shown as the server gave it.
    void settleResults();
    void hideStatus(PlayerInfo* player);

    // Node helpers: lookups in this layout and small actions that check the table is still there.
    engine::Node* node(const char* name) const;
    engine::Sprite* sprite(const char* name) const;
    engine::Label* label(const char* name) const;
    void setVisible(const char* name, bool visible) const;
    engine::Vec2 nodePosition(const char* name) const;
    // An instant action that runs `fn` only while this controller (and the node running it) lives.
    engine::FiniteTimeAction* guarded(std::function<void()> fn);
    engine::Sprite* addTableSprite(const char* frame, const engine::Vec2& at, int tag);
    engine::Node* loadChip(const engine::Vec2& at);
    void playSound(const std::string& path);
    PlayerInfo* findPlayer(int id) const;

    engine::WeakPtr<engine::Node> tableNode;
    engine::WeakPtr<engine::Node> playerInfoPanel;
    engine::WeakPtr<engine::Label> clockLabel;
    std::vector<engine::Vec2> chairPositions;
    std::vector<engine::RefPtr<PlayerInfo>> players;
    std::unique_ptr<RoomState> room;
    engine::RefPtr<PlayerInfo> selfRecord;
    bool gameInProgress = false;
    bool chatOpen = false;
    engine::WeakPtr<engine::Node> chatPanel;
    bool exiting = false;
    int now = 0;  // whole seconds the table has been open (clock ticks): never jumps back
    int lastReceiveTime = 0;
    int sendTimeout = 5;
    int receiveTimeout = 20;
    int pingCounter = 0;
    bool exceptionShown = false;
    std::unique_ptr<engine::WebSocket> webSocket;
    std::vector<std::string> tabNames = {"waitTab", "actionTab", "raiseTab", "sitTab"};
    engine::WeakPtr<engine::Sprite> menuDialog;
    // What the raise list shows: the offers (amount, all-in) and their items, in order.
    std::vector<std::pair<int, bool>> raiseOffers;
    std::vector<engine::WeakPtr<engine::Node>> raiseItems;
    // Counts hands: bumped at "begin", "end" and a room snapshot. Every timed picture of a hand (dealt
    // cards, chips, merges, win flights) remembers the count it started under and does nothing when it
    // lands in another.
    int handSerial = 0;
    // The amount to call when the call-current box was ticked; the box clears when it changes.
    int autoCallCurAmount = -1;
    // "over" arrived and "end" did not yet: the results are on the table.
    bool resultsShown = false;
    // Players who left and whose seats are still sliding out: no longer in `players` (a "join" and
    // "sitdown" of the same id make a new record), but their bet spots go with the table's chips.
    std::vector<engine::RefPtr<PlayerInfo>> leaving;

    TableReceiver receiver;
    engine::RefPtr<engine::EventListenerTouchOneByOne> touchListener;
    kel::Zone* zone = nullptr;
    int roomId = 0;

    // The public cards just dealt are still turning over: the viewer's hand class and his action tab
    // wait until they lie face up (the hand class would tell the board, buttons would press blind).
    bool boardTurning = false;
    int pendingTurnMode = -1;  // the action tab's mode waiting for the board, -1 for none
    int boardHandClass = 0;    // the viewer's hand class waiting for the board, 0 for none
    void boardFaceUp(int hand);
    void startOwnTurn(int mode);
    void stopBoardWait();
    // Where a seat's bet stands: in front of the seat, towards the middle of the felt.
    engine::Vec2 betSpotFor(const engine::Vec2& seat) const;
    void showStakes();
    void showTurnTime(engine::ProgressTimer* ring, int seconds, bool own);
};

}  // namespace table
