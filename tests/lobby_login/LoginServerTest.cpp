// The login screens against the real development server, in this process on a free loopback port.
#include "Log.h"
#include "LoginFixture.h"
#include "Server.h"
#include "lobby/common/MessageController.h"

using logintest::LoginFixture;

namespace {
class WithServer : public LoginFixture {
  protected:
    void SetUp() override {
        LoginFixture::SetUp();
        devserver::ServerConfig config;
        config.bots = 0;
        config.smsCode = "246810";
        config.devPassword = "login-test-pass";
        config.dbPath = m_dir + "server.db";
        devserver::Log::setQuiet(true);
        server = std::make_unique<devserver::Server>(config);
        ASSERT_TRUE(server->start());
        server->runInBackground();
        kel::KelDirector::getInstance()->setHttpBaseUrl("http://127.0.0.1:" + std::to_string(server->port()));
    }
    void TearDown() override {
        if (server) server->stop();
        server.reset();
        LoginFixture::TearDown();
    }
    // Waits for the main screen to be asked for, or for a message; returns the message ("" on success).
    std::string outcome() {
        size_t before = countLogged(kToMain);
        test::pumpUntil([&] { return countLogged(kToMain) > before || !message().empty(); });
        return message();
    }
    kel::User* user() { return kel::KelManager::getInstance()->getUser(); }
    void requestCode(const std::string& mobile) {
        type("username", mobile);
        tap("send");
        ASSERT_TRUE(test::pumpUntil([&] { return visible("clockBg") || !message().empty(); }));
        ASSERT_EQ(message(), "");
    }
    std::unique_ptr<devserver::Server> server;
};
}  // namespace

TEST_F(WithServer, AGuestKeepsItsAccountAndItsSession) {
    showLogin();
    tap("guestBtn");
    ASSERT_EQ(outcome(), "");
    const int id = user()->id;
    EXPECT_EQ(user()->type, 10);
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("login_guest_username"), user()->name);
    // The session is in the cookie jar: the start-up check knows the player.
    int status = 0;
    kel::KelDirector::getInstance()->httpGetJson(
        "/rest/UserService/user", [&](int s, rapidjson::Document&) { status = s; }, this);
    ASSERT_TRUE(test::pumpUntil([&] { return status != 0; }));
    EXPECT_EQ(status, 200);
    // The next guest login is the same account.
    showLogin();
    tap("guestBtn");
    ASSERT_EQ(outcome(), "");
    EXPECT_EQ(user()->id, id);
}

TEST_F(WithServer, AccountMobileAndWeixinLogins) {
    showLogin();
    tap("nameBtn");
    type("username", "dev1");
    type("password", "nope");
    tap("login");
    EXPECT_EQ(outcome(), "密码无效");
    closeMessages();
    type("username", "nobody");
    type("password", "nope");
    tap("login");
    EXPECT_EQ(outcome(), "用户不存在");
    closeMessages();
    type("username", "dev1");
    type("password", "login-test-pass");
    tap("login");
    ASSERT_EQ(outcome(), "");
    EXPECT_EQ(user()->name, "dev1");

    showLogin();
    tap("phoneBtn");
    requestCode("13800000001");
    type("password", "000000");
    tap("login");
    EXPECT_EQ(outcome(), "验证码不对");
    closeMessages();
    type("password", "246810");
    tap("login");
    ASSERT_EQ(outcome(), "");
    EXPECT_EQ(user()->name, "dev1");

    showLogin();
    platform->setScript("weixin", {DesktopPlatformSide::Mode::Answer, "wxdev-login_test"});
    tap("weixinBtn");
    ASSERT_EQ(outcome(), "");
    EXPECT_GT(user()->id, 0);
    EXPECT_NE(user()->name, "dev1");
}

TEST_F(WithServer, BindingANumberAnotherAccountHoldsIsRefused) {
    showLogin();
    tap("guestBtn");
    ASSERT_EQ(outcome(), "");
    // Binding happens over the lobby, once the login screen has given way to it.
    ASSERT_TRUE(test::pumpUntil([&] { return find("stub_main") != nullptr; }));
    engine::Node* dialog = kel::addTextDialog(running(), "layout/login_phone.kel", "BIND");
    ASSERT_NE(dialog, nullptr);
    requestCode("13800000001");
    type("password", "246810");
    tap("login");
    EXPECT_EQ(outcome(), "其他用户已经绑定登录方式");
    closeMessages();
    // Opened again (its countdown gone with the old dialog), a number of its own binds.
    tap("phoneClose");
    ASSERT_EQ(find("loginPhoneDialog"), nullptr);
    kel::addTextDialog(running(), "layout/login_phone.kel", "BIND");
    requestCode("13812345678");
    type("password", "246810");
    tap("login");
    ASSERT_TRUE(test::pumpUntil([&] { return find("loginPhoneDialog") == nullptr; }));
    EXPECT_EQ(message(), "绑定成功啦");
    EXPECT_TRUE(kel::KelManager::getInstance()->isBind(9));
}
