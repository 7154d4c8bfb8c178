// Playing, restarting and stopping animations: the "Start", "End" and "Stop" events, the "duration"
// watch and the "next" chain.
#include "AnimTest.h"
#include "engine/event/EventDispatcher.h"
#include "framework/KelDirector.h"

namespace {

using Events = std::vector<std::string>;

// Most of these tests share one timing: key frame 10 at a unit time of 0.1 is 1 second, or 60
// frames, in which the box moves from 0 to 100.
class AnimationPlayback : public AnimTest {
  protected:
    // A one-second move of "box" in an animation with the given attributes.
    kel::KelAnimation* oneSecond(const std::string& attributes) {
        read(boxLayout(
            R"(<Animation name="a" unitTime="0.1" )" + attributes +
            R"(><Channel type="MoveTo"><KeyFrame index="10" positionX="100" positionY="0"/></Channel>
            </Animation>)"));
        kel::KelAnimation* a = animation("a");
        // Listening begins after the layout is read, so the list holds what happens from here on.
        listen(a);
        return a;
    }
};

// "Start" is reported inside playAction, before a frame has passed, and "End" in the 60th frame.
// The 120 frames afterwards show that the end is not reported again.
TEST_F(AnimationPlayback, PlainAnimationStartsAtOnceAndEndsOnce) {
    kel::KelAnimation* a = oneSecond("");
    EXPECT_FALSE(a->isPlaying());  // nothing built yet
    a->playAction();
    EXPECT_EQ(events, Events{"a:Start"});
    EXPECT_TRUE(a->isPlaying());
    frames(59);
    EXPECT_EQ(events, Events{"a:Start"});
    frames(1);
    EXPECT_EQ(events, (Events{"a:Start", "a:End"}));
    EXPECT_FALSE(a->isPlaying());
    frames(120);
    EXPECT_EQ(events.size(), 2u);
}

// The delay comes before the move: 60 frames of waiting, then 60 of moving. After 90 frames half
// the move is done and x is 50, and the end comes in frame 120.
TEST_F(AnimationPlayback, DelayedAnimationReportsStartBeforeTheDelay) {
    kel::KelAnimation* a = oneSecond(R"(delay="1")");
    a->playAction();
    EXPECT_EQ(events, Events{"a:Start"});
    frames(60);
    EXPECT_NEAR(node("box")->getPositionX(), 0, 0.01);
    frames(30);
    EXPECT_NEAR(node("box")->getPositionX(), 50, 0.01);
    frames(29);
    EXPECT_EQ(events.size(), 1u);
    frames(1);
    EXPECT_EQ(events, (Events{"a:Start", "a:End"}));
}

// The duration counts from the end of the delay, so the cut falls at 1 + 2 = 3 seconds, or frame
// 180. The channel would need 50 x 0.1 = 5 seconds to reach 500, which is 100 points a second, so
// the box has come 200 by then.
TEST_F(AnimationPlayback, DurationCutsTheChannelsShortWithEndThenStop) {
    read(boxLayout(R"(<Animation name="a" unitTime="0.1" delay="1" duration="2"><Channel type="MoveTo">
        <KeyFrame index="50" positionX="500" positionY="0"/></Channel></Animation>)"));
    kel::KelAnimation* a = animation("a");
    listen(a);
    a->playAction();
    frames(179);
    EXPECT_EQ(events, Events{"a:Start"});
    frames(1);  // 3 s
    EXPECT_EQ(events, (Events{"a:Start", "a:End", "a:Stop"}));
    const float cut = node("box")->getPositionX();
    EXPECT_NEAR(cut, 200, 0.5);
    // Longer than the 2 seconds the channel still had left, so a move that had kept running would
    // show here.
    frames(300);
    EXPECT_FLOAT_EQ(node("box")->getPositionX(), cut);
    EXPECT_EQ(events.size(), 3u);
    // Stopped, so no longer playing.
    EXPECT_FALSE(a->isPlaying());
}

// A watch as long as the channels fires in the frame in which the whole action ends: the end is still
// reported once, followed by "Stop".
TEST_F(AnimationPlayback, DurationEqualToTheChannelsReportsTheEndOnce) {
    kel::KelAnimation* a = oneSecond(R"(duration="1" next="a2")");
    auto* second = kel::KelAnimation::create();
    // Built by hand, so it needs its node set and has to be added to the manager, where the "next"
    // name is looked up.
    second->setName("a2");
    second->setObject(node("box"));
    reader->getAnimationManager()->addAnimation(second);
    listen(second);
    a->playAction();
    frames(60);
    // The follow-up starts after "Stop", so the first animation has fully finished before the next
    // one begins.
    EXPECT_EQ(events, (Events{"a:Start", "a:End", "a:Stop", "a2:Start"}));
    frames(60);
    // The second animation has neither channels nor a duration, so nothing follows its "Start".
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(AnimationPlayback, PlayingAgainRestartsFromTheBeginning) {
    kel::KelAnimation* a = oneSecond("");
    a->playAction();
    frames(30);
    a->playAction();
    // A restart reports a second "Start" but no "Stop" for the run it replaces.
    EXPECT_EQ(events, (Events{"a:Start", "a:Start"}));
    frames(30);
    // The move-to restarted from where the node stood at the restart.
    EXPECT_NEAR(node("box")->getPositionX(), 75, 0.05);
    frames(30);
    EXPECT_EQ(events, (Events{"a:Start", "a:Start", "a:End"}));
    // And once more after the end, from the beginning.
    a->playAction();
    frames(60);
    EXPECT_EQ(events, (Events{"a:Start", "a:Start", "a:End", "a:Start", "a:End"}));
}

// "Stop" is reported once per run: a stop with nothing playing reports nothing.
TEST_F(AnimationPlayback, StopReportsStopOnceAndEndsThePlay) {
    kel::KelAnimation* a = oneSecond("");
    a->stopAction();  // never played: nothing to stop
    EXPECT_TRUE(events.empty());
    // Stopping an animation that has not been played does not build its action either.
    EXPECT_EQ(a->getBuiltAction(), nullptr);
    a->playAction();
    frames(30);
    a->stopAction();
    // The second call finds nothing playing and so adds no second "Stop".
    a->stopAction();
    EXPECT_EQ(node("box")->getNumberOfRunningActions(), 0u);
    frames(60);
    EXPECT_EQ(events, (Events{"a:Start", "a:Stop"}));
    EXPECT_FALSE(a->isPlaying());
    // The box stays where the stop caught it, halfway, and is moved neither back nor to the end.
    EXPECT_NEAR(node("box")->getPositionX(), 50, 0.01);
}

// With no channel to finish and no duration to run out, there is nothing that could bring about an
// end, even after 2 seconds.
TEST_F(AnimationPlayback, NoChannelsAndNoDurationStartsButNeverEnds) {
    read(boxLayout(R"(<Animation name="a"/>)"));
    listen(animation("a"));
    animation("a")->playAction();
    frames(120);
    EXPECT_EQ(events, Events{"a:Start"});
}

TEST_F(AnimationPlayback, AnimationWithoutNodeLogsAndStillStarts) {
    // Held by a RefPtr because no manager owns this animation.
    engine::RefPtr<kel::KelAnimation> a(kel::KelAnimation::create());
    a->setName("a");
    // No layout is read in this test, so reader is null and the manager is chosen as the object.
    a->setObject(reader ? nullptr : kel::KelAnimationManager::create());  // an object that is not a node
    a->getOrCreateChannel("Visible")->addFrame(kel::VisibleFrame::create());
    listen(a.get());
    a->playAction();
    EXPECT_TRUE(logged("invalid action node"));
    EXPECT_EQ(events, Events{"a:Start"});
}

// Two animations on different nodes share the name "then". Both start in the frame in which
// "first" ends, and each then moves its own node.
TEST_F(AnimationPlayback, NextStartsEveryAnimationOfThatName) {
    read(R"(<Node width="960" height="640">
        <Node name="p"><Animation name="first" unitTime="0.1" next="then">
          <Channel type="MoveTo"><KeyFrame index="10" positionX="10" positionY="0"/></Channel></Animation></Node>
        <Node name="q"><Animation name="then" unitTime="0.1">
          <Channel type="MoveTo"><KeyFrame index="10" positionX="20" positionY="0"/></Channel></Animation></Node>
        <Node name="r"><Animation name="then" unitTime="0.1">
          <Channel type="MoveTo"><KeyFrame index="10" positionX="30" positionY="0"/></Channel></Animation></Node>
        </Node>)");
    for (kel::KelAnimation* a : reader->getAnimationManager()->getAnimations())
        listen(a);
    animation("first")->playAction();
    frames(60);
    EXPECT_EQ(events, (Events{"first:Start", "first:End", "then:Start", "then:Start"}));
    frames(60);
    EXPECT_NEAR(node("q")->getPositionX(), 20, 0.01);
    EXPECT_NEAR(node("r")->getPositionX(), 30, 0.01);

    // With the chain switched off nothing follows.
    events.clear();
    // The switch belongs to the manager and is read when an animation ends, so it takes effect
    // without reading the layout again.
    reader->getAnimationManager()->chainNext = false;
    animation("first")->playAction();
    frames(60);
    EXPECT_EQ(events, (Events{"first:Start", "first:End"}));
}

// Each run takes 60 frames, so 300 frames give five ends, each followed at once by a new start.
// From the second run on the box already stands at 100, but the move still takes its full second.
TEST_F(AnimationPlayback, NextNamingItselfLoopsWithoutLimit) {
    kel::KelAnimation* a = oneSecond(R"(next="a")");
    a->playAction();
    frames(5 * 60);
    Events expected;
    expected.push_back("a:Start");
    for (int i = 0; i < 5; ++i) {
        expected.push_back("a:End");
        expected.push_back("a:Start");
    }
    EXPECT_EQ(events, expected);
    // The sixth run has just begun.
    EXPECT_TRUE(a->isPlaying());
}

// The list keeps all three animations, even the one whose tag was taken over by a later one. A tag
// of 0 counts as no tag and is left out of the index.
TEST_F(AnimationPlayback, ManagerKeepsReadingOrderAndTagIndex) {
    read(R"(<Node width="960" height="640"><Node name="n">
        <Animation name="x" tag="3"/><Animation name="y" tag="3"><Channel type="MoveTo">
          <KeyFrame index="10" positionX="1" positionY="0"/></Channel></Animation>
        <Animation name="z" tag="0"/></Node></Node>)");
    auto* m = reader->getAnimationManager();
    ASSERT_EQ(m->getAnimations().size(), 3u);
    EXPECT_EQ(m->getAnimations()[0]->getName(), "x");
    EXPECT_EQ(m->getAnimations()[2]->getName(), "z");
    EXPECT_EQ(m->getAnimationByTag(3), animation("y"));  // the later one replaces the earlier
    EXPECT_EQ(m->getAnimationByTag(0), nullptr);
    EXPECT_EQ(reader->getRef("y"), animation("y"));  // names and tags go to the reader's tables
    EXPECT_EQ(reader->getRefByTag(3), animation("y"));
    for (kel::KelAnimation* a : m->getAnimations())
        listen(a);
    m->stop(9);  // no such tag
    m->stop(3);  // not playing
    EXPECT_TRUE(events.empty());
    animation("y")->playAction();
    // Stopping by tag reaches "y", the later holder of tag 3.
    m->stop(3);
    EXPECT_EQ(events, (Events{"y:Start", "y:Stop"}));
}

// A channel takes loop and unitTime from its animation unless it sets its own. The delay is not
// passed down: the first channel has 0, although the animation waits 0.5 seconds.
TEST_F(AnimationPlayback, AnimationAttributesAndChannelDefaults) {
    read(boxLayout(R"(<Animation name="a" tag="4" unitTime="0.25" loop="3" auto="true" next="b" delay="0.5"
        duration="2"><Channel type="Scale"/><Channel type="Opacity" loop="-1" unitTime="0.05" delay="1"/>
        <Channel/></Animation>)"));
    kel::KelAnimation* a = animation("a");
    EXPECT_EQ(a->getActionTag(), 4);
    EXPECT_FLOAT_EQ(a->getUnitTime(), 0.25f);
    EXPECT_EQ(a->getLoop(), 3);
    EXPECT_TRUE(a->isAuto());
    EXPECT_EQ(a->getNext(), "b");
    EXPECT_FLOAT_EQ(a->getDelay(), 0.5f);
    EXPECT_FLOAT_EQ(a->getDuration(), 2);
    EXPECT_EQ(a->getObject(), node("box"));
    ASSERT_EQ(a->getChannels().size(), 3u);
    EXPECT_EQ(a->getChannels()[0]->loop, 3);
    EXPECT_FLOAT_EQ(a->getChannels()[0]->unitTime, 0.25f);
    EXPECT_FLOAT_EQ(a->getChannels()[0]->delay, 0);
    EXPECT_EQ(a->getChannels()[1]->loop, -1);
    EXPECT_FLOAT_EQ(a->getChannels()[1]->unitTime, 0.05f);
    EXPECT_FLOAT_EQ(a->getChannels()[1]->delay, 1);
    // A channel without a type is still kept in the list, with an empty type.
    EXPECT_EQ(a->getChannels()[2]->type, "");
    EXPECT_EQ(a->getChannels()[0]->getOwner(), a);

    // The second layout brings a new reader, so the lookups below search that one and find "d"
    // with its defaults.
    read(boxLayout(R"(<Animation name="d"/>)"));
    EXPECT_FLOAT_EQ(animation("d")->getUnitTime(), 0.1f);
    EXPECT_EQ(animation("d")->getLoop(), 1);
    EXPECT_FALSE(animation("d")->isAuto());
}

// Loads without the fixture's read, so reader stays null and the nodes are found through the
// root's children instead of by node().
TEST_F(AnimationPlayback, DirectorLoadStartsOnlyAutomaticAnimations) {
    engine::Node* root = kel::KelDirector::load(nullptr, "layout/auto.kel", nullptr);
    ASSERT_NE(root, nullptr);
    scene->addChild(root);
    engine::Node* a = root->getChildByName("spinner");
    engine::Node* b = root->getChildByName("still");
    ASSERT_TRUE(a && b);
    frames(60);
    EXPECT_NEAR(a->getRotation(), 90, 0.01);
    EXPECT_FLOAT_EQ(b->getRotation(), 0);
}

}  // namespace

namespace {

// Nothing the layout's scripting holds keeps its tree alive once it leaves the scene.
TEST_F(AnimationPlayback, TreeWithRunningAnimationsAndHandlersIsFreed) {
    engine::Node* root = read(R"(<Node name="root" width="960" height="640"><Node name="box">
        <Animation name="a" unitTime="0.1" loop="-1" duration="50"><Channel type="MoveTo">
          <KeyFrame index="10" positionX="10" positionY="0"/></Channel>
          <EventHandler event="onAnimationEnd" action="hide" target="root"/></Animation>
        <EventHandler event="onTouch" action="hide" target="box" delay="3"/>
        <EventHandler event="onKeyPressed" action="hide"/></Node>
        <EventHandler event="onEnter" action="show" target="root"/></Node>)");
    animation("a")->playAction();
    engine::Director::getInstance()->getEventDispatcher()->dispatchTouch(engine::EventTouch::EventCode::BEGAN,
                                                                         0, engine::Vec2(0, 0));
    reader->m_eventHandlers[1]->getActions()[0]->doDelayAction(node("box"));  // a pending delayed run
    // Half a second, well short of the 3-second delay and the 50-second duration.
    frames(30);
    // Taken before the removal, since the scene's hold on the root ends there and the count below
    // must read a live object.
    engine::RefPtr<engine::Node> keep(root);
    root->removeFromParent();
    // One more frame lets references that are released at the end of a frame go before the count
    // is taken.
    frames(1);
    // The one reference left is keep. A higher count would mean that an action, a handler or the
    // animation still holds the root.
    EXPECT_EQ(root->getReferenceCount(), 1u);
}

}  // namespace
