// A six-player table in the middle of a hand, rendered at 1024 x 768 into build/tests/table-midhand.png
// (look at it): seats, chips, the pot, public cards, the viewer's cards and the action tab.
#include "TableFixture.h"
#include "engine/render/OffscreenTarget.h"

using namespace tabletest;

// Nothing compares the pictures with a reference: the test fails only when staging or rendering
// fails, so a wrong layout has to be seen by eye.
TEST_F(TableTest, MidHandPicture) {
    stageMidHand();
    deliver(R"({"7":1,"2":501,"10":9600,"22":0,"23":400,"21":[800,1600,3200,20000]})");
    seconds(0.6f);
    const std::string path = std::string(KEL_TEST_BINARY_DIR) + "/table-midhand.png";
    engine::OffscreenTarget target(1024, 768);
    ASSERT_TRUE(target.renderToPng(path));
    // The tap is dispatched at once and no frames are run after it here, so the second picture
    // differs only by what the raise button changes.
    click("raise");
    ASSERT_TRUE(engine::OffscreenTarget(1024, 768).renderToPng(std::string(KEL_TEST_BINARY_DIR) +
                                                               "/table-raise.png"));
}

TEST_F(TableTest, ShowdownAndStandingPictures) {
    // Must come before info(), which copies it into the snapshot as "34".
    receiveTimeout = 100;
    open();
    // Seats 3 and 5 stay empty.
    deliver(info(1, playerObject(502, 2, 5000, 1) + "," + playerObject(503, 4, 8000) + "," +
                        playerObject(504, 6, 3000, 1)));
    deliver(R"({"7":4,"5":1,"32":2})");
    deliver(R"({"7":14,"26":[12,51],"32":2,"10":4800})");
    seconds(1.5f);
    deliver(R"({"7":3,"2":502,"10":4600,"22":400,"23":400,"18":0})");
    deliver(R"({"7":3,"2":501,"10":4400,"22":400,"23":400,"18":1})");
    deliver(R"({"7":3,"2":503,"10":7600,"22":400,"23":400,"18":1})");
    deliver(R"({"7":3,"2":504,"10":3000,"22":0,"23":400,"18":4})");
    seconds(0.5f);
    deliver(R"({"7":15,"36":1,"26":[0,13,26],"29":9,"11":[1200]})");
    seconds(3.5f);
    deliver(R"({"7":15,"36":2,"26":[40]})");
    deliver(R"({"7":15,"36":3,"26":[33]})");
    seconds(3.5f);
    // The pot is three bets of 400; the viewer goes from 4400 to 4400 + 1200 = 5600. 504 folded
    // without betting and has no entry.
    deliver(
        R"({"7":17,"11":[1200],"37":[[{"2":501,"30":1200,"10":5600,"25":[12,51],"29":9,"26":[12,51,0,13,26]},{"2":502,"30":0,"10":4600,"25":[5,19],"29":10},{"2":503,"30":0,"10":7600,"25":[8,22],"29":8}]]})");
    // Long enough for the pot to land, and taken before "end", which clears the win marks.
    seconds(3.3f);
    ASSERT_TRUE(engine::OffscreenTarget(1024, 768).renderToPng(std::string(KEL_TEST_BINARY_DIR) +
                                                               "/table-showdown.png"));
    deliver(R"({"7":16})");
    deliver(R"({"7":11,"2":501})");
    seconds(2.5f);
    ASSERT_TRUE(engine::OffscreenTarget(1024, 768).renderToPng(std::string(KEL_TEST_BINARY_DIR) +
                                                               "/table-standing.png"));
}
