// The lobby server failing during a session: the player logs in through the loading screen, then the main
// screen's game data request meets the fault. A 403 returns to the login screen; a 500, an answer slower
// than the time-out and a server that is gone leave the main screen waiting (the next visit asks again),
// and no late reply reaching anything. (Replies of GET requests are not logged with their status; only
// the requests are.)
#include <cstdlib>
#include <string>

#include "engine/core/Application.h"
#include "engine/net/HttpClient.h"
#include "lobby_main/LobbyFixture.h"

namespace {

const char* const kUser =
    R"({"id":7,"type":10,"name":"guest123","realName":"游客123","score":20000,"token":"t"})";

struct Fault {
    const char* name;
    int status;   // the reply, 0: no server at all
    int delayMs;  // before the reply
    bool toLogin;
};

const Fault kFaults[] = {
    {"ServerError", 500, 0, false},
    {"LoginExpired", 403, 0, true},
    {"SlowerThanTheTimeOut", 200, 2500, false},
    {"NoAnswerAtAll", 200, 30000, false},
    {"ServerGone", 0, 0, false},
};

class LobbyFault : public lobbytest::LobbyFixture, public ::testing::WithParamInterface<int> {
  protected:
    // The loading screen takes the lobby's address from the application object.
    engine::Application app;
    void TearDown() override {
        engine::HttpClient::getInstance()->setTimeoutForRead(20);
        LobbyFixture::TearDown();
    }
};

TEST_P(LobbyFault, MidSessionTheMainScreenMeetsAFault) {
    const Fault& f = kFaults[GetParam()];
    // The login check's answer waits a little, so that the short read time-out below is in place before
    // the main screen asks (on a loaded machine an instant answer could bring the main screen, and its
    // request with the loading screen's 20 s, within show()).
    peer.route("GET", "/rest/UserService/user", {200, kUser, 500});
    if (f.status) peer.route("GET", "/rest/GameService/data", {f.status, "{}", f.delayMs});
    app.setServerAddress(peer.url());
    show("layout/loading.kel");
    ASSERT_TRUE(hasLog("analytics startStatServiceWithAppKey"));  // entered: its 20 s are set
    engine::HttpClient::getInstance()->setTimeoutForRead(1);
    ASSERT_TRUE(waitLog("replaceScene layout/main.kel  0.500000"));
    if (!f.status)
        kel::KelDirector::getInstance()->setHttpBaseUrl("http://127.0.0.1:" +
                                                        std::to_string(test::unusedPort()));
    // The main screen asks as it enters, while its transition still runs.
    ASSERT_TRUE(waitLog("/rest/GameService/data"));
    // The reply, the time-out or the refused connection ends the request.
    auto* kd = kel::KelDirector::getInstance();
    ASSERT_TRUE(test::pumpUntil([&] { return kd->getPendingRequestCount() == 0; }, std::chrono::seconds(8)));
    if (f.delayMs && f.delayMs < 5000) test::pumpFor(std::chrono::milliseconds(f.delayMs));  // a late reply
    if (f.toLogin) {
        EXPECT_TRUE(waitLog("replaceScene layout/login.kel  0.500000"));
        return;
    }
    ASSERT_TRUE(test::pumpUntil([&] { return running() && running()->getName() == "mainScene"; }));
    EXPECT_FALSE(hasLog("replaceScene layout/login.kel"));
    ASSERT_NE(find("waitLayer"), nullptr);
    EXPECT_TRUE(find("waitLayer")->isVisible());
    EXPECT_TRUE(messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Lobby, LobbyFault, ::testing::Range(0, int(std::size(kFaults))),
                         [](const ::testing::TestParamInfo<int>& i) { return kFaults[i.param].name; });

}  // namespace
