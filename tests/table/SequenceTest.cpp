// Sequences of ordinary play: several hands in a row, people sitting down after the viewer, folds and
// leaves during the deal, results after a snapshot taken mid-hand, split and side pots, and an "end" that
// overtakes the results still landing.
#include "TableFixture.h"
#include "engine/scene/ProgressTimer.h"
#include "table/PlayerSpriteController.h"

using namespace tabletest;

namespace {

class SequenceTest : public TableTest {
  protected:
    // The viewer 501 at seat 1 with 502 (seat 2) and 503 (seat 3), a hand begun and dealt.
    void seatAndDeal() {
        open();
        deliver(info(1, playerObject(502, 2) + "," + playerObject(503, 3)));
        deliver(R"({"7":4,"5":1,"32":2})");
        deliver(R"({"7":14,"26":[12,51],"32":2,"10":1000})");
    }
    engine::Node* seatPart(int id, const std::string& name) { return find(name, player(id)->seatNode.get()); }
    bool partVisible(int id, const std::string& name) {
        engine::Node* n = seatPart(id, name);
        return n && n->isVisible();
    }
    // Visible seats by chair (the chair a seat's position matches; -1 when it matches none).
    std::vector<int> chairsTaken() {
        std::vector<int> out;
        const auto& chairs = controller->getChairPositions();
        for (const auto& p : controller->getPlayers()) {
            engine::Node* seat = p->seatNode.get();
            if (!seat || !seat->isVisible()) continue;
            auto at = std::find(chairs.begin(), chairs.end(), seat->getPosition());
            out.push_back(at == chairs.end() ? -1 : int(at - chairs.begin()));
        }
        return out;
    }
    int sentCount(const std::string& frame) {
        auto all = sentFrames();
        return int(std::count(all.begin(), all.end(), frame));
    }
};

}  // namespace

// The server seats newcomers standing; after the viewer sat at 4, the next to sit at 5 must not land on
// the chair of the player at 1, and a touch on a chair reaches one player.
TEST_F(SequenceTest, ALaterSitterGetsAChairOfHisOwn) {
    open();
    deliver(info(0, playerObject(502, 1) + "," + playerObject(503, 2) + "," + playerObject(504, 3)));
    deliver(R"({"7":12,"2":501,"4":4,"10":2000})");
    deliver("{\"7\":18," + playerObject(505, 0).substr(1));
    deliver(R"({"7":12,"2":505,"4":5,"10":1500})");
    seconds(0.7f);
    std::vector<int> taken = chairsTaken();
    ASSERT_EQ(taken.size(), 5u);
    std::vector<int> sorted = taken;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two seats on one chair";
    EXPECT_EQ(std::count(taken.begin(), taken.end(), -1), 0);
    EXPECT_EQ(player(505)->chair, 1);
    EXPECT_EQ(player(502)->chair, 3);
    // A tap on 505's chair asks for 505 only.
    tapAt(player(505)->seatNode->convertToWorldSpace(engine::Vec2(65, 63)));
    ASSERT_TRUE(pumpUntil([&] { return hasFrame(R"({"7":10,"2":505})"); }));
    frames(2);
    auto sent = sentFrames();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const std::string& f) { return f.rfind("{\"7\":10,", 0) == 0; }),
              1);
}

// Icons, win marks and boxes of one hand are gone at "end" and stay gone until the next hand shows its
// own; a seat not dealt in shows no icon all hand long.
TEST_F(SequenceTest, SeveralHandsInARowStartClean) {
    seatAndDeal();
    seconds(1.5f);
    deliver(R"({"7":3,"2":502,"10":900,"22":100,"23":100,"18":1})");
    deliver(R"({"7":3,"2":503,"10":1000,"22":0,"23":100,"18":4})");
    click("autoCallAny");
    EXPECT_TRUE(controller->getRoom()->autoAction[0]);
    deliver(R"({"7":3,"2":501,"10":900,"22":100,"23":100,"18":1})");
    deliver(
        R"({"7":17,"11":[200],"37":[[{"2":501,"30":200,"10":1100,"25":[12,51],"29":9,"26":[12,51]},{"2":502,"30":0,"10":900,"25":[5,6],"29":10}]]})");
    seconds(3.5f);
    EXPECT_TRUE(partVisible(501, "win"));
    deliver(R"({"7":16})");
    for (int id : {501, 502, 503}) {
        EXPECT_FALSE(partVisible(id, "status")) << id;
        EXPECT_FALSE(partVisible(id, "win")) << id;
        EXPECT_FALSE(partVisible(id, "winbg")) << id;
        EXPECT_FALSE(partVisible(id, "card_poker_hand")) << id;
    }
    for (bool box : controller->getRoom()->autoAction)
        EXPECT_FALSE(box);
    EXPECT_EQ(text("remain_chips_label", player(501)->seatNode.get()), "1100");

    // The next hand: 504 sits down during it and is not dealt in.
    deliver(R"({"7":4,"5":1,"32":3})");
    deliver("{\"7\":18," + playerObject(504, 0).substr(1));
    deliver(R"({"7":12,"2":504,"4":4,"10":800})");
    deliver(R"({"7":14,"26":[1,2],"32":3,"10":1100})");
    seconds(1.5f);
    EXPECT_TRUE(partVisible(502, "status"));  // dealt in: waiting
    EXPECT_FALSE(partVisible(504, "status"));
    EXPECT_FALSE(partVisible(504, "card_back"));
    // The box ticked last hand does not call here: the viewer's turn shows his buttons.
    deliver(R"({"7":1,"2":501,"10":1100,"22":0,"23":10,"21":[20,40]})");
    EXPECT_TRUE(visible("actionTab"));
    EXPECT_EQ(sentCount(R"({"19":0,"7":2,"18":1})"), 0);
}

// "跟注" calls the amount it was ticked at; a raise in between clears it. "看或弃" checks when a check is
// free and folds otherwise.
TEST_F(SequenceTest, AutoActionBoxesFollowTheBetToCall) {
    seatAndDeal();
    seconds(1.5f);
    deliver(R"({"7":3,"2":502,"10":990,"22":10,"23":10,"18":6})");
    EXPECT_TRUE(visible("waitTab"));
    click("autoCallCur");
    EXPECT_TRUE(controller->getRoom()->autoAction[1]);
    deliver(R"({"7":3,"2":503,"10":900,"22":100,"23":100,"18":0})");
    EXPECT_FALSE(controller->getRoom()->autoAction[1]);
    deliver(R"({"7":1,"2":501,"10":1000,"22":0,"23":100,"21":[200]})");
    EXPECT_TRUE(visible("actionTab"));
    click("call");
    ASSERT_TRUE(pumpUntil([&] { return hasFrame(R"({"19":0,"7":2,"18":1})"); }));
    deliver(R"({"7":3,"2":501,"10":900,"22":100,"23":100,"18":1})");

    // Ticked at the same amount it does call.
    deliver(R"({"7":15,"36":1,"26":[0,13,26],"11":[300]})");
    deliver(R"({"7":3,"2":502,"10":890,"22":0,"23":0,"18":3})");
    click("autoCheckOrFold");
    deliver(R"({"7":1,"2":501,"10":900,"22":0,"23":0,"20":true,"21":[20]})");
    ASSERT_TRUE(pumpUntil([&] { return hasFrame(R"({"19":0,"7":2,"18":3})"); }));
    EXPECT_EQ(sentCount(R"({"19":0,"7":2,"18":4})"), 0);
    deliver(R"({"7":3,"2":501,"10":900,"22":0,"23":0,"18":3})");
    deliver(R"({"7":3,"2":503,"10":800,"22":100,"23":100,"18":0})");
    click("autoCheckOrFold");
    deliver(R"({"7":1,"2":501,"10":900,"22":0,"23":100,"21":[200]})");
    ASSERT_TRUE(pumpUntil([&] { return hasFrame(R"({"19":0,"7":2,"18":4})"); }));

    // Folded: the boxes cannot act and are not shown.
    deliver(R"({"7":3,"2":501,"10":900,"22":0,"23":100,"18":4})");
    deliver(R"({"7":1,"2":502,"10":890,"22":0,"23":100,"21":[200]})");
    EXPECT_FALSE(visible("waitTab"));
}

// Boxes neither show nor act while the viewer is all in or the results are on the table.
TEST_F(SequenceTest, AutoActionBoxesHideWhileAllInAndDuringResults) {
    seatAndDeal();
    seconds(1.5f);
    deliver(R"({"7":3,"2":502,"10":990,"22":10,"23":10,"18":6})");
    EXPECT_TRUE(visible("waitTab"));
    deliver(R"({"7":3,"2":501,"10":0,"22":1000,"23":1000,"18":2})");
    deliver(R"({"7":1,"2":502,"10":990,"22":10,"23":1000,"21":[]})");
    EXPECT_FALSE(visible("waitTab"));
    deliver(R"({"7":17,"11":[2000],"37":[[{"2":502,"30":2000,"10":2000,"25":[5,6],"29":10}]]})");
    EXPECT_FALSE(visible("waitTab"));
}

// A fold, a stand-up or a leave while the cards are still flying: no card backs and no waiting icon
// come back on those seats.
TEST_F(SequenceTest, FoldStandOrLeaveDuringTheDealBringsNoCardsBack) {
    open();
    deliver(info(1, playerObject(502, 2) + "," + playerObject(503, 3) + "," + playerObject(504, 4)));
    deliver(R"({"7":4,"5":1,"32":2})");
    deliver(R"({"7":14,"26":[12,51],"32":2,"10":1000})");
    seconds(0.3f);
    deliver(R"({"7":3,"2":502,"10":1000,"22":0,"23":0,"18":4})");
    deliver(R"({"7":11,"2":503})");
    engine::RefPtr<engine::Node> leaving(player(504)->seatNode.get());
    deliver(R"({"7":5,"2":504})");
    seconds(1.5f);
    EXPECT_FALSE(partVisible(502, "card_back"));
    EXPECT_FALSE(shows(seatPart(502, "status"), "icon_status_waiting.png"));
    EXPECT_FALSE(partVisible(503, "card_back"));
    EXPECT_FALSE(find("card_back", leaving.get())->isVisible());
    EXPECT_TRUE(partVisible(501, "card_font"));
    EXPECT_EQ(tagged(4007), 0);
}

// A player who stands up while his cards lie on his seat and sits down again before the hand is over
// comes back without them: his cards went with the seat he left.
TEST_F(SequenceTest, StandingUpAndSittingAgainMidHandBringsNoCardsBack) {
    seatAndDeal();
    seconds(2.0f);
    ASSERT_TRUE(partVisible(503, "card_back"));
    deliver(R"({"7":11,"2":503})");
    deliver(R"({"7":12,"2":503,"4":3,"10":2000})");
    seconds(0.5f);
    ASSERT_TRUE(player(503)->seatNode->isVisible());
    EXPECT_FALSE(partVisible(503, "card_back"));
    EXPECT_FALSE(partVisible(503, "card_show"));
}

// A viewer who comes in mid-hand sees the amounts at once, and the players who do not act again still
// show their cards and get their chips at the results.
TEST_F(SequenceTest, ResultsAfterAMidHandSnapshot) {
    open();
    deliver(info(0, playerObject(502, 2, 800, 0, 50) + "," + playerObject(503, 3, 700, 0, 50), 1, 2,
                 R"(,"11":[300],"28":[0,13,26])"));
    ASSERT_EQ(controller->getRoom()->potNodes.size(), 1u);
    EXPECT_EQ(text("chip_num", controller->getRoom()->potNodes[0].get()), "300");
    EXPECT_EQ(text("chip_num", player(502)->betNode.get()), "50");
    deliver(
        R"({"7":17,"11":[400],"37":[[{"2":502,"30":400,"10":1200,"25":[5,6],"29":8,"26":[5,6,0,13,26]},{"2":503,"30":0,"10":700,"25":[7,8],"29":10}]]})");
    EXPECT_TRUE(partVisible(502, "card_show"));
    EXPECT_TRUE(partVisible(503, "card_show"));
    seconds(3.2f);
    EXPECT_EQ(text("remain_chips_label", player(502)->seatNode.get()), "1200");
    EXPECT_EQ(text("remain_chips_label", player(503)->seatNode.get()), "700");
    EXPECT_TRUE(partVisible(502, "win"));
}

// A split main pot and a side pot: each "+n" is what that entry won, and the stack counts up to the
// server's figure as the pots land.
TEST_F(SequenceTest, SplitAndSidePotsShowWhatEachWon) {
    seatAndDeal();
    seconds(1.5f);
    deliver(R"({"7":15,"36":1,"26":[0,13,26]})");
    deliver(R"({"7":20,"11":[300,200,100]})");
    EXPECT_EQ(text("chip_num", controller->getRoom()->potNodes[2].get()), "100");  // not "0" for a while
    seconds(3.0f);
    // The pot pills stand clear of the public cards.
    for (const auto& pot : controller->getRoom()->potNodes)
        for (const auto& card : controller->getRoom()->publicCardNodes)
            EXPECT_FALSE(pot->getBoundingBox().intersectsRect(card->getBoundingBox()));
    deliver(R"({"7":20,"11":[300,200]})");
    deliver(
        R"({"7":17,"11":[300,200],"37":[[{"2":502,"30":150,"10":1150,"25":[5,6],"29":9},{"2":503,"30":150,"10":1350,"25":[7,8],"29":9}],[{"2":503,"30":200,"10":1350,"25":[7,8],"29":9},{"2":501,"30":0,"10":700,"25":[12,51],"29":10}]]})");
    EXPECT_EQ(text("remain_chips_label", player(503)->seatNode.get()), "1000");
    EXPECT_EQ(text("remain_chips_label", player(501)->seatNode.get()), "700");
    seconds(3.05f);
    EXPECT_EQ(text("add_chips_label", player(502)->seatNode.get()), "+150");
    EXPECT_EQ(text("add_chips_label", player(503)->seatNode.get()), "+150");
    EXPECT_EQ(text("remain_chips_label", player(503)->seatNode.get()), "1150");
    seconds(0.5f);
    EXPECT_EQ(text("add_chips_label", player(503)->seatNode.get()), "+200");
    EXPECT_EQ(text("remain_chips_label", player(503)->seatNode.get()), "1350");
    EXPECT_EQ(text("remain_chips_label", player(502)->seatNode.get()), "1150");
}

// "end" and the next "begin" arrive before the win flights land: nothing of the old results shows in the
// new hand, the stacks are the results' and the new pot stays visible.
TEST_F(SequenceTest, EndBeforeTheWinFlightsLand) {
    seatAndDeal();
    seconds(1.5f);
    deliver(R"({"7":20,"11":[300]})");
    deliver(
        R"({"7":17,"11":[300],"37":[[{"2":502,"30":300,"10":1300,"25":[5,6],"29":9},{"2":501,"30":0,"10":700,"25":[12,51],"29":10}]]})");
    seconds(0.5f);
    deliver(R"({"7":16})");
    EXPECT_EQ(text("remain_chips_label", player(502)->seatNode.get()), "1300");
    deliver(R"({"7":4,"5":1,"32":3})");
    deliver(R"({"7":20,"11":[40]})");
    seconds(3.0f);
    EXPECT_FALSE(partVisible(502, "add_chips_label"));
    EXPECT_FALSE(partVisible(502, "win"));
    EXPECT_EQ(text("remain_chips_label", player(502)->seatNode.get()), "1300");
    ASSERT_EQ(controller->getRoom()->potNodes.size(), 1u);
    EXPECT_TRUE(controller->getRoom()->potNodes[0]->isVisible());
    EXPECT_EQ(text("chip_num", controller->getRoom()->potNodes[0].get()), "40");
}

// The small things: the sit tab through a deal, "standup" for a viewer who came in standing, a quick
// leave and come back, standing up on one's own turn, a snapshot without a dealer, the token in the log.
TEST_F(SequenceTest, SmallFaultsOfOrdinaryPlay) {
    receiveTimeout = 100;  // a whole turn passes without messages
    open();
    deliver(info(0, playerObject(502, 2) + "," + playerObject(503, 3), 0, 2));
    EXPECT_FALSE(widget("standup")->isEnabled());
    EXPECT_TRUE(controller->getRoom()->dealerButton->isVisible());
    deliver(R"({"7":4,"5":1,"32":2})");
    deliver(R"({"7":14,"26":[],"32":2,"10":0})");
    EXPECT_TRUE(visible("sitTab"));

    // Leave, join and sit again within the slide-out: the seat is there.
    deliver(R"({"7":5,"2":503})");
    deliver("{\"7\":18," + playerObject(503, 0).substr(1));
    deliver(R"({"7":12,"2":503,"4":3,"10":900})");
    seconds(0.8f);
    ASSERT_NE(player(503), nullptr);
    ASSERT_NE(player(503)->seatNode.get(), nullptr);
    EXPECT_TRUE(player(503)->seatNode->isVisible());
    EXPECT_EQ(player(503)->seatNode->getPosition(),
              controller->getChairPositions()[size_t(player(503)->chair)]);
    deliver(R"({"7":16})");

    // Standing up on his own turn: the ring and its warnings go with the seat.
    deliver(R"({"7":12,"2":501,"4":1,"10":1000})");
    deliver(R"({"7":4,"5":1,"32":2})");
    deliver(R"({"7":14,"26":[1,2],"32":2,"10":1000})");
    seconds(1.5f);
    deliver(R"({"7":1,"2":501,"10":1000,"22":0,"23":10,"21":[20]})");
    ASSERT_NE(player(501)->thinkingTimer.get(), nullptr);
    deliver(R"({"7":11,"2":501})");
    EXPECT_EQ(player(501)->thinkingTimer.get(), nullptr);
    seconds(21.0f);
    EXPECT_EQ(played("sound/half_time.mp3"), 0);
    // Standing, he keeps the sit tab into the next hand.
    deliver(R"({"7":16})");
    deliver(R"({"7":4,"5":1,"32":2})");
    deliver(R"({"7":14,"26":[],"32":2,"10":0})");
    EXPECT_TRUE(visible("sitTab"));

    // A second snapshot naming no dealer shows no button.
    deliver(info(0, playerObject(502, 2), 0, 0));
    EXPECT_FALSE(controller->getRoom()->dealerButton->isVisible());
}
