/*
 * Checks when KelManager asks the server for game data, products and activities and when it
 * answers from what it holds. Each test routes replies on a local peer, calls a loader, pumps the
 * main loop until the callback has run, and then counts requests to tell a fetch from a cached
 * answer. A fake clock sets the local day that game data is tied to. The last test stands apart
 * from the fixture and checks the login parameters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "data/KelManager.h"
#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "framework/KelDirector.h"
#include "framework/bridge/FunctionFactory.h"
#include "support/LobbyPeer.h"
#include "support/MainLoop.h"

using kel::KelManager;

namespace {
class LoadingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store = std::string(KEL_TEST_BINARY_DIR) + "/loading-test-" + std::to_string(getpid()) + ".sqlite";
        // Removes a store left by an earlier process with the same id, so no saved values leak
        // into the test.
        unlink(store.c_str());
        engine::UserDefault::setStorePath(store);
        engine::FileUtils::getInstance()->setWritablePath(
            std::string(KEL_TEST_BINARY_DIR) + "/loading-writable-" + std::to_string(getpid()) + "/");
        engine::Director::getInstance()->reset();
        // The manager is a singleton holding loaded data; purging it first makes each test start
        // with nothing cached. The pointer is taken afterwards, since one taken earlier would
        // refer to the purged manager.
        KelManager::purgeDataManager();
        m = KelManager::getInstance();
        // The last argument is the day number, which the tests compare with lastDataDay.
        clock.setLocalTime(12, 0, 100);
        engine::Clock::setClockSource(&clock);
        kel::KelDirector::getInstance()->setHttpBaseUrl(peer.url());
        // Default replies for the tests; a test that needs another answer routes the same path
        // again.
        peer.route("GET", "/rest/GameService/data",
                   test::Reply(200, R"({"zones":[{"id":5}],"products":[{"id":1}],"giftDay":2})"));
        peer.route("GET", "/rest/GameService/products", test::Reply(200, R"([{"id":8},{"id":9}])"));
        peer.route("GET", "/rest/GameService/activities", test::Reply(200, R"([{"id":3,"actionType":"1"}])"));
    }
    void TearDown() override {
        // The loaders are called with the fixture as their target, and their callbacks capture
        // locals of the test body, so requests still out must not be delivered later.
        kel::KelDirector::getInstance()->cancelHttpRequest(this);
        // The clock is a member of the fixture, so the global pointer to it must be dropped before
        // the fixture is destroyed.
        engine::Clock::setClockSource(nullptr);
        engine::UserDefault::setStorePath("");
        unlink(store.c_str());
    }
    // Waits until the lobby peer has answered `count` requests and the replies have been delivered.
    void settle(size_t count) {
        // The count covers all requests since the peer was created, so a second round in the same
        // test waits for 2, not 1.
        ASSERT_TRUE(peer.waitForRequests(count));
        // Tests that expect no callback have no event to wait for, so the loop runs for a fixed
        // time instead.
        test::pumpFor(std::chrono::milliseconds(150));
    }
    test::LobbyPeer peer;
    engine::FakeClock clock;
    std::string store;
    KelManager* m = nullptr;
};
}  // namespace

TEST_F(LoadingTest, GameDataOncePerLocalDay) {
    int done = 0;
    m->onGameData("/rest/GameService/data", this, [&] { ++done; });
    ASSERT_TRUE(test::pumpUntil([&] { return done == 1; }));
    EXPECT_EQ(m->zones.size(), 1u);
    EXPECT_EQ(m->giftDay, 2);
    EXPECT_EQ(*m->lastDataDay, 100);
    m->onGameData("/rest/GameService/dailydata", this, [&] { ++done; });
    // The check follows without pumping, so it also fails if the callback is merely put off to a
    // later frame.
    EXPECT_EQ(done, 2);  // same day: at once, whatever the path
    EXPECT_EQ(peer.requestCount(), 1u);
    // Day 101 differs from the stored 100, so the next call has to fetch again and the request
    // count rises to 2.
    clock.setLocalTime(12, 0, 101);
    m->onGameData("/rest/GameService/data", this, [&] { ++done; });
    ASSERT_TRUE(test::pumpUntil([&] { return done == 3; }));
    EXPECT_EQ(peer.requestCount(), 2u);
}

TEST_F(LoadingTest, TheDaysDataBelongsToTheUserItWasLoadedFor) {
    auto user = [&](int id) {
        rapidjson::Document d;
        d.Parse(("{\"id\":" + std::to_string(id) + "}").c_str());
        m->readUser(d);
    };
    user(1);
    int done = 0;
    m->onGameData("/rest/GameService/data", this, [&] { ++done; });
    ASSERT_TRUE(test::pumpUntil([&] { return done == 1; }));
    EXPECT_EQ(m->gameDataUser(), 1);
    // Another account the same day asks for its own data, with its own gift day.
    user(2);
    peer.route("GET", "/rest/GameService/data", test::Reply(200, R"({"zones":[{"id":6}],"giftDay":4})"));
    m->onGameData("/rest/GameService/data", this, [&] { ++done; });
    // The day has not changed, so a cache keyed by day alone would already have called back here
    // with the first user's data.
    EXPECT_EQ(done, 1);
    ASSERT_TRUE(test::pumpUntil([&] { return done == 2; }));
    EXPECT_EQ(peer.requestCount(), 2u);
    EXPECT_EQ(m->giftDay, 4);
    ASSERT_EQ(m->zones.size(), 1u);
    EXPECT_EQ(m->zones[0]->id, 6);
    // A reply that arrives after its user was followed by another is not read for the new one.
    peer.route("GET", "/rest/GameService/data", test::Reply(200, R"({"zones":[{"id":7}]})", 200));
    // The request goes out for user 3, and user 4 takes over before its slow reply is in.
    user(3);
    m->onGameData("/rest/GameService/data", this, [&] { ++done; });
    user(4);
    settle(3);
    EXPECT_EQ(done, 2);
    // Empty means two things: zone 7 from the late reply was not read, and zone 6, loaded for user
    // 2, was not kept for the new user.
    EXPECT_TRUE(m->zones.empty());
}

TEST_F(LoadingTest, DayIsTakenWhenTheCallStarts) {
    peer.route("GET", "/rest/GameService/data", test::Reply(200, R"({"zones":[]})", 300));
    bool done = false;
    clock.setLocalTime(12, 0, 364);
    m->onGameData("/rest/GameService/data", this, [&] { done = true; });
    clock.setLocalTime(12, 0, 0);  // midnight passes while the request is out
    ASSERT_TRUE(test::pumpUntil([&] { return done; }));
    // Storing day 0 would pass the old day's data off as the new day's and hold back the fetch
    // that is due after midnight.
    EXPECT_EQ(*m->lastDataDay, 364);
}

TEST_F(LoadingTest, FailedOrNonObjectFetchCallsNothingAndAsksAgain) {
    peer.route("GET", "/rest/GameService/data", test::Reply(500, "oops"));
    bool done = false;
    m->onGameData("/rest/GameService/data", this, [&] { done = true; });
    settle(1);
    EXPECT_FALSE(done);
    // The day stays unset after a failure; had it been stored, the next call would count as
    // already served today.
    EXPECT_FALSE(m->lastDataDay.has_value());
    peer.route("GET", "/rest/GameService/data", test::Reply(200, "42"));
    m->onGameData("/rest/GameService/data", this, [&] { done = true; });
    // Waiting for a second request proves that the failure was not cached. This time the status is
    // 200 but the body is a bare number, which must count as a failure too.
    settle(2);
    EXPECT_FALSE(done);
    EXPECT_FALSE(m->gameDataLoaded);
}

TEST_F(LoadingTest, ProductsAndActivitiesCacheRules) {
    std::vector<int> seen;
    m->onProducts("/rest/GameService/products", this,
                  [&](std::vector<kel::Product*>& list) { seen.push_back(int(list.size())); });
    ASSERT_TRUE(test::pumpUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], 2);
    m->onProducts("/rest/GameService/products", this,
                  [&](std::vector<kel::Product*>& list) { seen.push_back(int(list.size())); });
    // The second callback has run by the time the call returns, and the request count below stays
    // at 1.
    EXPECT_EQ(seen.size(), 2u);  // from the cache, at once
    EXPECT_EQ(peer.requests("/rest/GameService/products").size(), 1u);

    int activityCalls = 0;
    auto count = [&](std::vector<kel::Activity*>&) { ++activityCalls; };
    // The flag allows an answer from the cache. With nothing loaded yet, this first call still
    // goes to the server.
    m->onActivities("/rest/GameService/activities", true, this, count);
    ASSERT_TRUE(test::pumpUntil([&] { return activityCalls == 1; }));
    m->onActivities("/rest/GameService/activities", true, this, count);
    EXPECT_EQ(activityCalls, 2);
    m->onActivities("/rest/GameService/activities", false, this, count);  // forced reload
    ASSERT_TRUE(test::pumpUntil([&] { return activityCalls == 3; }));
    // Three calls make two requests: the first load and the forced one.
    EXPECT_EQ(peer.requests("/rest/GameService/activities").size(), 2u);
}

TEST_F(LoadingTest, ProductsReplyThatIsNotAnArrayGivesTheEmptyList) {
    peer.route("GET", "/rest/GameService/products", test::Reply(200, R"({"id":1})"));
    // Starts at -1 so that the expected result, 0, can be told from a callback that has not run.
    int size = -1;
    m->onProducts("/rest/GameService/products", this,
                  [&](std::vector<kel::Product*>& list) { size = int(list.size()); });
    ASSERT_TRUE(test::pumpUntil([&] { return size >= 0; }));
    EXPECT_EQ(size, 0);
}

TEST(LoginParams, ClientParametersFromThePlatform) {
    auto* f = fn::FunctionFactory::getInstance();
    f->addFunction("platform",
                   [](std::string arg) { return arg == "channel" ? std::string("dev") : std::string(); });
    // The 1 overwrites a LANG already set, so the result does not depend on the machine's locale.
    // Of "zh_CN.UTF-8" only the "zh" before the underscore is expected back.
    setenv("LANG", "zh_CN.UTF-8", 1);
    auto p = kel::loginClientParams();
    EXPECT_EQ(p["channel"], "dev");
    EXPECT_EQ(p["platform"], "2");
    EXPECT_EQ(p["version"], KEL_VERSION);
    EXPECT_EQ(p["language"], "zh");
    // The factory is shared by the whole process, so the function is taken out again for the tests
    // that follow.
    f->removeFunction("platform");
}
