// Direct input through KelInputDelegate.
#include "AnimTest.h"
#include "engine/event/EventDispatcher.h"
#include "engine/platform/Device.h"
#include "framework/event/KelInputDelegate.h"

namespace {

using engine::EventTouch;

// Records the callbacks a delegate receives as short strings, so tests can compare what was
// delivered and in which order. Switching an input on registers a listener with the dispatcher,
// and switching it off or destroying the delegate removes it again. The tests follow this through
// the listener count, taken relative to a base.
struct Recorder : kel::KelInputDelegate {
    std::vector<std::string> seen;
    // Returned from onTouchBegan. False turns the touch down.
    bool claim = true;
    bool onTouchBegan(engine::Touch*, engine::Event*) override {
        seen.push_back("began");
        return claim;
    }
    void onTouchEnded(engine::Touch*, engine::Event*) override { seen.push_back("ended"); }
    void onTouchesBegan(const std::vector<engine::Touch*>& t, engine::Event*) override {
        seen.push_back("touches:" + std::to_string(t.size()));
    }
    void onKeyPressed(engine::KeyCode k, engine::Event*) override {
        seen.push_back("key:" + std::to_string(k));
    }
    void onAcceleration(engine::Acceleration* a, engine::Event*) override {
        seen.push_back("acc:" + std::to_string(int(a->x)));
    }
};

class InputDelegate : public AnimTest {
  protected:
    engine::EventDispatcher* input() { return engine::Director::getInstance()->getEventDispatcher(); }
    void tap() {
        input()->dispatchTouch(EventTouch::EventCode::BEGAN, 0, engine::Vec2(5, 5));
        input()->dispatchTouch(EventTouch::EventCode::ENDED, 0, engine::Vec2(5, 5));
    }
};

TEST_F(InputDelegate, DefaultsAndTouchModes) {
    // Taken before the delegate exists, so listeners already present do not disturb the counts.
    const size_t base = input()->getListenerCount();
    {
        Recorder r;
        EXPECT_FALSE(r.isTouchEnabled());
        EXPECT_EQ(r.getTouchMode(), 0);
        EXPECT_EQ(r.getTouchPriority(), -1);
        r.setTouchEnabled(true);  // all at once
        tap();
        // In mode 0 a tap arrives as a batch, here of one touch. Its end leaves no entry because
        // Recorder does not override the batch version of that callback.
        EXPECT_EQ(r.seen, std::vector<std::string>{"touches:1"});
        r.seen.clear();
        r.setTouchMode(1);  // re-registered one at a time
        // The old listener was replaced: with both in place the count would be base + 2.
        EXPECT_EQ(input()->getListenerCount(), base + 1);
        tap();
        EXPECT_EQ(r.seen, (std::vector<std::string>{"began", "ended"}));
        r.seen.clear();
        r.claim = false;  // unclaimed touches get no end
        tap();
        EXPECT_EQ(r.seen, std::vector<std::string>{"began"});
        r.setTouchPriority(5);
        EXPECT_EQ(input()->getListenerCount(), base + 1);
        r.setTouchEnabled(false);
        EXPECT_EQ(input()->getListenerCount(), base);
        // Switched on again so that the destructor has a listener to remove.
        r.setTouchEnabled(true);
    }
    EXPECT_EQ(input()->getListenerCount(), base);  // destruction removes the listeners
}

TEST_F(InputDelegate, KeypadAndAccelerometer) {
    const size_t base = input()->getListenerCount();
    {
        Recorder r;
        r.setKeypadEnabled(true);
        r.setKeypadEnabled(true);  // no second listener
        EXPECT_EQ(input()->getListenerCount(), base + 1);
        input()->dispatchKeyboard(6, true);
        r.setAccelerometerEnabled(true);
        // Enabling the input also turns on the device's sensor, and the destructor turns it off
        // again.
        EXPECT_TRUE(engine::Device::isAccelerometerEnabled());
        engine::Acceleration acc;
        acc.x = 3;
        input()->dispatchAcceleration(acc);
        EXPECT_EQ(r.seen, (std::vector<std::string>{"key:6", "acc:3"}));
        r.setKeypadEnabled(false);
        input()->dispatchKeyboard(7, true);
        // Still the two earlier entries: key 7 was not delivered.
        EXPECT_EQ(r.seen.size(), 2u);
    }
    EXPECT_FALSE(engine::Device::isAccelerometerEnabled());
    EXPECT_EQ(input()->getListenerCount(), base);
}

}  // namespace
