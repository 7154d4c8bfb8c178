// The six-seat table in the middle of a hand (seats, chips, the pot, public cards, the viewer's cards and
// the action tab), staged through the loopback game peer as the table tests stage it.
#include "RenderDiffSupport.h"
#include "engine/render/OffscreenTarget.h"
#include "table/TableFixture.h"

using namespace tabletest;

TEST_F(TableTest, MidHandFrameMatchesTheReference) {
    stageMidHand();
    // The viewer's turn starts a countdown drawn from the frames since it began; waiting for the
    // acknowledgement would let a loaded machine add frames, so the wait ends in the frame that shows the
    // action tab.
    auto* raise = widget("raise");
    ASSERT_NE(raise, nullptr);
    raise->setVisible(false);
    peer.send(R"({"7":1,"1":900,"2":501,"10":9600,"22":0,"23":400,"21":[800,1600,3200,20000]})");
    ASSERT_TRUE(pumpUntil([&] { return raise->isVisible(); }));
    seconds(0.6f);
    // The table shows the wall clock: a fixed time keeps the frame the same from run to run.
    auto* clock = dynamic_cast<engine::Label*>(find("clockLabel"));
    ASSERT_NE(clock, nullptr);
    clock->setString("21:50");
    renderdiff::checkScene("table_midhand", 1024, 768);
}
