/*
 * Tests the engine's platform services: clock, notifications, application loop, language lookup
 * and recorded device calls. They live in singletons, static state or the process environment, so
 * the tests clear or restore what they change, such as the clock source, the observers and the
 * locale variables. Fakes and recorders stand in for real time and hardware, which lets exact
 * values be compared.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/base/Ref.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/event/NotificationCenter.h"
#include "engine/platform/Device.h"

using engine::Clock;
using engine::FakeClock;
using engine::NotificationCenter;

namespace {

TEST(Clock, InjectedSourceAndNeverGoingBack) {
    FakeClock fake;
    fake.setSeconds(100);
    fake.setLocalTime(23, 59, 364);
    // The source is a local object, so it has to be taken out again, as done further down, before
    // the test returns.
    Clock::setClockSource(&fake);
    EXPECT_EQ(Clock::seconds(), 100);
    fake.advance(5);
    EXPECT_EQ(Clock::seconds(), 105);
    // The clock holds on to the highest value it has given out: the source now says 3, but 105 was
    // already seen.
    fake.setSeconds(3);  // a source that jumps back
    EXPECT_EQ(Clock::seconds(), 105);
    EXPECT_EQ(Clock::hours(), 23);
    EXPECT_EQ(Clock::minutes(), 59);
    EXPECT_EQ(Clock::dayOfYear(), 364);
    // Only seconds() is kept from falling. Local time follows the source, so the day may drop from
    // 364 to 0.
    fake.setLocalTime(0, 0, 0);  // midnight, new year
    EXPECT_EQ(Clock::dayOfYear(), 0);
    EXPECT_EQ(Clock::seconds(), 105);

    Clock::setClockSource(nullptr);
    int64_t a = Clock::seconds();
    EXPECT_GE(Clock::seconds(), a);
    int day = Clock::dayOfYear();
    // Days count from 0, so the last day of a leap year is 365.
    EXPECT_TRUE(day >= 0 && day <= 365);
    EXPECT_TRUE(Clock::hours() >= 0 && Clock::hours() < 24);
}

// Reports its own destruction through a flag owned by the test. The pointer must be set, and the
// flag must still exist, when the last reference goes.
struct Obj : engine::Ref {
    ~Obj() override { *deleted = true; }
    bool* deleted;
};

TEST(NotificationCenter, OrderRemovalDuringDeliveryAndObject) {
    auto* nc = NotificationCenter::getInstance();
    nc->removeAll();
    std::vector<std::string> seen;
    int a = 0, b = 0, c = 0;
    // The first argument serves as the observer's identity for later removal, so addresses of
    // distinct locals are enough.
    nc->addObserver(
        &a,
        [&](engine::Ref*) {
            seen.push_back("a");
            // b is still waiting for its turn in the running post. Removing it now must keep it
            // from being called, hence the expected a, c.
            nc->removeAllObservers(&b);
        },
        "refreshData");
    nc->addObserver(
        &b, [&](engine::Ref*) { seen.push_back("b"); }, "refreshData");
    nc->addObserver(
        &c, [&](engine::Ref* o) { seen.push_back(o ? "c+obj" : "c"); }, "refreshData");
    nc->addObserver(
        &c, [&](engine::Ref*) { seen.push_back("dup"); }, "refreshData");  // ignored
    // Another name makes this a second registration for c, which the count of 2 near the end
    // relies on.
    nc->addObserver(
        &c, [&](engine::Ref*) { seen.push_back("binds"); }, "refreshUserBinds");
    nc->postNotification("refreshData");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "c"}));

    // An observer that removes itself and adds a new one: the new one waits for the next post.
    seen.clear();
    // This leaves c as the only observer of refreshData. d and b are then added behind it, so the
    // next post runs c, d and b in that order.
    nc->removeObserver(&a, "refreshData");
    int d = 0;
    nc->addObserver(
        &d,
        [&](engine::Ref*) {
            seen.push_back("d");
            nc->removeObserver(&d, "refreshData");
            nc->addObserver(
                &a, [&](engine::Ref*) { seen.push_back("a2"); }, "refreshData");
        },
        "refreshData");
    bool deleted = false;
    // Starts with the one reference that b's callback releases, so obj must not be used after the
    // post.
    Obj* obj = new Obj;
    obj->deleted = &deleted;
    nc->addObserver(
        &b, [&](engine::Ref* o) { o->release(); }, "refreshData");  // drops the last reference
    nc->postNotification("refreshData", obj);
    EXPECT_EQ(seen, (std::vector<std::string>{"c+obj", "d"}));
    EXPECT_TRUE(deleted);  // released after delivery, not during it
    seen.clear();
    nc->removeObserver(&b, "refreshData");
    nc->postNotification("refreshData");
    EXPECT_EQ(seen, (std::vector<std::string>{"c", "a2"}));
    // The two are c's registrations for refreshData and refreshUserBinds; the ignored duplicate
    // does not count.
    EXPECT_EQ(nc->removeAllObservers(&c), 2);
    nc->postNotification("refreshUserBinds");
    nc->postNotification("unknown");
    // Still the two entries from before: posting a name without observers does nothing.
    EXPECT_EQ(seen.size(), 2u);
    nc->removeAll();
}

// Records the order of the launch hooks and lets a test make the launch fail through ok.
class TestApp : public engine::Application {
  public:
    void initGLContextAttrs() override {
        calls.push_back("attrs");
        setGLContextAttrs(engine::GLContextAttrs{8, 8, 8, 8, 24, 8});
    }
    bool applicationDidFinishLaunching() override {
        calls.push_back("launch");
        return ok;
    }
    std::vector<std::string> calls;
    bool ok = true;
};

TEST(Application, LaunchOnceThenFramesUntilEnd) {
    // The director outlives the apps, so frames counted by earlier tests would upset the total of
    // 5 below.
    engine::Director::getInstance()->reset();
    {
        TestApp app;
        EXPECT_EQ(engine::Application::getInstance(), &app);
        EXPECT_EQ(app.runFrames(3, 1.0f / 60), 3);
        // The launch belongs to the first call only. This one just continues, so each hook is
        // recorded once and the frames add up to 3 + 2 = 5.
        EXPECT_EQ(app.runFrames(2, 1.0f / 60), 2);
        EXPECT_EQ(app.calls, (std::vector<std::string>{"attrs", "launch"}));
        EXPECT_EQ(engine::Director::getInstance()->getTotalFrames(), 5u);
        auto attrs = engine::Application::getGLContextAttrs();
        EXPECT_EQ(attrs.depth, 24);
        EXPECT_EQ(attrs.stencil, 8);
        engine::Director::getInstance()->end();
        EXPECT_EQ(app.run(), 0);  // ends after the frame that ends the director
        EXPECT_EQ(app.getVersion(), KEL_VERSION);
        EXPECT_TRUE(app.openURL("https://example.com/store?id=1;rm -rf /"));
        EXPECT_EQ(engine::Application::getOpenedURLs().back(), "https://example.com/store?id=1;rm -rf /");
        engine::Application::clearOpenedURLs();
    }
    // The app's destructor has cleared the instance, so the pointer never refers to a dead object.
    EXPECT_EQ(engine::Application::getInstance(), nullptr);
    TestApp failing;
    failing.ok = false;
    // A failed launch gives -1, which cannot be mistaken for a number of frames, while run() turns
    // it into exit code 1.
    EXPECT_EQ(failing.runFrames(1, 0.1f), -1);
    EXPECT_EQ(failing.run(), 1);
    engine::Director::getInstance()->reset();
}

TEST(Application, LanguageCodeFromLocale) {
    const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string saved[3];
    bool had[3];
    // All three variables are removed so that the machine's own locale cannot decide the result.
    // had tells an unset variable from an empty one when they are put back.
    for (int i = 0; i < 3; ++i) {
        const char* v = getenv(vars[i]);
        had[i] = v != nullptr;
        if (v) saved[i] = v;
        unsetenv(vars[i]);
    }
    engine::Application* app = nullptr;
    struct Plain : engine::Application {
    } plain;
    app = &plain;
    // With nothing set the answer is en. The steps below then show the precedence, LC_ALL over
    // LC_MESSAGES over LANG, with the code taken from before the underscore, so zh_CN.UTF-8 gives
    // zh; the C locale counts as en.
    EXPECT_EQ(app->getCurrentLanguageCode(), "en");
    setenv("LANG", "zh_CN.UTF-8", 1);
    EXPECT_EQ(app->getCurrentLanguageCode(), "zh");
    setenv("LC_MESSAGES", "fr_FR", 1);
    EXPECT_EQ(app->getCurrentLanguageCode(), "fr");
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(app->getCurrentLanguageCode(), "en");
    setenv("LC_ALL", "", 1);  // empty counts as unset
    EXPECT_EQ(app->getCurrentLanguageCode(), "fr");
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            setenv(vars[i], saved[i].c_str(), 1);
        else
            unsetenv(vars[i]);
    }
}

TEST(Device, RecordsVibrationAndAccelerometer) {
    // The records are static, so earlier vibrations would break the exact comparison below.
    engine::Device::resetRecords();
    engine::Device::vibrate(0.5f);
    engine::Device::setAccelerometerEnabled(true);
    engine::Device::setAccelerometerInterval(1.0f / 30);
    EXPECT_EQ(engine::Device::getVibrations(), std::vector<float>{0.5f});
    EXPECT_TRUE(engine::Device::isAccelerometerEnabled());
    EXPECT_FLOAT_EQ(engine::Device::getAccelerometerInterval(), 1.0f / 30);
    engine::Device::setAccelerometerEnabled(false);
    EXPECT_FALSE(engine::Device::isAccelerometerEnabled());
    engine::Device::resetRecords();
}

}  // namespace
