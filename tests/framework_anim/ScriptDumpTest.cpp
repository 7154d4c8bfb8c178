// The scripted sections of layout dumps, and a layout run on the stage for a while before dumping.
#include <rapidjson/document.h>

#include "AnimTest.h"
#include "framework/animation/KelScriptDump.h"
#include "framework/debug/LayoutDump.h"

namespace {

class ScriptDump : public AnimTest {};

// One run feeds the whole test: the state of the stage is checked first, then the JSON built from
// it. The run length fixes the expected numbers, so a change to it, or to the timing in the
// layout, shifts them.
TEST_F(ScriptDump, LoadsRunsAndDescribesAnimationsAndHandlers) {
    engine::Director::getInstance()->reset();  // the layout's own scene runs as the scene
    engine::Director::getInstance()->setView(new engine::View(engine::Size(960, 640)));
    const kel::KelScriptDump::Run run = kel::KelScriptDump::loadAndRun("layout/dump.kel", 1.0f);
    // Borrowed pointers: run holds the references, so it has to stay in scope for as long as root
    // and r are used.
    engine::Ref* root = run.root.get();
    kel::KelReader* r = run.reader.get();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), root);
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("entered"), "yes");  // onEnter ran

    // Both calls fill the same document: the node tree sits under "root", and the scripted
    // sections point into it by node id.
    rapidjson::Document doc;
    kel::LayoutDump::build(root, r, doc);
    kel::KelScriptDump::addSections(doc, root, r);
    // The automatic animation started 0.5 s late and is half through its first pass.
    const auto& box = doc["root"]["children"][0];
    EXPECT_STREQ(box["name"].GetString(), "box");
    // A pass takes 10 * 0.1 = 1 s, so after 1.0 - 0.5 s of delay t is 0.5, and the sine ease-out
    // gives 100 * sin(pi / 4), about 70.71.
    EXPECT_NEAR(box["x"].GetDouble(), 100 * std::sin(0.5 * M_PI / 2), 0.01);

    const auto& anims = doc["animations"];
    // Fatal on purpose: RapidJSON asserts on an index out of range, so a wrong count has to end
    // the test before the elements are read.
    ASSERT_EQ(anims.Size(), 2u);
    const auto& slide = anims[0];
    EXPECT_STREQ(slide["name"].GetString(), "slide");
    EXPECT_EQ(slide["tag"].GetInt(), 2);
    EXPECT_EQ(slide["node"].GetInt(), box["id"].GetInt());
    EXPECT_TRUE(slide["auto"].GetBool());
    EXPECT_DOUBLE_EQ(slide["unitTime"].GetDouble(), 0.1);
    EXPECT_EQ(slide["loop"].GetInt(), 1);
    EXPECT_STREQ(slide["next"].GetString(), "fade");
    EXPECT_DOUBLE_EQ(slide["delay"].GetDouble(), 0.5);
    // GetInt asserts on a number stored as a double, so this also checks that a whole value is
    // written as an integer.
    EXPECT_EQ(slide["duration"].GetInt(), 0);
    EXPECT_TRUE(slide["playing"].GetBool());
    const auto& channel = slide["channels"][0];
    EXPECT_STREQ(channel["type"].GetString(), "MoveTo");
    EXPECT_EQ(channel["loop"].GetInt(), 2);
    EXPECT_EQ(channel["delay"].GetInt(), 0);
    ASSERT_EQ(channel["keyFrames"].Size(), 2u);
    EXPECT_EQ(channel["keyFrames"][1]["index"].GetInt(), 10);
    EXPECT_STREQ(channel["keyFrames"][1]["easing"].GetString(), "SINE_EASEOUT");
    EXPECT_STREQ(channel["keyFrames"][1]["value"].GetString(), "100,0");
    // A key frame without easing still has the member, as an empty string.
    EXPECT_STREQ(channel["keyFrames"][0]["easing"].GetString(), "");
    // The first animation runs until 0.5 + 2 * 1 = 2.5 s, so its "next" has not begun at 1 s.
    EXPECT_FALSE(anims[1]["playing"].GetBool());

    const auto& handlers = doc["handlers"];
    ASSERT_EQ(handlers.Size(), 2u);
    EXPECT_STREQ(handlers[0]["event"].GetString(), "onEnter");
    EXPECT_EQ(handlers[0]["target"].GetInt(), box["id"].GetInt());
    EXPECT_STREQ(handlers[0]["actions"][0]["verb"].GetString(), "setUserDefaultString");
    EXPECT_STREQ(handlers[0]["actions"][0]["params"].GetString(), "yes");
    EXPECT_STREQ(handlers[1]["event"].GetString(), "onKeyReleased");
    EXPECT_STREQ(handlers[1]["key"].GetString(), "KEY_BACK");
    const auto& scene = handlers[1]["actions"][0];
    // Only described, not run: the layout's own scene was still the running one above.
    EXPECT_STREQ(scene["verb"].GetString(), "replaceScene");
    EXPECT_STREQ(scene["target"].GetString(), "layout/next.kel");
    EXPECT_STREQ(scene["params"].GetString(), "TransitionFade 0.3");
    EXPECT_EQ(scene["delay"].GetInt(), 1);
}

TEST_F(ScriptDump, ChainedAnimationPlaysAfterTheFirstEnds) {
    engine::Director::getInstance()->reset();
    engine::Director::getInstance()->setView(new engine::View(engine::Size(960, 640)));
    // Long enough to pass the hand-over at 2.5 s and stop near the middle of the fade.
    const kel::KelScriptDump::Run run = kel::KelScriptDump::loadAndRun("layout/dump.kel", 3.0f);
    engine::Ref* root = run.root.get();
    kel::KelReader* r = run.reader.get();
    ASSERT_NE(root, nullptr);
    rapidjson::Document doc;
    kel::LayoutDump::build(root, r, doc);
    kel::KelScriptDump::addSections(doc, root, r);
    // 0.5 s delay, two 1 s passes, then the fade has run about 0.5 of its 1 s (on the same node it gets
    // its first step in the frame in which the first animation ended).
    EXPECT_FALSE(doc["animations"][0]["playing"].GetBool());
    EXPECT_TRUE(doc["animations"][1]["playing"].GetBool());
    // Accepts 122 to 128, which takes in the midpoint of 0 to 255 and leaves room for that early
    // first step.
    EXPECT_NEAR(doc["root"]["children"][0]["opacity"].GetInt(), 125, 3);
}

// A layout that can't be loaded shows up as two null members in the result, so callers have to
// test them before dumping.
TEST_F(ScriptDump, MissingLayoutGivesNothing) {
    const kel::KelScriptDump::Run run = kel::KelScriptDump::loadAndRun("layout/none.kel", 1);
    EXPECT_EQ(run.root, nullptr);
    EXPECT_EQ(run.reader, nullptr);
}

}  // namespace
