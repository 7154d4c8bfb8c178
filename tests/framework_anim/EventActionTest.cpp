// The verbs of scripted actions.
#include "AnimTest.h"
#include "engine/action/ActionManager.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Scheduler.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/TransitionScene.h"
#include "framework/KelDirector.h"
#include "framework/event/KelEventAction.h"
#include "framework/event/KelEventHandler.h"

namespace {

// Runs scripted verbs by name against a small layout and checks what they change: animations,
// sounds, scenes, settings, caches and nodes. run() builds an undelayed action, gives it the
// fixture's reader and executes it with an optional source, so a test steers it through verb,
// target, params and source. Effects are read back from the recorded events, the log lines, the
// recorded audio plays or the engine's singletons. Events and log lines pile up within a test, so
// a test clears the events or takes a mark() before the step it checks.
class EventActions : public AnimTest {
  protected:
    void SetUp() override {
        AnimTest::SetUp();
        // Two animations on "box" share the name "anim": one has a channel lasting 10 x 0.1 = 1 s,
        // the other is empty. The duplicate lets the tests see whether a verb reaches every
        // animation of that name. "other" has no channel, just a duration.
        read(R"(<Node name="root" width="960" height="640">
            <Node name="a"><Node name="a1"/><Node name="a2"/></Node><Node name="b"/>
            <Node name="box"><Animation name="anim" unitTime="0.1"><Channel type="MoveTo">
              <KeyFrame index="10" positionX="10" positionY="0"/></Channel></Animation>
            <Animation name="anim" unitTime="0.1"/><Animation name="other" unitTime="0.1" duration="5"/></Node>
            </Node>)");
        // The layout must be read first, since this listens to the animations the reader found in
        // it.
        for (kel::KelAnimation* a : reader->getAnimationManager()->getAnimations())
            listen(a);
    }
    // The verb runs before run() returns, because doAction() is called directly and not
    // doDelayAction(). The RefPtr keeps the action alive meanwhile. With the default null source,
    // a verb has just its target and params to find an object.
    void run(const std::string& verb, const std::string& target = "", const std::string& params = "",
             engine::Ref* source = nullptr) {
        engine::RefPtr<kel::KelEventAction> a(kel::KelEventAction::create(verb, target, params, 0));
        a->setReader(reader);
        a->doAction(source);
    }
    // Log lines written from now on.
    size_t mark() const { return logLines.size(); }
    // Copies the lines from m to the end. m must come from mark() on the same log, as a value
    // beyond its size would form an invalid range.
    std::vector<std::string> since(size_t m) const { return {logLines.begin() + long(m), logLines.end()}; }
    engine::Director* director() { return engine::Director::getInstance(); }
};

TEST_F(EventActions, AnimationVerbs) {
    run("startAnimation", "anim");
    // One event per animation: the name starts both of them.
    EXPECT_EQ(events, (std::vector<std::string>{"anim:Start", "anim:Start"}));
    events.clear();
    run("startAnimation", "other");
    run("stopAnimation", "anim");  // both are playing (the empty one never ends)
    // The start of "other" comes first because the events were last cleared before it was run.
    EXPECT_EQ(events, (std::vector<std::string>{"other:Start", "anim:Stop", "anim:Stop"}));
    events.clear();
    run("stopAllAnimation");  // the two stopped ones are no longer playing
    EXPECT_EQ(events, (std::vector<std::string>{"other:Stop"}));
    events.clear();
    // An unknown name stops nothing and raises no event.
    run("stopAnimation", "nothing");
    EXPECT_TRUE(events.empty());
}

TEST_F(EventActions, CallbackVerbPrefersTheNamedCallback) {
    auto* m = reader->getAnimationManager();
    int instant = 0;
    m->setInstantAction("go", engine::CallFunc::create([&] { ++instant; }));
    run("callback", "go", "", node("a"));
    EXPECT_EQ(instant, 1);  // no callback of that name: the instant action runs at once
    std::string seen;
    m->setCallback("go", [&](engine::Ref* source, const std::string& name) {
        // The prefix records whether the verb's source reached the callback unchanged.
        seen = (source == node("a") ? "a:" : "?:") + name;
    });
    run("callback", "go", "", node("a"));
    EXPECT_EQ(seen, "a:go");
    // Still 1 although the instant action is registered under the same name: with a callback
    // present, the instant action is not run.
    EXPECT_EQ(instant, 1);
    run("callback", "none");
}

TEST_F(EventActions, SoundVerbsGoThroughTheDirector) {
    auto* settings = engine::UserDefault::getInstance();
    // The volume is stored as an integer percentage: 40 becomes a play volume of 0.4.
    settings->setIntegerForKey("EffectsVolume", 40);
    run("playEffect", "sound/click.mp3");
    run("audioEffect", "sound/click.mp3");
    ASSERT_EQ(audio->plays().size(), 2u);
    EXPECT_FLOAT_EQ(audio->plays()[0].volume, 0.4f);
    // Index 1 is the play made by audioEffect, which acts as a second name for playEffect.
    EXPECT_FALSE(audio->plays()[1].loop);
    run("playMusic", "sound/bg.mp3");
    ASSERT_EQ(audio->plays().size(), 3u);
    EXPECT_TRUE(audio->plays()[2].loop);
    // 0.5 and not 0.4, so music does not follow EffectsVolume.
    EXPECT_FLOAT_EQ(audio->plays()[2].volume, 0.5f);
    run("stopMusic");
    EXPECT_TRUE(audio->plays()[2].stopped);
    // A new play is appended to the record, so the second music is index 3 and the stopped one
    // stays at index 2.
    run("playMusic", "sound/bg.mp3");
    run("stopBackgroundMusic");
    EXPECT_TRUE(audio->plays()[3].stopped);
    size_t m = mark();
    run("stopAllEffects");
    // The verb's own line is the sole output. An unknown verb would add an "Invalid action" line,
    // so this shows the verb is recognised.
    EXPECT_EQ(since(m), std::vector<std::string>{"doAction stopAllEffects"});
}

TEST_F(EventActions, SceneVerbsParseTransitionAndDuration) {
    struct Case {
        const char* verb;
        const char* params;
        // When this is false, type and duration are placeholders and are not compared.
        bool transition;
        engine::TransitionType type;
        float duration;
    } cases[] = {
        {"replaceScene", "TransitionMoveInL 1.5", true, engine::TransitionType::MoveInL, 1.5f},
        {"replaceScene", "TransitionFade", true, engine::TransitionType::Fade, 0.5f},
        {"replaceScene", "TransitionFade 0.3", true, engine::TransitionType::Fade, 0.3f},
        {"replaceScene", "", false, engine::TransitionType::Fade, 0},
        {"replaceScene", "transitionfade 2", false, engine::TransitionType::Fade, 0},
        {"pushScene", "TransitionCrossFade 2", true, engine::TransitionType::CrossFade, 2.0f},
    };
    // The params hold a transition name and an optional number of seconds. "TransitionMoveInL 1.5"
    // gives MoveInL over 1.5 s, and "TransitionFade" alone falls back to 0.5 s. Names are case
    // sensitive: "transitionfade 2" still changes the scene, but without a transition.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.verb) + " " + c.params);
        run(c.verb, "layout/next.kel", c.params);
        // No frame runs inside the loop, so the scene is inspected while it is still waiting to be
        // shown.
        engine::Scene* next = director()->getNextScene();
        ASSERT_NE(next, nullptr);
        // A transition is itself a scene wrapped around the next one, so the cast tells whether
        // wrapping took place.
        auto* t = dynamic_cast<engine::TransitionScene*>(next);
        EXPECT_EQ(t != nullptr, c.transition);
        if (t) {
            EXPECT_EQ(t->getType(), c.type);
            EXPECT_FLOAT_EQ(t->getDuration(), c.duration);
        } else {
            EXPECT_EQ(next->getName(), "nextScene");
        }
    }
    // A layout that cannot be read changes nothing.
    run("replaceScene", "layout/none.kel", "TransitionFade 1");
    EXPECT_TRUE(logged("can't find kel file layout/none.kel "));
}

TEST_F(EventActions, ActionSceneBuildsItsParams) {
    // ActionScene has no free params: they are joined from transition and duration with a space,
    // in the form the scene verbs parse.
    read(boxLayout(R"(<EventHandler event="onTouch">
        <ActionScene name="replaceScene" target="layout/next.kel" transition="TransitionFade" duration="0.3"
          params="ignored" delay="1"/>
        <ActionScene name="replaceScene" target="layout/next.kel" transition="TransitionFade"/>
        <ActionScene name="pushScene" target="layout/next.kel" duration="2"/>
        <ActionScene target="layout/next.kel"/>
        <Action name="hide" target="x" params="y" delay="0.5"/><Action target="nothing"/></EventHandler>)"));
    const auto& actions = reader->m_eventHandlers[0]->getActions();
    // Six elements give four actions, because the ActionScene and the Action without a name are
    // dropped.
    ASSERT_EQ(actions.size(), 4u);
    // The params attribute "ignored" is overruled by the joined text.
    EXPECT_EQ(actions[0]->getParams(), "TransitionFade 0.3");
    EXPECT_FLOAT_EQ(actions[0]->getDelay(), 1);
    EXPECT_EQ(actions[1]->getParams(), "TransitionFade");
    // A duration without a transition is dropped, as there is nothing it could time.
    EXPECT_EQ(actions[2]->getParams(), "");
    EXPECT_EQ(actions[2]->getName(), "pushScene");
    // The plain Action follows directly at index 3, since the nameless ActionScene before it took
    // no slot. Its params are taken as written.
    EXPECT_EQ(actions[3]->getTarget(), "x");
    EXPECT_EQ(actions[3]->getParams(), "y");
    EXPECT_FLOAT_EQ(actions[3]->getDelay(), 0.5f);
    // Reading the layout sets the reader, which run() has to do by hand.
    EXPECT_EQ(actions[3]->getReader(), reader);
}

TEST_F(EventActions, DirectorVerbs) {
    run("pause");
    EXPECT_TRUE(director()->isPaused());
    run("resume");
    EXPECT_FALSE(director()->isPaused());
    // The timer registers "box" with the scheduler, so that pauseAllTargets has a target there to
    // pause.
    node("box")->scheduleOnce([](float) {}, 1, "t");
    animation("anim")->playAction();
    run("pauseAllTargets");
    EXPECT_TRUE(director()->getScheduler()->isTargetPaused(node("box")));
    // 60 frames are 1 s, the full length of the move. Had it kept running, x would be 10 by now.
    frames(60);
    EXPECT_FLOAT_EQ(node("box")->getPositionX(), 0);  // actions stopped too
    run("pushScene", "layout/next.kel");
    frames(1);
    EXPECT_EQ(director()->getSceneStackSize(), 2u);
    run("popScene");
    frames(1);
    EXPECT_EQ(director()->getSceneStackSize(), 1u);
    run("pushScene", "layout/next.kel");
    frames(1);
    // A second push brings the stack to three, so that popToRootScene has to drop two scenes and
    // cannot be mistaken for popScene.
    run("pushScene", "layout/next.kel");
    frames(1);
    run("popToRootScene");
    frames(1);
    EXPECT_EQ(director()->getSceneStackSize(), 1u);
    // Comes last because the director counts as ended from here on.
    run("end");
    frames(1);
    EXPECT_TRUE(director()->isEnded());
}

TEST_F(EventActions, SettingsVerbsConvertTheirParams) {
    auto* s = engine::UserDefault::getInstance();
    run("setUserDefaultBool", "b1", "true");
    run("setUserDefaultBool", "b2", "TRUE");
    run("setUserDefaultInteger", "i", "42");
    run("setUserDefaultInteger", "j", "x");
    run("setUserDefaultString", "s", "hello world");
    run("setUserDefaultFloat", "f", "2.5");
    EXPECT_TRUE(s->getBoolForKey("b1", false));
    // Anything but the exact text "true" is stored as false. The default of true shows that a
    // value was written, as a missing key would return true.
    EXPECT_FALSE(s->getBoolForKey("b2", true));
    EXPECT_EQ(s->getIntegerForKey("i"), 42);
    // Text that is no number becomes 0. The default of 7 rules out a missing key.
    EXPECT_EQ(s->getIntegerForKey("j", 7), 0);
    // The space survives: the params are taken whole here, while the scene verbs split them.
    EXPECT_EQ(s->getStringForKey("s"), "hello world");
    EXPECT_FLOAT_EQ(s->getFloatForKey("f"), 2.5f);
}

TEST_F(EventActions, CacheVerbs) {
    // This local hides the fixture's frames(), which is why the calls below are written
    // AnimTest::frames(1).
    auto* frames = engine::SpriteFrameCache::getInstance();
    auto* textures = engine::TextureCache::getInstance();
    run("addSpriteFramesWithFile", "image/sheet.plist");
    ASSERT_NE(frames->getSpriteFrameByName("left.png"), nullptr);
    run("removeSpriteFramesFromFile", "image/sheet.plist");
    EXPECT_EQ(frames->getSpriteFrameByName("left.png"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("right.png"), nullptr);
    run("addSpriteFramesWithFile", "image/sheet.plist");  // loads again once removed
    run("removeSpriteFrameByName", "left.png");
    EXPECT_EQ(frames->getSpriteFrameByName("left.png"), nullptr);
    EXPECT_NE(frames->getSpriteFrameByName("right.png"), nullptr);
    AnimTest::frames(1);  // new frames are held by the release pool until the frame ends
    run("removeUnusedSpriteFrames");
    EXPECT_EQ(frames->getSpriteFrameByName("right.png"), nullptr);
    run("addSpriteFramesWithFile", "image/sheet.plist");
    run("removeSpriteFrames");
    EXPECT_EQ(frames->getSpriteFrameCount(), 0u);

    ASSERT_NE(textures->addImage("image/a.png"), nullptr);
    size_t m = mark();
    run("dumpCachedTextureInfo");
    // Two lines: the one for the verb and the cache report.
    ASSERT_EQ(since(m).size(), 2u);
    EXPECT_EQ(since(m)[1], "CachedTextureInfo: " + textures->getCachedTextureInfo());
    run("removeTextureForKey", "image/a.png");
    EXPECT_EQ(textures->getTextureForKey("image/a.png"), nullptr);
    textures->addImage("image/b.png");
    // Lets the release pool drop the new texture. Until then it would still count as used and the
    // verb below would keep it.
    AnimTest::frames(1);
    m = mark();
    run("removeUnusedTextures");
    EXPECT_EQ(textures->getTextureCount(), 0u);
    // The report is written after the removal, as it matches the state of the emptied cache.
    EXPECT_EQ(since(m).back(), "CachedTextureInfo: " + textures->getCachedTextureInfo());
    textures->addImage("image/b.png");
    // Needs no frame first, unlike removeUnusedTextures.
    run("removeAllTextures");
    EXPECT_EQ(textures->getTextureCount(), 0u);
}

TEST_F(EventActions, AddChildLoadsUnderTheSourceOrTheNamedParent) {
    // The target is the layout file and the params name the parent.
    run("addChild", "layout/piece.kel", "b", node("a"));
    EXPECT_NE(node("a")->getChildByName("piece"), nullptr);  // the source wins
    // The source is an animation, which can have no children, so the parent named in the params is
    // used.
    run("addChild", "layout/piece.kel", "b", animation("anim"));
    EXPECT_NE(node("b")->getChildByName("piece"), nullptr);
    run("addChild", "layout/piece.kel", "", nullptr);  // loaded, added nowhere
}

// Node verbs: the node named by target, else the source; a params name replaces either.
TEST_F(EventActions, NodeVerbsChooseTheirNode) {
    run("hide", "", "", node("a"));
    EXPECT_FALSE(node("a")->isVisible());
    run("show", "a", "", node("b"));
    EXPECT_TRUE(node("a")->isVisible());
    // Target and source are both "a", yet the params name sends the verb to "b" and leaves "a"
    // visible.
    run("hide", "a", "b", node("a"));
    EXPECT_FALSE(node("b")->isVisible());
    EXPECT_TRUE(node("a")->isVisible());
    // A target that names nothing falls back to the source, and "b" was hidden above, so toggling
    // shows it.
    run("toggleVisible", "nothing", "", node("b"));
    EXPECT_TRUE(node("b")->isVisible());
    run("hide", "anim", "", node("b"));  // an animation is not a node: the source
    EXPECT_FALSE(node("b")->isVisible());
    run("toggleVisible", "a", "nothing");  // a params name that is nothing keeps the target
    EXPECT_FALSE(node("a")->isVisible());

    size_t m = mark();
    run("hide", "nothing", "", animation("anim"));  // no node at all: nothing, no message
    run("jump", "nothing");
    EXPECT_EQ(since(m), (std::vector<std::string>{"doAction hide", "doAction jump"}));
    // With a node found, an unknown verb is reported. Above, the same verb stayed silent for lack
    // of a node.
    run("jump", "a");
    EXPECT_TRUE(logged("Invalid action jump "));

    // Gives "box" a running action, without which a count of 0 would prove nothing.
    animation("anim")->playAction();
    run("stopAllActions", "box");
    EXPECT_EQ(node("box")->getNumberOfRunningActions(), 0u);
    run("removeChildren", "a");
    EXPECT_EQ(node("a")->getChildrenCount(), 0u);
    // Keeps the node alive once it has left the tree, so that its parent can still be asked for.
    engine::RefPtr<engine::Node> b(node("b"));
    run("removeSelf", "b");
    EXPECT_EQ(b->getParent(), nullptr);
    engine::RefPtr<engine::Node> a(node("a"));
    run("removeNode", "", "", a.get());
    EXPECT_EQ(a->getParent(), nullptr);
    run("");  // an empty verb does nothing
}

// A handler that removes its own layout keeps running its list safely.
TEST_F(EventActions, HandlerRemovingItsOwnLayoutFinishesItsList) {
    // The order matters: the removal comes first, so the sound can be played only if the list goes
    // on after its node has left the tree.
    read(R"(<Node name="dialog" width="100" height="100">
        <EventHandler event="onTouch"><Action name="removeSelf"/><Action name="playEffect" target="sound/click.mp3"/>
        </EventHandler></Node>)");
    engine::Director::getInstance()->getEventDispatcher()->dispatchTouch(engine::EventTouch::EventCode::BEGAN,
                                                                         0, engine::Vec2(50, 50));
    engine::Director::getInstance()->getEventDispatcher()->dispatchTouch(engine::EventTouch::EventCode::ENDED,
                                                                         0, engine::Vec2(50, 50));
    frames(1);
    EXPECT_EQ(audio->plays().size(), 1u);
    EXPECT_EQ(scene->getChildByName("dialog"), nullptr);
}

}  // namespace
