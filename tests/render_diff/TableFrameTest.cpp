// The six-seat table in the middle of a hand (seats, chips, the pot, public cards, the viewer's cards and
// the action tab), staged through the loopback game peer as the table tests stage it.
#include "RenderDiffSupport.h"
#include "engine/render/OffscreenTarget.h"
#include "table/TableFixture.h"

using namespace tabletest;

namespace {

engine::Node* findNode(engine::Node* node, const std::string& name) {
    if (!node) return nullptr;
    if (node->getName() == name) return node;
    for (engine::Node* child : node->getChildren())
        if (engine::Node* found = findNode(child, name)) return found;
    return nullptr;
}

}  // namespace

TEST_F(TableTest, MidHandFrameMatchesTheReference) {
    receiveTimeout = 100;
    open();
    deliver(info(2,
                 playerObject(502, 3, 18450, 1) + "," + playerObject(503, 4, 7320) + "," +
                     playerObject(504, 5, 25600, 1) + "," + playerObject(505, 6, 960) + "," +
                     playerObject(506, 1, 12000),
                 0, 0));
    deliver(R"({"7":4,"5":1,"32":4})");
    deliver(R"({"7":14,"26":[38,51],"32":4,"10":9800})");
    seconds(1.5f);
    deliver(R"({"7":3,"2":505,"10":0,"22":0,"23":0,"18":4})");
    deliver(R"({"7":3,"2":506,"10":11800,"22":200,"23":200,"18":0})");
    deliver(R"({"7":3,"2":502,"10":18250,"22":200,"23":200,"18":1})");
    deliver(R"({"7":3,"2":503,"10":7120,"22":200,"23":200,"18":1})");
    deliver(R"({"7":3,"2":504,"10":25400,"22":200,"23":200,"18":1})");
    deliver(R"({"7":3,"2":501,"10":9600,"22":200,"23":200,"18":1})");
    seconds(0.5f);
    deliver(R"({"7":15,"36":1,"26":[12,25,3],"29":9,"11":[1200]})");
    seconds(3.5f);
    deliver(R"({"7":3,"2":506,"10":11400,"22":400,"23":400,"18":0})");
    deliver(R"({"7":3,"2":502,"10":17850,"22":400,"23":400,"18":1})");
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
    auto* clock = dynamic_cast<engine::Label*>(findNode(scene, "clockLabel"));
    ASSERT_NE(clock, nullptr);
    clock->setString("21:50");
    engine::OffscreenTarget target(1024, 768);
    target.render();
    renderdiff::checkFrame("table_midhand", target.canvas());
}
