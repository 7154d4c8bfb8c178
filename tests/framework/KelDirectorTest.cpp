/*
 * Drives the director through layouts, scene changes, modal dialogs and sound, and checks the
 * results in the node tree, the scene stack, the log and a silent audio backend. The director, the
 * engine and the settings are shared by the whole process, so the fixture resets the stored
 * volumes, the backend and the probe's list before each test. Tests step a frame after asking for
 * a scene change and only then look at the running scene. A probe controller, attached by class
 * name from the layouts, shows when controllers are created, entered and freed.
 */
#include <unistd.h>
#include <memory>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/event/EventDispatcher.h"
#include "engine/io/UserDefault.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionScene.h"
#include "framework/KelController.h"
#include "framework/KelDirector.h"
#include "framework/reader/KelReader.h"
#include "tests/framework/FrameworkTest.h"

namespace {

using engine::RefPtr;

// Number of live probes. Tests compare it with a value taken beforehand, so probes that already
// exist do no harm.
int g_probeInstances = 0;
// Holds plain pointers without owning the nodes: good for comparing, not for use once a node may
// be gone.
std::vector<engine::Node*> g_probeEntered;

class ProbeController : public kel::KelController {
    KEL_DECLARE_CLASS(ProbeController)
  public:
    ProbeController() { ++g_probeInstances; }
    ~ProbeController() override { --g_probeInstances; }
    void enterStage() override { g_probeEntered.push_back(getOwner()); }
};
// Registration ties the class to its name, so that a layout can ask for it by text.
KEL_REGISTER_CLASS(ProbeController)

class DirectorTest : public FrameworkTest {
  protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // The process id in the file name keeps test processes running side by side out of each
        // other's settings. The path is set before the keys are deleted, so the deletion reaches
        // this store.
        engine::UserDefault::setStorePath(std::string(KEL_TEST_BINARY_DIR) + "/framework_settings-" +
                                          std::to_string(getpid()) + ".db");
        auto* ud = engine::UserDefault::getInstance();
        // Without stored values the volumes start from their defaults in every test.
        ud->deleteValueForKey("EffectsVolume");
        ud->deleteValueForKey("MusicVolume");
        auto backend = std::make_unique<engine::NullAudioBackend>();
        // The pointer is taken before the move hands ownership to the audio engine; it is valid
        // only while that backend stays installed.
        audio = backend.get();
        engine::AudioEngine::setBackend(std::move(backend));
        g_probeEntered.clear();
    }
    void TearDown() override {
        kel::KelDirector::getInstance()->stopMusic();
        FrameworkTest::TearDown();
    }
    kel::KelDirector* director() { return kel::KelDirector::getInstance(); }
    engine::Director* engineDirector() { return engine::Director::getInstance(); }
    // A whole tap: press and release with the same touch id at the same point, with no frame in
    // between.
    void touch(const engine::Vec2& p) {
        engineDirector()->getEventDispatcher()->dispatchTouch(engine::EventTouch::EventCode::BEGAN, 1, p);
        engineDirector()->getEventDispatcher()->dispatchTouch(engine::EventTouch::EventCode::ENDED, 1, p);
    }
    // The frame lets the requested scene become the running one before it is returned.
    engine::Scene* startScene() {
        director()->runScene("layout/scene_a.kel");
        frame();
        return engineDirector()->getRunningScene();
    }

    engine::NullAudioBackend* audio = nullptr;
};

TEST_F(DirectorTest, LoadAttachesOneControllerPerClass) {
    int before = g_probeInstances;
    // With no parent to hold the tree, the RefPtr keeps it alive for the test.
    RefPtr<engine::Node> root = kel::KelDirector::load(nullptr, "layout/controllers.kel", this);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getUserData(), this);
    // One new instance serves two nodes: the root and its child "a" both return the same
    // controller below.
    EXPECT_EQ(g_probeInstances, before + 1);
    auto* onRoot = dynamic_cast<ProbeController*>(root->getComponent("ProbeController"));
    ASSERT_NE(onRoot, nullptr);
    engine::Node* a = root->getChildByName("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getComponent("ProbeController"), onRoot);
    ASSERT_NE(onRoot->m_reader, nullptr);
    EXPECT_EQ(onRoot->m_reader->getNode("a"), a);
    // An unknown controller class is only logged; the rest of the layout still loads.
    EXPECT_TRUE(logged("can't find component NoSuchController "));
}

TEST_F(DirectorTest, MissingLayoutIsLoggedAndChangesNothing) {
    engine::Scene* scene = startScene();
    EXPECT_EQ(kel::KelDirector::load(nullptr, "layout/missing.kel", nullptr), nullptr);
    EXPECT_TRUE(logged("can't find kel file layout/missing.kel "));
    EXPECT_EQ(director()->replaceScene("layout/missing.kel", "TransitionFade", 0.5f), nullptr);
    // The request is logged even though the layout is missing and null is returned.
    EXPECT_TRUE(logged("replaceScene layout/missing.kel TransitionFade 0.500000"));
    EXPECT_EQ(director()->pushScene("layout/missing.kel", "", 0.5f), nullptr);
    EXPECT_EQ(director()->addNode(scene, "layout/missing.kel", nullptr), nullptr);
    frame();
    EXPECT_EQ(engineDirector()->getRunningScene(), scene);
    // A stack size of 1 shows that the failed push left nothing behind.
    EXPECT_EQ(engineDirector()->getSceneStackSize(), 1u);
}

TEST_F(DirectorTest, TreesAndControllersAreFreedWithTheirParent) {
    engine::Scene* scene = startScene();
    int before = g_probeInstances;
    engine::Node* root = director()->addNode(scene, "layout/nested.kel", nullptr);
    ASSERT_NE(root, nullptr);
    // The probe is entered by the time addNode returns, before any frame runs, and exactly once,
    // with the added root as its owner.
    EXPECT_EQ(g_probeEntered, std::vector<engine::Node*>{root});
    EXPECT_EQ(g_probeInstances, before + 1);
    frame();
    // The test holds no reference to root, so the pointer is not used after this; the instance
    // count alone shows that the controller went with it.
    root->removeFromParent();
    frame();
    EXPECT_EQ(g_probeInstances, before);
}

TEST_F(DirectorTest, AddNodeWithoutParent) {
    RefPtr<engine::Node> n = director()->addNode(nullptr, "layout/dialog.kel", this);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->getParent(), nullptr);
    EXPECT_EQ(n->getUserData(), this);
}

TEST_F(DirectorTest, TransitionsByExactName) {
    RefPtr<engine::Scene> plain = engine::Scene::create();
    const char* names[] = {"TransitionRotoZoom", "TransitionMoveInL",       "TransitionFade",
                           "TransitionPageTurn", "TransitionProgressOutIn", "TransitionCrossFade",
                           "TransitionSlideInT"};
    for (const char* name : names) {
        auto* t = dynamic_cast<engine::TransitionScene*>(
            kel::KelDirector::getTransitionScene(name, 0.3f, plain.get()));
        ASSERT_NE(t, nullptr) << name;
        // Putting the prefix back before the type's name must give the requested name, so a name
        // mapped to the wrong transition fails here.
        EXPECT_EQ(std::string("Transition") + engine::TransitionScene::typeName(t->getType()), name);
        EXPECT_FLOAT_EQ(t->getDuration(), 0.3f);
        EXPECT_EQ(t->getInScene(), plain.get());
    }
    // Wrong case, a missing prefix, a trailing space or the bare prefix all give back the scene
    // itself, unwrapped.
    for (const char* name : {"", "transitionFade", "TransitionFADE", "Fade", "TransitionFade ", "Transition"})
        EXPECT_EQ(kel::KelDirector::getTransitionScene(name, 0.3f, plain.get()), plain.get()) << name;
}

TEST_F(DirectorTest, ReplaceSceneHonoursTheDuration) {
    engine::Scene* first = startScene();
    engine::Scene* t = director()->replaceScene("layout/scene_b.kel", "TransitionFade", 0.5f);
    // What comes back is the transition around the new scene, not the scene itself.
    ASSERT_NE(dynamic_cast<engine::TransitionScene*>(t), nullptr);
    // 0.5 s at a fixed step of 1/60 s: the new scene runs on its own after 30 frames.
    for (int i = 0; i < 29; ++i)
        frame();
    // After 29 frames 29/60 = 0.483 s have passed, less than 0.5, so the transition is still the
    // running scene and the old scene runs beneath it.
    EXPECT_EQ(engineDirector()->getRunningScene(), t);
    EXPECT_TRUE(first->isRunning());
    // Going to 32 frames leaves a little room past the 30th for rounding and for the switch
    // itself.
    for (int i = 0; i < 3; ++i)
        frame();
    engine::Scene* running = engineDirector()->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->getName(), "sceneB");
}

TEST_F(DirectorTest, WrongCaseSwitchesAtOnce) {
    startScene();
    engine::Scene* s = director()->replaceScene("layout/scene_b.kel", "transitionfade", 0.5f);
    ASSERT_NE(s, nullptr);
    // An unknown transition name drops the duration too: the plain scene takes over at the next
    // frame.
    EXPECT_EQ(dynamic_cast<engine::TransitionScene*>(s), nullptr);
    frame();
    EXPECT_EQ(engineDirector()->getRunningScene(), s);
}

TEST_F(DirectorTest, PushSceneKeepsTheCoveredScene) {
    engine::Scene* first = startScene();
    engine::Scene* pushed = director()->pushScene("layout/scene_b.kel", "", 0.5f);
    ASSERT_NE(pushed, nullptr);
    frame();
    EXPECT_EQ(engineDirector()->getRunningScene(), pushed);
    EXPECT_EQ(engineDirector()->getSceneStackSize(), 2u);
    // Popping brings back the very same scene object, not a reloaded one.
    engineDirector()->popScene();
    frame();
    EXPECT_EQ(engineDirector()->getRunningScene(), first);
}

TEST_F(DirectorTest, DialogModeSwallowsAndClosesOutside) {
    engine::Scene* scene = startScene();
    RefPtr<engine::Node> dialog = director()->addNode(scene, "layout/dialog.kel", nullptr);
    ASSERT_NE(dialog, nullptr);
    bool reachedBelow = false;
    auto* below = engine::EventListenerTouchOneByOne::create();
    // The assignment is also the return value: a touch that got past the dialog would set the flag
    // and be claimed here.
    below->onTouchBegan = [&](engine::Touch*, engine::Event*) { return reachedBelow = true; };
    engineDirector()->getEventDispatcher()->addEventListenerWithFixedPriority(below, 1);

    // The empty rectangle makes the node's own area count as the inside; compare the explicit
    // rectangle in the next test.
    kel::KelDirector::enableDialogMode(dialog.get(), engine::Rect(), true);
    // Inside the dialog's own area (it stands at 300, 200): swallowed, kept.
    touch(engine::Vec2(310, 210));
    frame();
    EXPECT_EQ(dialog->getParent(), scene);
    EXPECT_FALSE(reachedBelow);
    // Outside: swallowed too, removed after 0.1 s.
    touch(engine::Vec2(10, 10));
    EXPECT_TRUE(logged("enableDialogMode node name == dialog"));
    EXPECT_FALSE(reachedBelow);
    // Five frames are 0.083 s, short of the 0.1 s delay, so the dialog is still there; two more
    // make 0.117 s and it is gone.
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(dialog->getParent(), scene);
    for (int i = 0; i < 2; ++i)
        frame();
    // The RefPtr keeps the dialog alive after its removal, so its parent can still be asked for.
    EXPECT_EQ(dialog->getParent(), nullptr);
}

TEST_F(DirectorTest, DialogModeWithoutClosingKeepsTheNode) {
    engine::Scene* scene = startScene();
    RefPtr<engine::Node> dialog = director()->addNode(scene, "layout/dialog.kel", nullptr);
    kel::KelDirector::enableDialogMode(dialog.get(), engine::Rect(0, 0, 10, 10), false);
    touch(engine::Vec2(900, 600));
    // Twenty frames are 0.33 s, well past the 0.1 s after which a closing dialog would have gone.
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_EQ(dialog->getParent(), scene);
    EXPECT_TRUE(logLines.empty() || !logged("enableDialogMode node name == dialog"));
}

TEST_F(DirectorTest, ChatBackgroundRemovesItsParent) {
    engine::Scene* scene = startScene();
    RefPtr<engine::Node> panel = director()->addNode(scene, "layout/chat.kel", nullptr);
    RefPtr<engine::Node> bg = panel->getChildByName("chatBg");
    ASSERT_NE(bg, nullptr);
    // Dialog mode is set on the background, yet closing takes away the whole panel: the
    // background's area decides what is outside, its parent is what gets removed.
    kel::KelDirector::enableDialogMode(bg.get(), engine::Rect(), true);
    touch(engine::Vec2(60, 60));  // inside the background
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(panel->getParent(), scene);
    touch(engine::Vec2(300, 300));  // outside the background, inside the panel
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(panel->getParent(), nullptr);
    // The background stays attached to the panel, so the two leave the scene together.
    EXPECT_EQ(bg->getParent(), panel.get());
}

TEST_F(DirectorTest, VolumesDefaultAndPersist) {
    // Both keys were deleted in SetUp, so these are the defaults.
    EXPECT_EQ(director()->getEffectsVolume(), 50);
    EXPECT_EQ(director()->getMusicVolume(), 50);
    director()->setEffectsVolume(20);
    EXPECT_EQ(director()->getEffectsVolume(), 20);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("EffectsVolume", 0), 20);
    // The volume is kept between reads; writing the setting directly or opening another store shows through.
    engine::UserDefault::getInstance()->setIntegerForKey("EffectsVolume", 70);
    EXPECT_EQ(director()->getEffectsVolume(), 70);
    engine::UserDefault::setStorePath(std::string(KEL_TEST_BINARY_DIR) + "/framework_settings_other-" +
                                      std::to_string(getpid()) + ".db");
    // The 70 belongs to the first store; this one has no value for the key, so the default
    // returns.
    EXPECT_EQ(director()->getEffectsVolume(), 50);
}

TEST_F(DirectorTest, SetMusicVolumeWithoutMusic) {
    // Another test may have left an id behind; only the no-music path is of interest here.
    if (director()->getMusicId() >= 0) GTEST_SKIP() << "music id already set in this process";
    director()->setMusicVolume(30);
    // With no music the id is -1, and the volume is still remembered for later.
    EXPECT_TRUE(logged("setMusicVolume1 -1 30"));
    EXPECT_EQ(director()->getMusicVolume(), 30);
}

TEST_F(DirectorTest, MusicAndEffectsThroughTheAudioEngine) {
    director()->stopMusic();  // nothing plays yet: nothing happens
    director()->setMusicVolume(40);
    director()->playMusic("sound/music.mp3", true);
    int first = director()->getMusicId();
    ASSERT_GE(first, 0);
    // The volume of 40 out of 100 reaches the engine as 0.4.
    EXPECT_TRUE(logged("playMusic sound/music.mp3 0.400000 musicId= " + std::to_string(first)));
    director()->playMusic("sound/music.mp3", true);
    int second = director()->getMusicId();
    EXPECT_NE(second, first);
    // Playing again, even the same file, stops the earlier playback and takes a new id, so one
    // track plays at a time.
    EXPECT_FALSE(audio->isPlaying(first));
    EXPECT_EQ(audio->playingCount(), 1u);

    director()->setMusicVolume(0);
    // Unlike effects, music that is already playing follows a volume change at once.
    EXPECT_FLOAT_EQ(audio->volumeOf(second), 0.0f);
    EXPECT_TRUE(logged("setMusicVolume 0 0.000000"));
    EXPECT_TRUE(logged("setMusicVolume1 " + std::to_string(second) + " 0"));

    director()->setEffectsVolume(80);
    director()->playEffect("sound/click.mp3");
    EXPECT_TRUE(logged("playEffect sound/click.mp3 0.800000"));
    const auto& plays = audio->plays();
    ASSERT_FALSE(plays.empty());
    // The effect is the latest entry in the backend's record of plays, and 80 out of 100 became
    // 0.8.
    EXPECT_FLOAT_EQ(plays.back().volume, 0.8f);
    EXPECT_FALSE(plays.back().loop);
    director()->setEffectsVolume(0);
    EXPECT_FLOAT_EQ(audio->volumeOf(plays.back().id), 0.8f);  // effects that play keep their volume

    director()->stopMusic();
    EXPECT_FALSE(audio->isPlaying(second));
    // Stopping keeps the last id, so an id of 0 or more does not mean that music is playing.
    EXPECT_EQ(director()->getMusicId(), second);
}

}  // namespace
