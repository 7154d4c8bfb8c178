// Layout objects that go away while the layout lives: names and tags, handlers, animations and delayed
// runs notice it; re-entrant starts and stops; zero-length loops; the order of a layout's enter and exit
// handlers; a layout that replaces its own scene.
#include <functional>

#include "AnimTest.h"
#include "engine/base/WeakPtr.h"
#include "framework/KelController.h"
#include "framework/KelDirector.h"
#include "framework/animation/KelScriptDump.h"
#include "framework/debug/LayoutDump.h"
#include "framework/event/KelEventAction.h"

namespace {

using Events = std::vector<std::string>;

// A root controller that reads its layout's names as it leaves.
std::vector<std::string> g_seen;
class NameReader : public kel::KelController {
    KEL_DECLARE_CLASS(NameReader)
  public:
    void leaveStage() override {
        kel::KelController::leaveStage();
        g_seen.push_back(m_reader && m_reader->getNode("root") ? "root" : "none");
    }
};
KEL_REGISTER_CLASS(NameReader)

class Lifetime : public AnimTest {
  protected:
    // Reads the layout and lets one frame pass, so that the frame's release pool holds none of it.
    engine::Node* load(const std::string& xml) {
        engine::Node* root = read(xml);
        frames(1);
        return root;
    }
    void run(const std::string& verb, const std::string& target = "", const std::string& params = "",
             engine::Ref* source = nullptr) {
        engine::RefPtr<kel::KelEventAction> a(kel::KelEventAction::create(verb, target, params, 0));
        a->setReader(reader);
        a->doAction(source);
    }
    // Takes the named node out of the tree; nothing else holds it, so it is freed.
    void removeAndFree(const std::string& name) {
        engine::WeakPtr<engine::Node> n(node(name));
        ASSERT_TRUE(n);
        n->removeFromParent();
        ASSERT_TRUE(n.expired());
    }
    // The played files, by their last path element.
    Events plays() const {
        Events out;
        for (const auto& p : audio->plays())
            out.push_back(p.path.substr(p.path.rfind('/') + 1));
        return out;
    }
};

// A removed and freed object reads null by its name and tag; a verb naming it does what it does for an
// unknown name (here: falls back to its source).
TEST_F(Lifetime, NamesAndTagsOfFreedObjectsReadNull) {
    load(R"(<Node name="root" width="960" height="640"><Node name="a" tag="5"><Node name="a1"/></Node>
        <Node name="b"/><Button name="w" tag="6"/></Node>)");
    run("removeSelf", "a");
    EXPECT_EQ(reader->getNode("a"), nullptr);
    EXPECT_EQ(reader->getRef("a"), nullptr);
    EXPECT_EQ(reader->getRef("a1"), nullptr);
    EXPECT_EQ(reader->getRefByTag(5), nullptr);
    run("hide", "a", "", node("b"));
    EXPECT_FALSE(node("b")->isVisible());
    run("show", "b", "a");  // a dead params name keeps the target
    EXPECT_TRUE(node("b")->isVisible());
    run("addChild", "layout/piece.kel", "a");  // no parent: loaded, added nowhere

    removeAndFree("w");
    EXPECT_EQ(reader->getWidget("w"), nullptr);
    EXPECT_EQ(reader->getRefByTag(6), nullptr);
    const std::string dump = kel::LayoutDump::dump(node("root"), reader, false);
    EXPECT_EQ(dump.find("\"a\":"), std::string::npos);
}

// A handler whose node was freed does nothing when the layout enters again.
TEST_F(Lifetime, HandlerOfAFreedNodeDoesNothing) {
    engine::RefPtr<engine::Node> root(load(R"(<Node name="root" width="960" height="640"><Node name="child">
            <EventHandler event="onEnter" action="hide"/></Node></Node>)"));
    EXPECT_EQ(countLogged("doAction hide"), 1u);
    removeAndFree("child");
    root->removeFromParent();
    scene->addChild(root.get());
    EXPECT_EQ(countLogged("doAction hide"), 1u);
    EXPECT_EQ(reader->m_eventHandlers[0]->getTarget(), nullptr);
}

// Every way of reaching an animation whose node was freed: nothing runs, nothing is reported.
TEST_F(Lifetime, AnimationOfAFreedNodeDoesNothing) {
    const std::string layout = R"(<Node name="root" width="960" height="640">
        <Node name="box"><Animation name="anim" tag="7" unitTime="0.1"><Channel type="MoveTo">
          <KeyFrame index="10" positionX="100" positionY="0"/></Channel></Animation></Node>
        <Node name="other"><Animation name="first" unitTime="0.1" next="anim"><Channel type="MoveTo">
          <KeyFrame index="1" positionX="10" positionY="0"/></Channel></Animation></Node></Node>)";
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"startAnimation", [&] { run("startAnimation", "anim"); }},
        {"stopAnimation", [&] { run("stopAnimation", "anim"); }},
        {"stopAllAnimation", [&] { run("stopAllAnimation"); }},
        {"stop by tag", [&] { reader->getAnimationManager()->stop(7); }},
        {"next", [&] { animation("first")->playAction(); }},
    };
    for (const auto& [name, reach] : cases) {
        SCOPED_TRACE(name);
        events.clear();
        scene->removeAllChildren();
        load(layout);
        kel::KelAnimation* anim = animation("anim");
        anim->playAction();
        frames(5);
        listen(anim);
        removeAndFree("box");
        EXPECT_FALSE(anim->isPlaying());
        reach();
        frames(30);
        EXPECT_TRUE(events.empty());
        EXPECT_FALSE(anim->isPlaying());
    }
}

// The "next" chain walks the animations while a "Start" handler removes the whole layout.
TEST_F(Lifetime, NextChainSurvivesAStartHandlerFreeingTheLayout) {
    engine::WeakPtr<engine::Node> root(load(R"(<Node name="root" width="960" height="640"><Node name="box">
        <Animation name="A" unitTime="0.1" next="B"><Channel type="MoveTo">
          <KeyFrame index="1" positionX="10" positionY="0"/></Channel></Animation>
        <Animation name="B"><EventHandler event="onAnimationStart" action="removeSelf" target="root"/>
        </Animation><Animation name="C"/><Animation name="B"/></Node></Node>)"));
    engine::WeakPtr<kel::KelReader> layout(reader);
    animation("A")->playAction();
    frames(10);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_TRUE(root.expired());
    EXPECT_TRUE(layout.expired());
}

// A delayed run from the layout root: a screen removed for good is freed and runs nothing; one covered by
// a pushed scene and popped again runs it once it is back, with the time it had left.
TEST_F(Lifetime, DelayedRunsOfTheRootNeitherKeepTheScreenNorOutliveIt) {
    const std::string layout = R"(<Node name="root" width="960" height="640">
        <EventHandler event="onEnter"><Action name="playEffect" target="sound/click.mp3" delay="1"/>
        </EventHandler></Node>)";
    engine::WeakPtr<engine::Node> root(load(layout));
    frames(30);
    root->removeFromParent();
    EXPECT_TRUE(root.expired());
    frames(90);
    EXPECT_TRUE(audio->plays().empty());

    load(layout);  // 1 frame
    frames(30);
    auto* director = engine::Director::getInstance();
    director->pushScene(engine::Scene::create());
    frames(120);  // the timers of the first one still count: 32 frames of 60 gone
    EXPECT_TRUE(audio->plays().empty());
    director->popScene();
    frames(1);  // the switch back, after the timers
    frames(26);
    EXPECT_TRUE(audio->plays().empty());
    frames(2);
    EXPECT_EQ(plays(), Events{"click.mp3"});
}

// Stopping from a "Stop" handler and starting from a "Start" handler of the same animation: no recursion,
// each event once.
TEST_F(Lifetime, StartAndStopFromTheirOwnHandlersDoNotRecurse) {
    struct Case {
        const char* handler;
        const char* trigger;
        Events expected;
    } cases[] = {
        {R"(<EventHandler event="onAnimationStop" action="stopAllAnimation"/>)",
         "stopAnimation",
         {"a:Start", "a:Stop"}},
        {R"(<EventHandler event="onAnimationStop" action="stopAnimation" target="a"/>)",
         "stopAllAnimation",
         {"a:Start", "a:Stop"}},
        {R"(<EventHandler event="onAnimationStart" action="startAnimation" target="a"/>)", "", {"a:Start"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        events.clear();
        scene->removeAllChildren();
        load(boxLayout(std::string(R"(<Animation name="a" unitTime="0.1"><Channel type="MoveTo">
            <KeyFrame index="10" positionX="100" positionY="0"/></Channel>)") +
                       c.handler + "</Animation>"));
        listen(animation("a"));
        run("startAnimation", "a");
        frames(5);
        if (*c.trigger) run(c.trigger, "a");
        EXPECT_EQ(events, c.expected);
    }
}

// A channel whose key frames are all at index 0 takes no time: with a loop of -1 it plays once.
TEST_F(Lifetime, ZeroLengthChannelPlaysOnceWhateverItsLoop) {
    load(boxLayout(R"(<Animation name="a" loop="-1"><Channel type="Effect">
        <KeyFrame index="0" effect="sound/click.mp3"/></Channel></Animation>
        <Animation name="b"><Channel type="Effect" loop="3"><KeyFrame index="0" effect="sound/bg.mp3"/>
        </Channel></Animation>)"));
    animation("a")->playAction();
    animation("b")->playAction();
    frames(10);
    EXPECT_EQ(plays(), (Events{"click.mp3", "bg.mp3"}));
}

// "onEnter" runs after every child of the root entered, whatever its z-order; "onExit" before any leaves.
TEST_F(Lifetime, LayoutHandlersRunAfterEveryChildEnteredAndBeforeAnyLeaves) {
    engine::RefPtr<engine::Node> root(load(R"(<Node name="root" width="960" height="640">
        <EventHandler event="onEnter" action="playEffect" target="sound/bg.mp3"/>
        <EventHandler event="onExit" action="playEffect" target="sound/bg.mp3"/>
        <KelReader src="layout/zchild.kel" zorder="1"/><KelReader src="layout/zchild.kel" zorder="-1"/>
        </Node>)"));
    EXPECT_EQ(plays(), (Events{"click.mp3", "click.mp3", "bg.mp3"}));
    root->removeFromParent();
    EXPECT_EQ(plays(), (Events{"click.mp3", "click.mp3", "bg.mp3", "bg.mp3", "click.mp3", "click.mp3"}));
}

// A layout that empties its own root takes its clean-up node out too: the reader still lives as long as
// the root, so the root's controllers can use it as the screen leaves.
TEST_F(Lifetime, ReaderOutlivesItsCleanUpNodeWhileTheRootLives) {
    engine::FileUtils::getInstance()->setSearchPaths({std::string(KEL_TEST_FIXTURES) + "/framework_anim"});
    g_seen.clear();
    engine::WeakPtr<engine::Node> root(kel::KelDirector::load(nullptr, "layout/emptied.kel", nullptr));
    ASSERT_TRUE(root);
    scene->addChild(root.get());
    frames(2);
    EXPECT_EQ(root->getChildrenCount(), 0u);
    root->removeFromParent();
    EXPECT_EQ(g_seen, Events{"root"});
    EXPECT_TRUE(root.expired());
}

// A layout that replaces its own scene during the run: the dump is of the scene running at the end.
TEST_F(Lifetime, RunThatReplacesItsSceneGivesTheSceneRunningAtTheEnd) {
    engine::Director::getInstance()->reset();
    engine::Director::getInstance()->setView(new engine::View(engine::Size(960, 640)));
    const kel::KelScriptDump::Run run = kel::KelScriptDump::loadAndRun("layout/replacer.kel", 1.0f);
    ASSERT_NE(run.root, nullptr);
    ASSERT_NE(run.reader, nullptr);
    EXPECT_EQ(run.root.get(), engine::Director::getInstance()->getRunningScene());
    EXPECT_NE(run.reader->getNode("after"), nullptr);
    const std::string dump = kel::LayoutDump::dump(run.root.get(), run.reader.get(), false);
    EXPECT_NE(dump.find("\"second\""), std::string::npos);
    EXPECT_EQ(dump.find("\"before\""), std::string::npos);
}

}  // namespace
