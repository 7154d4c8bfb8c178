// A whole hand from "begin" to "end" against the loopback game peer: the deal, turns and the action tab,
// the raise list, auto actions, bets, pots, merges, results, top-ups, tips.
#include "TableFixture.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ListView.h"
#include "table/PlayerSpriteController.h"

using namespace tabletest;

namespace {
// The viewer 501 at seat 1 with 502 at seat 2 (a woman) and 503 at seat 3.
class HandTest : public TableTest {
  protected:
    void seat() {
        open();
        deliver(info(1, playerObject(502, 2, 1000, 1) + "," + playerObject(503, 3)));
        deliver(R"({"7":4,"5":1,"32":2})");
        EXPECT_EQ(text("topNotice"), "游戏开局中");
    }
    void deal() { deliver(R"({"7":14,"26":[12,51],"32":2,"10":300})"); }
    std::vector<std::string> raiseOffers() {
        std::vector<std::string> out;
        auto* list = dynamic_cast<engine::ui::ListView*>(find("raiseListView"));
        for (engine::Node* item : list->getItems()) {
            engine::Node* allin = find("allin", item);
            out.push_back(allin && allin->isVisible() ? "allin:" + text("count", item) : text("count", item));
        }
        return out;
    }
    engine::Node* findCardFont(engine::Node* card) { return find("font", card); }
};
}  // namespace

TEST_F(HandTest, DealIsStaggeredAndEndsWithTheViewersFacesAndOthersBacks) {
    seat();
    deal();
    EXPECT_EQ(tagged(4007), 6);  // two passes over three seated players
    EXPECT_EQ(player(501)->holeCards[0], 12);
    EXPECT_EQ(player(501)->holeCards[1], 51);
    EXPECT_EQ(player(501)->chips, 300);
    // The last card of the second pass lands after 3 x 0.1 + 0.6 + 0.4 s.
    seconds(1.0f);
    EXPECT_LT(tagged(4007), 6);
    seconds(0.4f);
    EXPECT_EQ(tagged(4007), 0);
    EXPECT_EQ(played("sound/fapai.mp3"), 6);
    engine::Node* own = player(501)->seatNode.get();
    EXPECT_TRUE(find("card_font", own)->isVisible());
    EXPECT_EQ(find("card_font", own)->getChildren().size(), 2u);
    EXPECT_TRUE(find("card_back", player(502)->seatNode.get())->isVisible());
    EXPECT_TRUE(logged("onDealPrivateCard cardNumber== 12"));
    // The dealer button went to seat 2.
    EXPECT_TRUE(logged("onDealPrivateCard cardNumber== 51"));
}

TEST_F(HandTest, ViewersTurnShowsTheCallAmountAndARaiseListCappedAtTheStack) {
    receiveTimeout = 100;  // the turn's 40 s pass without messages
    seat();
    deal();
    seconds(1.5f);
    deliver(R"({"7":1,"2":501,"10":300,"22":0,"23":100,"21":[50,200,400],"19":0,"18":0})");
    EXPECT_TRUE(visible("actionTab"));
    EXPECT_FALSE(visible("waitTab"));
    EXPECT_TRUE(visible("call"));
    EXPECT_FALSE(visible("check"));
    EXPECT_FALSE(visible("allin"));
    EXPECT_EQ(text("callCount"), "100");
    // Largest first: the whole stack at the top of the column, the smallest raise by the button.
    EXPECT_EQ(raiseOffers(), (std::vector<std::string>{"allin:300", "200"}));
    EXPECT_EQ(played("sound/on_turn.mp3"), 1);
    // The countdown ring with its two warnings at 20 and 40 s, vibrating while allowed; the seconds left
    // count down on the viewer's seat, and the last ten stand out in red, the ring's too.
    engine::ProgressTimer* ring = player(501)->thinkingTimer.get();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(text("turnSeconds", ring), "40");
    EXPECT_NEAR(ring->getPercentage(), 100, 1);
    const engine::Color3B running = find("turnSeconds", ring)->getColor();
    const engine::Color3B ringRunning = ring->getColor();
    seconds(20.1f);
    EXPECT_EQ(text("turnSeconds", ring), "20");
    EXPECT_NEAR(ring->getPercentage(), 50, 1);
    EXPECT_EQ(played("sound/half_time.mp3"), 1);
    EXPECT_EQ(engine::Device::getVibrations().size(), 1u);
    engine::UserDefault::getInstance()->setBoolForKey("enable_vibrate", false);
    seconds(11);
    EXPECT_EQ(text("turnSeconds", ring), "9");
    EXPECT_FALSE(find("turnSeconds", ring)->getColor() == running);
    EXPECT_FALSE(ring->getColor() == ringRunning);
    seconds(9.1f);
    EXPECT_EQ(text("turnSeconds", ring), "0");
    EXPECT_EQ(played("sound/half_time.mp3"), 2);
    EXPECT_EQ(engine::Device::getVibrations().size(), 1u);

    // "raise" opens the list in a column above the raise button; the buttons stay put and nothing of it
    // covers the viewer's cards. The all-in entry bets the stack.
    click("raise");
    EXPECT_TRUE(visible("raiseTab"));
    EXPECT_EQ(find("actionTab")->getPositionY(), 0);
    auto* list = dynamic_cast<engine::ui::ListView*>(find("raiseListView"));
    auto worldBox = [](engine::Node* n) {
        const engine::Vec2 a = n->convertToWorldSpace(engine::Vec2());
        const engine::Vec2 b =
            n->convertToWorldSpace(engine::Vec2(n->getContentSize().width, n->getContentSize().height));
        return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                            std::fabs(b.y - a.y));
    };
    for (engine::Node* card : find("card_font", player(501)->seatNode.get())->getChildren()) {
        if (!dynamic_cast<engine::Sprite*>(card)) continue;
        EXPECT_FALSE(worldBox(list).intersectsRect(worldBox(card)));
        for (const char* button : {"fold", "call", "raise"})
            EXPECT_FALSE(worldBox(find(button)).intersectsRect(worldBox(card))) << button;
    }
    engine::Node* allin = list->getItems().at(0);
    engine::Node* btn = find("btn", allin);
    tapAt(btn->convertToWorldSpace(
        engine::Vec2(btn->getContentSize().width / 2, btn->getContentSize().height / 2)));
    ASSERT_TRUE(pumpUntil([&] { return hasFrame(R"({"19":300,"7":2,"18":2})"); }));
    EXPECT_FALSE(visible("actionTab"));
}

// The next turn with the same offers shows the same entries again, all of them (the column is as tall as
// its entries); other offers replace them, and each entry bets its own amount.
TEST_F(HandTest, RaiseListOfTheNextTurnKeepsItsEntriesAndFollowsTheOffers) {
    seat();
    deal();
    const char* turn = R"({"7":1,"2":501,"10":1000,"22":0,"23":100,"21":[200,300,400,500,600,700]})";
    deliver(turn);
    const std::vector<std::string> six{"700", "600", "500", "400", "300", "200"};
    EXPECT_EQ(raiseOffers(), six);
    auto* list = dynamic_cast<engine::ui::ListView*>(find("raiseListView"));
    EXPECT_FLOAT_EQ(list->getContentSize().height, list->getInnerContainerSize().height);
    const std::vector<engine::Node*> entries(list->getItems().begin(), list->getItems().end());
    click("check");  // not shown: nothing sent, the tab stays
    deliver(turn);
    EXPECT_EQ(raiseOffers(), six);
    EXPECT_EQ(std::vector<engine::Node*>(list->getItems().begin(), list->getItems().end()), entries);
    click("raise");
    engine::Node* btn = find("btn", list->getItems().at(5));
    tapAt(btn->convertToWorldSpace(
        engine::Vec2(btn->getContentSize().width / 2, btn->getContentSize().height / 2)));
    ASSERT_TRUE(pumpUntil([&] { return hasFrame(R"({"19":200,"7":2,"18":0})"); }));
    deliver(R"({"7":1,"2":501,"10":450,"22":100,"23":200,"21":[200,300,400,500]})");
    EXPECT_EQ(raiseOffers(), (std::vector<std::string>{"allin:450", "400", "300", "200"}));
}

// A turn that comes while the board still turns over shows its buttons once the cards lie face up; an
// automatic answer does not wait. The next hand forgets a turn that was waiting.
TEST_F(HandTest, ViewersButtonsWaitForTheBoardToLieFaceUp) {
    seat();
    deal();
    seconds(1.5f);
    deliver(R"({"7":15,"36":1,"26":[0,13,26],"29":9,"11":[0]})");
    seconds(1.0f);
    deliver(R"({"7":1,"2":501,"10":300,"22":0,"23":0,"21":[20],"20":true})");
    EXPECT_FALSE(visible("actionTab"));
    EXPECT_EQ(played("sound/on_turn.mp3"), 0);
    seconds(2.0f);  // 3.0 s: the third card still turns
    EXPECT_FALSE(visible("actionTab"));
    seconds(0.7f);
    EXPECT_TRUE(visible("actionTab"));
    EXPECT_TRUE(visible("check"));
    EXPECT_EQ(played("sound/on_turn.mp3"), 1);

    // The turn card with the check-or-fold box ticked: answered at once.
    click("check");
    deliver(R"({"7":3,"2":501,"10":300,"22":0,"23":0,"18":3})");
    deliver(R"({"7":1,"2":502,"10":900,"22":0,"23":0})");
    click("autoCheckOrFold");
    deliver(R"({"7":15,"36":2,"26":[40]})");
    deliver(R"({"7":1,"2":501,"10":300,"22":0,"23":0,"21":[20],"20":true})");
    // Check or fold takes the free check, the second one of the test.
    EXPECT_TRUE(pumpUntil([&] {
        const auto sent = sentFrames();
        return std::count(sent.begin(), sent.end(), std::string(R"({"19":0,"7":2,"18":3})")) == 2;
    }));
    EXPECT_FALSE(visible("actionTab"));

    // A turn waiting for the river when the next hand begins never shows.
    deliver(R"({"7":15,"36":3,"26":[38]})");
    deliver(R"({"7":1,"2":501,"10":300,"22":0,"23":0,"21":[20],"20":true})");
    deliver(R"({"7":16})");
    deliver(R"({"7":4,"5":1,"32":2})");
    seconds(4.5f);
    EXPECT_FALSE(visible("actionTab"));
}

TEST_F(HandTest, CheckAndAllInModes) {
    seat();
    deal();
    deliver(R"({"7":1,"2":501,"10":300,"22":0,"23":100,"21":[200],"20":true})");
    EXPECT_TRUE(visible("check"));
    EXPECT_FALSE(visible("call"));
    click("check");
    ASSERT_TRUE(pumpUntil([&] { return hasFrame(R"({"19":0,"7":2,"18":3})"); }));
    EXPECT_FALSE(visible("actionTab"));
    EXPECT_TRUE(logged("bet_chips==0,key_type==bet,bet_type==3"));

    deliver(R"({"7":1,"2":501,"10":80,"22":0,"23":100,"21":[200]})");
    EXPECT_TRUE(visible("allin"));
    EXPECT_FALSE(visible("call"));
    EXPECT_FALSE(widget("raise")->isEnabled());
    click("allin");
    ASSERT_TRUE(pumpUntil([&] { return hasFrame(R"({"19":0,"7":2,"18":2})"); }));

    // Another player's turn: the wait tab.
    deliver(R"({"7":1,"2":502,"10":900,"22":0,"23":100})");
    EXPECT_TRUE(visible("waitTab"));
    EXPECT_FALSE(visible("actionTab"));
}

TEST_F(HandTest, AutoActionsAnswerTheNextTurnAtOnceAndClear) {
    seat();
    deal();
    deliver(R"({"7":1,"2":502,"10":900,"22":0,"23":100})");
    click("autoCheckOrFold");
    EXPECT_TRUE(shows(find("check2"), "icon_checkbox2.png"));
    click("autoCallAny");  // only one box at a time
    EXPECT_TRUE(shows(find("check2"), "icon_checkbox1.png"));
    click("autoCallAny");  // clicking the set box clears it
    EXPECT_FALSE(controller->getRoom()->autoAction[0]);
    click("autoCheckOrFold");
    deliver(R"({"7":1,"2":501,"10":300,"22":0,"23":100,"21":[200]})");
    ASSERT_TRUE(pumpUntil([&] { return hasFrame(R"({"19":0,"7":2,"18":4})"); }));
    EXPECT_FALSE(controller->getRoom()->autoAction[2]);
    EXPECT_TRUE(visible("waitTab"));  // the tabs stay as they were
    EXPECT_FALSE(visible("actionTab"));

    click("autoCallCur");
    deliver(R"({"7":1,"2":501,"10":300,"22":0,"23":100,"21":[200]})");
    ASSERT_TRUE(pumpUntil([&] { return hasFrame(R"({"19":0,"7":2,"18":1})"); }));
}

TEST_F(HandTest, BetsMoveChipsFoldsDimAndSilentBetsKeepTheIcon) {
    seat();
    deal();
    seconds(1.5f);
    deliver(R"({"7":3,"2":502,"10":900,"22":100,"23":100,"18":1,"11":[0]})");
    table::PlayerInfo* woman = player(502);
    ASSERT_NE(woman->betNode.get(), nullptr);
    EXPECT_TRUE(woman->betNode->isVisible());
    EXPECT_EQ(played("sound/call_girl.mp3"), 1);
    EXPECT_TRUE(shows(find("status", woman->seatNode.get()), "icon_status_call.png"));
    seconds(0.5f);
    EXPECT_EQ(text("chip_num", woman->betNode.get()), "100");
    EXPECT_EQ(text("remain_chips_label", woman->seatNode.get()), "900");
    EXPECT_EQ(played("sound/chip.mp3"), 1);

    // A silent bet: chips move, the icon stays, no voice.
    const int voices = int(audio->plays().size());
    deliver(R"({"7":3,"2":503,"10":990,"22":10,"23":100,"18":5})");
    EXPECT_EQ(player(503)->actionStatus, table::PLAYER_SILENT_BET);
    EXPECT_TRUE(shows(find("status", player(503)->seatNode.get()), "icon_status_waiting.png"));
    EXPECT_EQ(int(audio->plays().size()), voices);
    seconds(0.5f);
    EXPECT_EQ(text("chip_num", player(503)->betNode.get()), "10");

    // A fold: the seat dims, its cards go and a card back flies to the deck.
    deliver(R"({"7":3,"2":503,"10":990,"22":10,"23":100,"18":4})");
    EXPECT_EQ(player(503)->seatNode->getOpacity(), 50);
    EXPECT_FALSE(find("card_back", player(503)->seatNode.get())->isVisible());
    EXPECT_EQ(tagged(4004), 1);
    EXPECT_EQ(played("sound/fold_boy.mp3"), 1);
    seconds(1.3f);
    EXPECT_EQ(tagged(4004), 0);
}

TEST_F(HandTest, PotsAreCentredOnTheReferenceAndAnEmptyPotGetsNoNode) {
    seat();
    const engine::Vec2 ref = find("potChip1")->getPosition();
    deliver(R"({"7":20,"11":[300]})");
    ASSERT_EQ(controller->getRoom()->potNodes.size(), 1u);
    EXPECT_EQ(controller->getRoom()->potNodes[0]->getPosition(), ref);
    deliver(R"({"7":20,"11":[300,200]})");
    EXPECT_EQ(controller->getRoom()->potNodes[0]->getPosition(), ref + engine::Vec2(-90, 0));
    EXPECT_EQ(controller->getRoom()->potNodes[1]->getPosition(), ref + engine::Vec2(90, 0));
    deliver(R"({"7":20,"11":[300,0,100]})");
    EXPECT_EQ(controller->getRoom()->potNodes[0]->getPosition(), ref + engine::Vec2(-180, 0));
    EXPECT_EQ(controller->getRoom()->potNodes[2]->getPosition(), ref + engine::Vec2(180, 0));
    // The earlier second pot keeps its place: an empty pot is left alone.
    EXPECT_EQ(controller->getRoom()->potNodes[1]->getPosition(), ref + engine::Vec2(90, 0));
    EXPECT_EQ(tagged(4009), 0);
}

TEST_F(HandTest, WholeHandFromBeginToEnd) {
    seat();
    deal();
    seconds(1.5f);
    deliver(R"({"7":3,"2":502,"10":900,"22":100,"23":100,"18":1})");
    deliver(R"({"7":3,"2":501,"10":200,"22":100,"23":100,"18":1})");
    deliver(R"({"7":3,"2":503,"10":900,"22":100,"23":100,"18":0})");
    seconds(0.5f);
    // The flop merges the bets into the pot and turns three cards at 2.2, 2.4 and 2.6 s.
    deliver(R"({"7":15,"36":1,"26":[0,13,26],"29":9,"11":[300]})");
    EXPECT_FALSE(player(502)->betNode->isVisible());
    EXPECT_EQ(text("chip_num", player(502)->betNode.get()), "0");
    EXPECT_EQ(player(502)->roundBet, 0);
    EXPECT_EQ(tagged(4004), 3);
    EXPECT_EQ(controller->getRoom()->publicCardNodes.size(), 3u);
    // The hand class waits until the flop lies face up (its last card turns from 2.6 to 3.6 s).
    engine::Node* handLabel = find("card_type_label", player(501)->seatNode.get());
    EXPECT_FALSE(handLabel->isVisible());
    EXPECT_FALSE(controller->getRoom()->publicCardNodes[0]->isVisible());
    seconds(1.5f);
    EXPECT_EQ(text("chip_num", controller->getRoom()->potNodes[0].get()), "300");
    EXPECT_EQ(played("sound/hechip.mp3"), 3);
    seconds(1.0f);
    EXPECT_TRUE(controller->getRoom()->publicCardNodes[0]->isVisible());
    EXPECT_FALSE(handLabel->isVisible());
    seconds(1.2f);
    EXPECT_TRUE(handLabel->isVisible());
    EXPECT_EQ(text("card_type_label", player(501)->seatNode.get()), "对子");
    // The turn fills slot 3 only, the river slot 4.
    deliver(R"({"7":15,"36":2,"26":[40]})");
    EXPECT_EQ(controller->getRoom()->publicCards[3], 40);
    EXPECT_EQ(controller->getRoom()->publicCardNodes.size(), 4u);
    EXPECT_EQ(controller->getRoom()->publicCardNodes[3]->getPositionX() -
                  controller->getRoom()->publicCardNodes[0]->getPositionX(),
              89 * 3);
    deliver(R"({"7":15,"36":3,"26":[38]})");
    EXPECT_EQ(controller->getRoom()->publicCards[4], 38);
    seconds(3.5f);

    // Results: the viewer wins pot 0 with a pair of aces from his own cards (12 and 51) and three
    // public cards; the other two public cards and nothing of his turn dark. 502 loses and shows.
    deliver(
        R"({"7":17,"11":[300],"37":[[{"2":501,"30":300,"10":500,"25":[12,51],"29":9,"26":[12,51,0,13,26]},{"2":502,"30":0,"10":900,"25":[5,6],"29":10}]]})");
    EXPECT_EQ(text("remain_chips_label", player(502)->seatNode.get()), "900");
    EXPECT_TRUE(find("card_show", player(502)->seatNode.get())->isVisible());
    EXPECT_TRUE(find("card_poker_hand", player(502)->seatNode.get())->isVisible());
    seconds(3.1f);
    const auto& cards = controller->getRoom()->publicCardNodes;
    EXPECT_FALSE(shows(findCardFont(cards[0].get()), "card_bg_2.png"));
    EXPECT_TRUE(shows(findCardFont(cards[3].get()), "card_bg_2.png"));
    EXPECT_TRUE(shows(findCardFont(cards[4].get()), "card_bg_2.png"));
    engine::Node* show = find("card_show", player(501)->seatNode.get());
    for (int tag : {10, 11})
        EXPECT_FALSE(shows(find("font", show->getChildByTag(tag)), "card_bg_2.png"));
    EXPECT_EQ(text("remain_chips_label", player(501)->seatNode.get()), "500");
    EXPECT_TRUE(find("win", player(501)->seatNode.get())->isVisible());
    EXPECT_FALSE(controller->getRoom()->potNodes[0]->isVisible());

    deliver(R"({"7":16})");
    EXPECT_FALSE(controller->isGameInProgress());
    EXPECT_TRUE(controller->getRoom()->publicCardNodes.empty());
    EXPECT_TRUE(controller->getRoom()->potNodes.empty());
    EXPECT_FALSE(controller->getRoom()->dealerButton->isVisible());
    EXPECT_FALSE(find("card_show", player(502)->seatNode.get())->isVisible());
    EXPECT_EQ(text("topNotice"), "游戏结束");
    EXPECT_EQ(tagged(4008), 0);
}

TEST_F(HandTest, TopUpAndTipToTheDealer) {
    seat();
    deliver(R"({"7":6,"2":502,"10":1000})");
    EXPECT_EQ(text("topNotice"), "玩家［玩家502］自动购买1000筹码");
    EXPECT_EQ(text("remain_chips_label", player(502)->seatNode.get()), "1000");

    click("reward");
    ASSERT_TRUE(pumpUntil([&] { return hasFrame(R"({"14":20,"7":"8"})"); }));
    deliver(R"({"7":8,"2":502,"10":980,"14":20})");
    EXPECT_EQ(text("topNotice"), "玩家［玩家502］打赏荷官20筹码");
    seconds(0.8f);
    EXPECT_EQ(text("remain_chips_label", player(502)->seatNode.get()), "980");
    EXPECT_EQ(played("sound/chip.mp3"), 1);
    seconds(1.2f);
    EXPECT_EQ(played("sound/kiss.mp3"), 1);
    EXPECT_EQ(tagged(4009), 0);
    // Without a player id the tip is the viewer's own.
    deliver(R"({"7":8,"10":480})");
    EXPECT_EQ(text("topNotice"), "玩家［我自己］打赏荷官20筹码");
}
