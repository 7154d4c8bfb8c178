// Start-up: services set up from the loading layout's properties, then the login check.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "LoginFixture.h"
#include "engine/platform/Analytics.h"
#include "lobby/loading/LoadingController.h"

using kel::LoadingController;
using logintest::LoginFixture;

namespace {

// Adds a start-up run to the login fixture. runLoading prepares a changed layout and a recording
// analytics service before the scene starts; a test sets the peer's routes before calling it,
// because the login check goes out during start-up.
class Loading : public LoginFixture {
  protected:
    // The real loading layout with its "releaseUrl" pointed at the peer, first in the search paths.
    void runLoading(const std::string& releaseUrl) {
        std::ifstream in(std::string(KEL_RESOURCE_DIR) + "/main_resources/layout/loading.kel");
        std::stringstream text;
        text << in.rdbuf();
        std::string kel = text.str();
        const std::string from = "http://127.0.0.1:8090";
        size_t at = kel.find(from);
        // A fatal assertion needs a function returning void, which is why this helper gives
        // nothing back. It also stops replace from being called with npos.
        ASSERT_NE(at, std::string::npos) << "the layout points at the development server's default address";
        kel.replace(at, from.size(), releaseUrl);
        engine::FileUtils::getInstance()->createDirectory(m_dir + "override/layout");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the scene reads it.
        std::ofstream(m_dir + "override/layout/loading.kel") << kel;
        // The first path wins, so the changed loading.kel is taken while the other resources still
        // come from the real folders.
        engine::FileUtils::getInstance()->setSearchPaths(
            {m_dir + "override", "game_resources", "main_resources"});
        auto analytics = std::make_unique<engine::RecordingAnalytics>();
        // Ownership moves to Analytics on the next line; this plain pointer is kept for reading
        // the calls and is good only until the instance is replaced.
        recorded = analytics.get();
        engine::Analytics::setInstance(std::move(analytics));
        // Clears the address left by an earlier run, so the one a test sees afterwards was set by
        // this start-up.
        kel::KelDirector::getInstance()->setHttpBaseUrl("");
        ASSERT_NE(kel::KelDirector::getInstance()->runScene("layout/loading.kel"), nullptr);
        frames(1);
    }
    void TearDown() override {
        // The recorder is taken away before the base class tears down the rest; `recorded` must
        // not be used after this.
        engine::Analytics::setInstance(nullptr);
        LoginFixture::TearDown();
    }
    engine::RecordingAnalytics* recorded = nullptr;
};

}  // namespace

// The screens' box is 1024 x 768: its whole height shows on every frame at least 4:3 wide, the width
// follows the frame's shape; a narrower frame shows the whole box between even bands.
TEST(LoadingFitMode, OneShowsTheWholeLayoutHeightAndExtendsTheWidth) {
    auto* director = engine::Director::getInstance();
    // FIXED_HEIGHT widths are the frame's shape at height 768, rounded up: 1280 / 720 * 768 =
    // 1365.33 gives 1366, and 1334 / 750 * 768 = 1366.02 gives 1367. The width stays within 1024
    // to 1792: 768 x 1024 is too narrow and 3000 x 1000 would need 2304, so both fall back to
    // SHOW_ALL at the nearer limit. 1792 x 768 is exactly on the upper limit and still extends.
    struct Case {
        float w, h;
        engine::ResolutionPolicy policy;
        float designW, designH;
    } cases[] = {
        {1024, 768, engine::ResolutionPolicy::FIXED_HEIGHT, 1024, 768},
        {1280, 720, engine::ResolutionPolicy::FIXED_HEIGHT, 1366, 768},
        {1334, 750, engine::ResolutionPolicy::FIXED_HEIGHT, 1367, 768},
        {1920, 1080, engine::ResolutionPolicy::FIXED_HEIGHT, 1366, 768},
        {2400, 1080, engine::ResolutionPolicy::FIXED_HEIGHT, 1707, 768},
        {800, 480, engine::ResolutionPolicy::FIXED_HEIGHT, 1280, 768},
        {1136, 640, engine::ResolutionPolicy::FIXED_HEIGHT, 1364, 768},
        {768, 1024, engine::ResolutionPolicy::SHOW_ALL, 1024, 768},
        {1792, 768, engine::ResolutionPolicy::FIXED_HEIGHT, 1792, 768},
        {3000, 1000, engine::ResolutionPolicy::SHOW_ALL, 1792, 768},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh director and view, so no policy or size carries over from
        // the one before.
        director->reset();
        director->setView(new engine::View(engine::Size(c.w, c.h)));
        LoadingController::applyFitMode("1");
        engine::View* view = director->getView();
        EXPECT_EQ(view->getResolutionPolicy(), c.policy) << c.w << "x" << c.h;
        EXPECT_EQ(view->getDesignResolutionSize().width, c.designW) << c.w << "x" << c.h;
        EXPECT_EQ(view->getDesignResolutionSize().height, c.designH) << c.w << "x" << c.h;
        // Nothing of the box is cut (the width is rounded up to a whole point: less than a pixel may
        // stand past the frame's sides), and the box is centred in the frame.
        engine::Rect vp = view->getViewportRect();
        // At 1280 x 720 the scale is 720 / 768 = 0.9375, so 1366 points take 1280.625 pixels and
        // the box starts at about -0.31; that is why the bound is -1 and not 0.
        EXPECT_GT(vp.origin.x, -1);
        EXPECT_GT(vp.origin.y, -1);
        // Twice the left margin plus the width makes up the frame only when both margins are
        // equal, which is the centring check.
        EXPECT_NEAR(vp.origin.x * 2 + vp.size.width, c.w, 0.01f);
        EXPECT_NEAR(vp.origin.y * 2 + vp.size.height, c.h, 0.01f);
    }
    // A resized frame is fitted again by the rule last applied.
    director->getView()->setFrameSize(engine::Size(2400, 1080));
    // refit takes no mode, so it has to remember "1" from the last applyFitMode: 2400 / 1080 * 768
    // = 1706.67 gives 1707.
    LoadingController::refit();
    EXPECT_EQ(director->getView()->getResolutionPolicy(), engine::ResolutionPolicy::FIXED_HEIGHT);
    EXPECT_EQ(director->getWinSize().width, 1707);
    director->reset();
}

TEST(LoadingAddress, TheLauncherAddressReplacesTheLayoutsWhenItIsAnHttpAddress) {
    struct Case {
        const char* env;
        const char* expected;
    } cases[] = {
        {nullptr, "http://layout:8090"},
        {"", "http://layout:8090"},
        {"http://127.0.0.1:4000/", "http://127.0.0.1:4000"},
        {"https://lobby.example", "https://lobby.example"},
        {"ftp://127.0.0.1", "http://layout:8090"},
        {"127.0.0.1:4000", "http://layout:8090"},
    };
    for (const Case& c : cases) {
        // A null entry means unset, which differs from the empty string: both are real states of
        // an environment variable and both are tried.
        if (c.env)
            ::setenv("KELPOKER_SERVER", c.env, 1);
        else
            ::unsetenv("KELPOKER_SERVER");
        EXPECT_EQ(LoadingController::lobbyAddress("http://layout:8090"), c.expected)
            << (c.env ? c.env : "unset");
    }
    ::unsetenv("KELPOKER_SERVER");
}

TEST(LoadingFitMode, TwoIsFixedWidthAndOtherValuesLeaveTheViewAlone) {
    auto* director = engine::Director::getInstance();
    director->reset();
    director->setView(new engine::View(engine::Size(1920, 1080)));
    engine::View* view = director->getView();
    for (const char* other : {"0", "", "abc", "3"}) {
        // The size and policy are set anew for each value, and differ from what modes "1" and "2"
        // give, so any change by applyFitMode would show.
        view->setDesignResolutionSize(800, 600, engine::ResolutionPolicy::SHOW_ALL);
        LoadingController::applyFitMode(other);
        EXPECT_EQ(view->getDesignResolutionSize().width, 800) << other;
        EXPECT_EQ(view->getResolutionPolicy(), engine::ResolutionPolicy::SHOW_ALL) << other;
    }
    LoadingController::applyFitMode("2");
    EXPECT_EQ(view->getDesignResolutionSize().width, 1334);
    EXPECT_EQ(view->getResolutionPolicy(), engine::ResolutionPolicy::FIXED_WIDTH);
    // Going from "2" to "1" on the same view shows that a later mode fully replaces the earlier
    // one.
    LoadingController::applyFitMode("1");
    EXPECT_EQ(view->getResolutionPolicy(), engine::ResolutionPolicy::FIXED_HEIGHT);
    EXPECT_EQ(view->getDesignResolutionSize().height, 768);
    director->reset();
}

TEST_F(Loading, AValidLoginGoesStraightToTheMainScreen) {
    // The route has to exist before start-up, as the check is sent without waiting for the test.
    peer.route("GET", "/rest/UserService/user", {200, logintest::kUser});
    runLoading(peer.url());
    ASSERT_TRUE(waitLog("replaceScene layout/main.kel  0.500000"));
    EXPECT_TRUE(logged("result 200"));
    EXPECT_EQ(kel::KelManager::getInstance()->getUser()->name, "guest123");
    EXPECT_EQ(kel::KelDirector::getInstance()->getHttpBaseUrl(), peer.url());
    auto* http = engine::HttpClient::getInstance();
    EXPECT_EQ(http->getTimeoutForConnect(), 20);
    EXPECT_EQ(http->getTimeoutForRead(), 20);
    // The three analytics calls, in order, with the layout's (empty) key.
    ASSERT_EQ(recorded->calls().size(), 3u);
    EXPECT_EQ(recorded->calls()[0].name, "setDebugEnable");
    EXPECT_EQ(recorded->calls()[0].argument, "false");
    EXPECT_EQ(recorded->calls()[1].name, "commitEvents");
    EXPECT_EQ(recorded->calls()[1].argument, "10");
    EXPECT_EQ(recorded->calls()[2].name, "startStatServiceWithAppKey");
    EXPECT_TRUE(recorded->isStarted());
    EXPECT_EQ(recorded->appKey(), "");
    // The check is a GET with nothing of its own; the session is the cookie jar's.
    auto sent = peer.requests("/rest/UserService/user");
    // Exactly one request: start-up must not repeat the check.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_TRUE(sent[0].queryParams.empty());
}

TEST_F(Loading, AnyOtherAnswerLeadsToLoginAndA403FromAnyScreenReturnsThere) {
    // Three kinds of failure: a refusal, no connection at all, and a 200 whose body cannot be
    // parsed. The last one shows that the status alone does not count as a login.
    for (const char* how : {"unauthorised", "unreachable", "not json"}) {
        SCOPED_TRACE(how);
        std::string url = peer.url();
        if (std::string(how) == "unauthorised") peer.route("GET", "/rest/UserService/user", {401, "{}"});
        if (std::string(how) == "not json") peer.route("GET", "/rest/UserService/user", {200, "<html>"});
        // Nothing listens on this port, so the connection itself fails and the peer's route plays
        // no part.
        if (std::string(how) == "unreachable") url = "http://127.0.0.1:" + std::to_string(test::unusedPort());
        runLoading(url);
        // running() can be null, so it is tested before its name is read.
        ASSERT_TRUE(test::pumpUntil([&] { return running() && running()->getName() == "loginScene"; }));
        EXPECT_FALSE(logged("replaceScene layout/main.kel  0.500000"));
    }
    // From now on a 403 on any request of any owner goes back to the login screen, at once.
    kel::KelDirector::getInstance()->setHttpBaseUrl(peer.url());
    peer.route("GET", "/rest/GameService/data", {403, "{}"});
    // The log may already hold such lines from the passes above, so the check compares with this
    // count and does not expect a fixed number.
    size_t before = countLogged("replaceScene layout/login.kel  0.500000");
    int seen = 0;
    // The owner here is the test, not a screen, so the return to login cannot come from a screen's
    // own handling.
    kel::KelDirector::getInstance()->httpGetJson(
        "/rest/GameService/data", [&](int status, rapidjson::Document&) { seen = status; }, this);
    // `seen` stays 0 until the callback runs, and no HTTP status is 0. The callback still gets the
    // 403 although the scene is being replaced.
    ASSERT_TRUE(test::pumpUntil([&] { return seen != 0; }));
    EXPECT_EQ(seen, 403);
    EXPECT_EQ(countLogged("replaceScene layout/login.kel  0.500000"), before + 1);
}
