/*
 * Starts the real AppDelegate against a local lobby peer and checks two things: the state after
 * launch, and how a store payment result travels. The payment test calls the "iap_callback"
 * function that launching registers, then follows the result to "iap_exit", the ad list, the
 * server and the "refreshData" notification. Director, function factory and notification center
 * are singletons, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/AppDelegate.h"
#include "data/KelManager.h"
#include "engine/core/Director.h"
#include "engine/event/NotificationCenter.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Scene.h"
#include "framework/KelDirector.h"
#include "framework/bridge/FunctionFactory.h"
#include "support/LobbyPeer.h"
#include "support/MainLoop.h"

namespace {
class AppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the path keeps test processes running side by side out of each other's
        // files.
        engine::FileUtils::getInstance()->setWritablePath(std::string(KEL_TEST_BINARY_DIR) +
                                                          "/app-writable-" + std::to_string(getpid()) + "/");
        engine::Director::getInstance()->reset();
        engine::FileUtils::getInstance()->setResourceRoot(KEL_RESOURCE_DIR);
        kel::KelDirector::getInstance()->setHttpBaseUrl(peer.url());
        fn::FunctionFactory::getInstance()->clear();
    }
    void TearDown() override {
        // The payment test's observer and "iap_exit" function refer to its local variables, so
        // neither may outlive the test.
        engine::NotificationCenter::getInstance()->removeAllObservers(this);
        fn::FunctionFactory::getInstance()->clear();
        engine::Director::getInstance()->reset();
    }
    test::LobbyPeer peer;
};
}  // namespace

TEST_F(AppTest, StartUpRunsTheLoadingLayoutWithTheResourceSearchOrder) {
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    auto* director = engine::Director::getInstance();
    EXPECT_EQ(director->getWinSize(), engine::Size(1024, 768));
    EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths().size(), 2u);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    // One frame is run before the running scene is looked at.
    director->mainLoop(1.0f / 60);
    ASSERT_NE(director->getRunningScene(), nullptr);
    EXPECT_TRUE(director->getRunningScene()->isRunning());
    EXPECT_TRUE(fn::FunctionFactory::getInstance()->containsFunction("iap_callback"));
}

TEST_F(AppTest, StorePaymentIsConfirmedAndTheScreenIsToldEitherWay) {
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    peer.route("POST", "/rest/GameService/pay_result", test::Reply(200, R"({"score":5000})"));
    std::vector<std::string> exits;
    fn::FunctionFactory::getInstance()->addFunction("iap_exit", [&](std::string t) {
        exits.push_back(t);
        return std::string();
    });
    int refreshed = 0;
    engine::NotificationCenter::getInstance()->addObserver(
        this, [&](engine::Ref*) { ++refreshed; }, "refreshData");
    auto* data = kel::KelManager::getInstance();
    // One entry is enough to tell the outcomes apart: a failed payment has to leave it, a
    // successful one has to empty the list.
    data->adTypes.push_back(new kel::AdType());
    // A player is logged in (a payment reported without one waits for the next login).
    rapidjson::Document user;
    user.Parse(R"({"id":5})");
    data->readUser(user);

    fn::FunctionFactory::getInstance()->invoke("iap_callback", "payfault x");
    EXPECT_EQ(exits, (std::vector<std::string>{"payfault x"}));
    EXPECT_EQ(data->adTypes.size(), 1u);

    fn::FunctionFactory::getInstance()->invoke("iap_callback", "paysuccess 77 rcpt");
    // Checked without pumping the loop: the screen is told within the call, before the server's
    // answer is awaited.
    EXPECT_EQ(exits.back(), "paysuccess 77 rcpt");
    EXPECT_TRUE(data->adTypes.empty());
    ASSERT_TRUE(test::pumpUntil([&] { return refreshed == 1; }));
    EXPECT_EQ(data->getUser()->score, 5000);
    auto posted = peer.requests("/rest/GameService/pay_result");
    // One request after two callbacks shows that the failed payment posted nothing.
    ASSERT_EQ(posted.size(), 1u);
    // The callback text is split at its spaces: result, order number, receipt.
    EXPECT_EQ(posted[0].form.at("orderNum"), "77");
    EXPECT_EQ(posted[0].form.at("receipt"), "rcpt");
}
