/*
 * Drives the message, tip, confirm and option dialogs through the real engine without a window or
 * sound: the fixture sets up a 960 x 640 view, a null audio backend and a settings store of its
 * own, then the tests open dialogs on `scene` and touch them through the event dispatcher. Results
 * are read back from the node tree, the callbacks, the audio backend and the stored settings. Time
 * passes only when a test calls frames, so the timed cases do not depend on the machine's speed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/Slider.h"
#include "framework/KelDirector.h"
#include "lobby/common/ConfirmController.h"
#include "lobby/common/MessageController.h"

using namespace engine;
using kel::ConfirmController;
using kel::MessageController;

namespace {
class DialogTest : public ::testing::Test {
  protected:
    // The director is reset first because it is a singleton that outlives a single test. The view,
    // the paths and the store are in place before the scene starts, as the dialogs load layouts
    // and read settings from them.
    void SetUp() override {
        auto* d = Director::getInstance();
        d->reset();
        d->setView(new View(Size(960, 640)));
        d->getView()->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
        FileUtils::getInstance()->setResourceRoot(KEL_RESOURCE_DIR);
        // The process id in the path keeps test processes that run side by side out of each
        // other's files.
        FileUtils::getInstance()->setWritablePath(std::string(KEL_TEST_BINARY_DIR) + "/dialogs-writable-" +
                                                  std::to_string(getpid()) + "/");
        FileUtils::getInstance()->setSearchPaths({"game_resources", "main_resources"});
        store = std::string(KEL_TEST_BINARY_DIR) + "/dialogs-" + std::to_string(getpid()) + ".sqlite";
        // Process ids are used again, so a store left by an earlier process could carry its
        // settings into this test.
        unlink(store.c_str());
        UserDefault::setStorePath(store);
        auto backend = std::make_unique<NullAudioBackend>();
        // The pointer has to be taken before the move below; afterwards `backend` is empty and
        // get() would give null.
        audio = backend.get();
        AudioEngine::setBackend(std::move(backend));
        scene = Scene::create();
        d->runWithScene(scene);
        frames(1);
    }
    // The director is reset while the store path is still set; the path is let go next and the
    // file deleted last.
    void TearDown() override {
        Director::getInstance()->reset();
        UserDefault::setStorePath("");
        unlink(store.c_str());
    }
    // Each step is 1/60 s of game time, so frames(60) is one second however fast the loop runs.
    static void frames(int n) {
        for (int i = 0; i < n; ++i)
            Director::getInstance()->mainLoop(1.0f / 60);
    }
    // A tap at the centre of a node, as a player's finger gives it.
    static void tap(Node* node) {
        Vec2 p = node->convertToWorldSpace(
            Vec2(node->getContentSize().width / 2, node->getContentSize().height / 2));
        tapAt(p);
    }
    // Both events come from touch 0 at one point with no frame between them, so what a test checks
    // straight after a tap has happened inside the dispatch itself.
    static void tapAt(Vec2 p) {
        auto* d = Director::getInstance()->getEventDispatcher();
        d->dispatchTouch(EventTouch::EventCode::BEGAN, 0, p);
        d->dispatchTouch(EventTouch::EventCode::ENDED, 0, p);
    }
    // Searches depth first and gives the first match, the root included. When two dialogs hold the
    // same name, search from the dialog's own root; a null root gives null, so calls can be
    // nested.
    static Node* find(Node* root, const std::string& name) {
        if (!root) return nullptr;
        if (root->getName() == name) return root;
        for (Node* c : root->getChildren())
            if (Node* hit = find(c, name)) return hit;
        return nullptr;
    }
    Scene* scene = nullptr;
    NullAudioBackend* audio = nullptr;
    std::string store;
};
}  // namespace

TEST_F(DialogTest, MessageShowsTextAndATapClosesItWithoutCallback) {
    MessageController::show(scene, "网络连接失败");
    Node* root = find(scene, "messageDialog");
    ASSERT_NE(root, nullptr);
    auto* msg = dynamic_cast<Label*>(find(root, "msg"));
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->getString(), "网络连接失败");
    // (10, 10) is in the corner of the 960 x 640 design area, so this shows that the tap need not
    // hit the middle. No callback was given, and closing has to work without one.
    tapAt(Vec2(10, 10));
    EXPECT_EQ(find(scene, "messageDialog"), nullptr);
}

// The callback belongs to leaving the scene, not to the tap: the first dialog is tapped away, the
// second is never touched and goes with its scene.
TEST_F(DialogTest, MessageCallbackRunsOnceOnLeavingAlsoWhenTheSceneIsReplaced) {
    int calls = 0;
    Ref* seen = nullptr;
    MessageController::show(scene, "a", [&](Ref* r) {
        ++calls;
        seen = r;
    });
    Node* root = find(scene, "messageDialog");
    tapAt(Vec2(480, 320));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, root);
    MessageController::show(scene, "b", [&](Ref*) { ++calls; });
    Director::getInstance()->replaceScene(Scene::create());
    // The replacement gets a frame to take effect; the count then goes from 1 to 2, one call for
    // each dialog.
    frames(1);
    EXPECT_EQ(calls, 2);
}

TEST_F(DialogTest, MessageTextSurvivesLeavingAndEnteringAgain) {
    Node* holder = Node::create();
    scene->addChild(holder);
    MessageController::show(holder, std::string("保存的文本"));
    // Removing the holder drops the scene's reference; `keep` holds it alive until it is added
    // back.
    RefPtr<Node> keep(holder);
    holder->removeFromParentAndCleanup(false);
    scene->addChild(holder);
    auto* msg = dynamic_cast<Label*>(find(holder, "msg"));
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->getString(), "保存的文本");
}

TEST_F(DialogTest, TipRemovesItselfAfterAFewSeconds) {
    MessageController::tip(scene, "已复制");
    Node* root = find(scene, "tipRoot");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(dynamic_cast<Label*>(find(root, "msg"))->getString(), "已复制");
    // One second in, the tip still has to be there; the 120 frames below bring the total to three
    // seconds, by which it must be gone.
    frames(60);
    EXPECT_NE(find(scene, "tipRoot"), nullptr);
    frames(120);
    EXPECT_EQ(find(scene, "tipRoot"), nullptr);
}

TEST_F(DialogTest, ConfirmOkRemovesTheDialogBeforeTheCallback) {
    // Starts as true so that the check below also fails when the callback never runs.
    bool inTreeDuringCallback = true;
    Ref* sender = nullptr;
    ConfirmController::confirm(scene, "确定退出?", [&](Ref* s) {
        sender = s;
        inTreeDuringCallback = find(scene, "confirmDialog") != nullptr;
    });
    Node* ok = find(scene, "ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(dynamic_cast<Label*>(find(scene, "msg"))->getString(), "确定退出?");
    tap(ok);
    // Compares addresses only: the button's dialog has been removed by now, so `ok` is not to be
    // dereferenced.
    EXPECT_EQ(sender, ok);
    EXPECT_FALSE(inTreeDuringCallback);
    EXPECT_EQ(find(scene, "confirmDialog"), nullptr);
}

TEST_F(DialogTest, ConfirmCancelClosesAndRunsOnlyTheCancelCallback) {
    int okCalls = 0;
    ConfirmController::confirm(scene, "q", [&](Ref*) { ++okCalls; });
    tap(find(scene, "cancel"));
    EXPECT_EQ(find(scene, "confirmDialog"), nullptr);
    EXPECT_EQ(okCalls, 0);

    // The call above passes no cancel callback. Here the layout is loaded directly, so that the
    // test can reach the component and set both callbacks itself.
    Node* root = kel::KelDirector::getInstance()->addNode(scene, "layout/confirm.kel", nullptr);
    auto* c = dynamic_cast<ConfirmController*>(root->getComponent("ConfirmController"));
    ASSERT_NE(c, nullptr);
    Ref* cancelSender = nullptr;
    c->m_okCallback = [&](Ref*) { ++okCalls; };
    c->m_cancelCallback = [&](Ref* s) { cancelSender = s; };
    Node* cancel = find(root, "cancel");
    tap(cancel);
    EXPECT_EQ(cancelSender, cancel);
    EXPECT_EQ(okCalls, 0);
}

// Follows a setting in both directions: from the stored value to the control, from the control to
// the volume or the store, and back into a dialog opened afresh.
TEST_F(DialogTest, OptionsBindSlidersToVolumesAndBoxesToSettings) {
    std::string music = std::string(KEL_TEST_BINARY_DIR) + "/dialog-music.mp3";
    std::ofstream(music) << "ID3";
    auto* director = kel::KelDirector::getInstance();
    director->playMusic(music, true);
    ASSERT_EQ(audio->plays().size(), 1u);
    // The backend's id for this play is kept so that the volume of this very sound can be asked
    // for after the drag.
    int musicId = audio->plays()[0].id;

    Node* root = director->addNode(scene, "layout/option.kel", nullptr);
    ASSERT_NE(root, nullptr);
    auto* musicSlider = dynamic_cast<ui::Slider*>(find(root, "music_value"));
    auto* effectSlider = dynamic_cast<ui::Slider*>(find(root, "effect_value"));
    auto* vibrate = dynamic_cast<ui::CheckBox*>(find(root, "enable_vibrate"));
    // All the casts are checked together, since the lines below use the three pointers without
    // looking again.
    ASSERT_TRUE(musicSlider && effectSlider && vibrate);
    EXPECT_EQ(musicSlider->getPercent(), 50);
    EXPECT_EQ(effectSlider->getPercent(), 50);
    EXPECT_TRUE(vibrate->isSelected());

    // Drag the music thumb to the left end of the bar.
    Vec2 from = musicSlider->convertToWorldSpace(
        Vec2(musicSlider->getContentSize().width / 2, musicSlider->getContentSize().height / 2));
    // 40 points left of the bar's own edge, so the drag overshoots and the percent must stop at 0.
    Vec2 to = musicSlider->convertToWorldSpace(Vec2(-40, musicSlider->getContentSize().height / 2));
    auto* d = Director::getInstance()->getEventDispatcher();
    d->dispatchTouch(EventTouch::EventCode::BEGAN, 0, from);
    d->dispatchTouch(EventTouch::EventCode::MOVED, 0, to);
    d->dispatchTouch(EventTouch::EventCode::ENDED, 0, to);
    EXPECT_EQ(musicSlider->getPercent(), 0);
    EXPECT_EQ(director->getMusicVolume(), 0);
    EXPECT_FLOAT_EQ(audio->volumeOf(musicId), 0.0f);

    tap(vibrate);
    EXPECT_FALSE(vibrate->isSelected());
    // The default passed is true, so false can only come from a stored value.
    EXPECT_FALSE(UserDefault::getInstance()->getBoolForKey("enable_vibrate", true));
    // The first dialog has to go before the second is opened, so that the values below come from a
    // newly built one.
    root->removeFromParent();

    Node* again = director->addNode(scene, "layout/option.kel", nullptr);
    EXPECT_FALSE(dynamic_cast<ui::CheckBox*>(find(again, "enable_vibrate"))->isSelected());
    EXPECT_TRUE(dynamic_cast<ui::CheckBox*>(find(again, "enable_recvmesg"))->isSelected());
    EXPECT_EQ(dynamic_cast<ui::Slider*>(find(again, "music_value"))->getPercent(), 0);
}

// Runs each layout against both buttons, eight rounds in all. The corner button matters because a
// modal dialog has to stop touches outside its visible panel too.
TEST_F(DialogTest, ModalDialogsKeepTouchesFromTheScreenBelow) {
    // The screen below: one button under the middle of the panel, one in a corner outside it.
    int clicks = 0;
    // The buttons are added before any dialog and share one counter, which is reset for each
    // round.
    auto addButton = [&](Vec2 at) {
        auto* b = ui::Button::create("images/dialog/button.png");
        b->setPosition(at);
        b->addClickEventListener([&](Ref*) { ++clicks; });
        scene->addChild(b);
        return b;
    };
    ui::Button* under = addButton(Vec2(480, 320));
    ui::Button* corner = addButton(Vec2(60, 40));
    struct Case {
        const char* layout;
        const char* root;
        bool modal;
    } cases[] = {
        {"layout/confirm.kel", "confirmDialog", true},
        {"layout/option.kel", "optionDialog", true},
        {"layout/message.kel", "messageDialog", true},  // the tap closes it, and goes no further
        {"layout/tip.kel", "tipRoot", false},           // a passing note blocks nothing
    };
    for (const Case& c : cases) {
        for (ui::Button* target : {under, corner}) {
            clicks = 0;
            Node* root = kel::KelDirector::getInstance()->addNode(scene, c.layout, nullptr);
            ASSERT_NE(root, nullptr) << c.layout;
            tap(target);
            // `tap` aims at the covered button, not the dialog: a modal layout must swallow the
            // touch (0 clicks), while the tip must let it through (1).
            EXPECT_EQ(clicks, c.modal ? 0 : 1)
                << c.layout << (target == under ? " over the panel" : " corner");
            // The message dialog has already closed itself on the tap, so it may not be found; the
            // others are removed here, or they would block the next round.
            if (Node* left = find(scene, c.root)) left->removeFromParent();
            frames(1);
        }
    }
    // With the dialogs gone the buttons work again.
    clicks = 0;
    // Guards against a false pass: if the buttons had never worked, the zero counts above would
    // prove nothing.
    tap(under);
    EXPECT_EQ(clicks, 1);
}
