// Leaving the table, or losing a player, at the worst moments: timed actions and callbacks that refer
// back to the table, a player or a sprite must find them gone and do nothing (run under the sanitizers).
#include "TableFixture.h"
#include "table/ChatController.h"

using namespace tabletest;

namespace {
class LifetimeTest : public TableTest {
  protected:
    void handUnderWay() {
        receiveTimeout = 100;
        open();
        deliver(info(1, playerObject(502, 2, 1000, 1) + "," + playerObject(503, 3)));
        deliver(R"({"7":4,"5":1,"32":2})");
    }
    // The zone screen takes over, as the back button or a lost connection leads to.
    void leaveTable() {
        engine::WeakPtr<table::GameNormalController> weak(controller);
        engine::Director::getInstance()->replaceScene(engine::Scene::create());
        frames(2);
        EXPECT_EQ(weak.get(), nullptr) << "the table controller outlived its scene";
        controller = nullptr;
    }
};
}  // namespace

TEST_F(LifetimeTest, LeavingWhileCardsFlyToTheSeats) {
    handUnderWay();
    deliver(R"({"7":14,"26":[1,2],"32":2,"10":300})");
    seconds(0.3f);
    leaveTable();
    seconds(3);
}

TEST_F(LifetimeTest, LeavingWhileBetsMergeIntoThePotAndPublicCardsTurn) {
    handUnderWay();
    deliver(R"({"7":3,"2":502,"10":900,"22":100,"23":100,"18":1})");
    deliver(R"({"7":3,"2":503,"10":900,"22":100,"23":100,"18":0})");
    deliver(R"({"7":15,"36":1,"26":[0,13,26],"11":[200]})");
    seconds(0.5f);
    leaveTable();
    seconds(4);
}

TEST_F(LifetimeTest, LeavingWhileWinningChipsAreOnTheirWay) {
    handUnderWay();
    deliver(R"({"7":3,"2":502,"10":900,"22":100,"23":100,"18":1})");
    deliver(
        R"({"7":17,"11":[200],"37":[[{"2":502,"30":200,"10":1100,"25":[1,2],"29":9,"26":[1,2,3,4,5]}]]})");
    seconds(2.5f);
    leaveTable();
    seconds(3);
}

TEST_F(LifetimeTest, LeavingDuringTheCountdownAndItsWarnings) {
    handUnderWay();
    deliver(R"({"7":1,"2":501,"10":300,"22":0,"23":100,"21":[200,400]})");
    seconds(19.9f);
    leaveTable();
    seconds(25);
    EXPECT_EQ(played("sound/half_time.mp3"), 0);
}

TEST_F(LifetimeTest, APlayerLeavesWhileChipsFlyToHisSeatAndTheDealer) {
    handUnderWay();
    deliver(R"({"7":3,"2":502,"10":900,"22":100,"23":100,"18":1})");
    deliver(R"({"7":8,"2":502,"10":880})");
    deliver(
        R"({"7":17,"11":[200],"37":[[{"2":502,"30":200,"10":1100,"25":[1,2],"29":9,"26":[1,2,3,4,5]}]]})");
    deliver(R"({"7":5,"2":502})");
    seconds(0.7f);
    EXPECT_EQ(player(502), nullptr);
    seconds(4);
    // The others carry on.
    deliver(R"({"7":16})");
    EXPECT_EQ(controller->getPlayers().size(), 2u);
}

TEST_F(LifetimeTest, AJoinAndLeaveInTheSameMomentAndLeavingMidSlide) {
    handUnderWay();
    deliver("{\"7\":18," + playerObject(504, 4).substr(1));
    deliver(R"({"7":5,"2":504})");
    seconds(0.3f);
    leaveTable();
    seconds(1);
}

TEST_F(LifetimeTest, RepliesAfterTheTableIsGoneReachNothing) {
    handUnderWay();
    leaveTable();
    const size_t before = peer.frameCount();
    peer.send(R"({"7":3,"1":99,"2":502,"10":900,"22":100,"23":100,"18":1})");
    peer.send(R"({"7":10,"1":100,"2":502})");
    pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(peer.frameCount(), before);
    EXPECT_TRUE(pumpUntil([&] { return peer.openConnections() == 0; }));
}

TEST_F(LifetimeTest, LeavingWithThePanelsAndTheLostConnectionMessageOpen) {
    handUnderWay();
    deliver(R"({"7":10,"2":502,"16":"玩家502","17":1,"10":4321})");
    click("talk");
    ASSERT_TRUE(controller->isChatOpen());
    peer.drop();
    ASSERT_TRUE(pumpUntil([&] { return logged("onInitWebSocket status 2"); }));
    ASSERT_NE(find("messageDialog"), nullptr);
    leaveTable();
    seconds(1);
    // The message box left with the table: no second change of scene.
    EXPECT_FALSE(logged("replaceScene layout/zone.kel TransitionMoveInL 0.200000"));
}

TEST_F(LifetimeTest, PickingAChatEntryAsTheTableLeaves) {
    handUnderWay();
    click("talk");
    engine::Node* panel = controller->getChatPanel();
    auto* chat = dynamic_cast<table::ChatController*>(panel->getComponent("ChatController"));
    engine::RefPtr<table::ChatController> keep(chat);
    engine::RefPtr<engine::Node> keepPanel(panel);
    leaveTable();
    // The panel's controller outlives the table here; its pick reaches no table.
    chat->btnClick(panel);
    seconds(1);
}
