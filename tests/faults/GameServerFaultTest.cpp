// The game server failing in the middle of a hand: the table shows the lost-connection message once,
// whatever timed actions of the hand are still running, and closing the message returns to the zone list.
// Frames the client cannot use (not JSON, not an object) are logged and the hand goes on.
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "table/TableFixture.h"

namespace {

const char* const kLost = "show message 抱歉，服务器出现异常，请确认网络正常连接！";

struct Failure {
    const char* name;
    std::function<void(test::GamePeer&)> fail;
};

const Failure kFailures[] = {
    {"CloseFrame", [](test::GamePeer& p) { p.close(1001); }},
    {"ConnectionDropped", [](test::GamePeer& p) { p.drop(); }},
    {"GarbageBytes", [](test::GamePeer& p) { p.sendGarbage(); }},
    // Over the socket's 1 MiB message limit: the client closes with 1009.
    {"OversizedFrame",
     [](test::GamePeer& p) { p.send("{\"7\":9,\"x\":\"" + std::string(3 << 20, 'a') + "\"}"); }},
};

class GameServerFault : public tabletest::TableTest, public ::testing::WithParamInterface<int> {
  protected:
    // A hand in progress: three players, private cards flying, the viewer to act, a pot.
    void midHand() {
        open();
        deliver(info(1, playerObject(502, 2, 1000, 1) + "," + playerObject(503, 3)));
        deliver(R"({"7":4,"5":1,"32":2})");
        deliver(R"({"7":14,"26":[12,51],"32":2,"10":300})");
        deliver(R"({"7":3,"2":502,"10":900,"22":100,"23":100,"18":1,"11":[0]})");
        deliver(R"({"7":1,"2":501,"10":300,"22":0,"23":100,"21":[50,200,400],"19":0,"18":0})");
        frames(10);  // cards and chips are on their way
        ASSERT_TRUE(controller->isGameInProgress());
    }
};

TEST_P(GameServerFault, EndingTheConnectionMidHandShowsTheMessageOnce) {
    midHand();
    kFailures[GetParam()].fail(peer);
    ASSERT_TRUE(pumpUntil([&] { return logged(kLost); }));
    seconds(5);  // the hand's timed actions run out against a table that lost its server
    EXPECT_EQ(loggedCount(kLost), 1);
    ASSERT_NE(find("messageDialog"), nullptr);
    tapAt(engine::Vec2(512, 384));
    EXPECT_TRUE(logged("replaceScene layout/zone.kel TransitionMoveInL 0.200000"));
    frames(30);
}

INSTANTIATE_TEST_SUITE_P(Server, GameServerFault, ::testing::Range(0, int(std::size(kFailures))),
                         [](const ::testing::TestParamInfo<int>& i) { return kFailures[i.param].name; });

TEST_F(GameServerFault, FramesThatAreNoObjectsAreSkippedAndTheHandGoesOn) {
    midHand();
    for (const char* bad : {"not json", "[1,2,3]", "7", "\"text\"", "null", "{\"7\":", ""})
        peer.send(bad);
    peer.sendBinary(std::string("\x00\xff\x7b", 3));
    // An object of the right shape with values of the wrong types.
    deliver(R"({"7":15,"36":"one","26":"cards","11":{"a":1}})");
    deliver(R"({"7":3,"2":"502","10":-5,"22":1e300,"18":99})");
    // The hand still plays: the flop arrives and is acknowledged, nothing was shown to the player.
    deliver(R"({"7":15,"36":1,"26":[0,13,26],"29":9,"11":[300]})");
    seconds(2);
    EXPECT_TRUE(controller->isGameInProgress());
    EXPECT_EQ(controller->getRoom()->publicCards[0], 0);
    EXPECT_EQ(controller->getRoom()->publicCards[2], 26);
    EXPECT_FALSE(logged(kLost));
    EXPECT_TRUE(logged("invalid json object"));
}

}  // namespace
