// The login screen: guest logins with the remembered account, WeChat through the desktop platform side.
#include "LoginFixture.h"
#include "lobby/login/LoginController.h"
#include "lobby/login/LoginCredentials.h"

using logintest::LoginFixture;

namespace {
class Login : public LoginFixture {
  protected:
    void SetUp() override {
        LoginFixture::SetUp();
        // Guest logins succeed unless a test sets another route for the same path.
        peer.route("POST", "/rest/UserService/login_guest", {200, logintest::kUser});
    }
    std::vector<test::RecordedRequest> guestLogins() {
        return peer.requests("/rest/UserService/login_guest");
    }
    engine::UserDefault* settings() { return engine::UserDefault::getInstance(); }
};
}  // namespace

TEST_F(Login, TheFirstGuestLoginMakesAnAccountThatLaterLoginsReuse) {
    showLogin();
    EXPECT_FALSE(visible("waiting"));
    // Two quick touches: one request.
    tap("guestBtn");
    tap("guestBtn");
    EXPECT_TRUE(visible("waiting"));
    ASSERT_TRUE(waitLog(kToMain));
    ASSERT_EQ(guestLogins().size(), 1u);
    auto first = guestLogins()[0].form;
    // With no saved guest, the name and password are sent as empty fields, not left out.
    EXPECT_EQ(first.at("username"), "");
    EXPECT_EQ(first.at("password"), "");
    EXPECT_EQ(first.at("channel"), "desktop");
    EXPECT_EQ(first.at("platform"), "2");
    EXPECT_TRUE(first.count("version") && first.count("language"));
    EXPECT_EQ(kel::KelManager::getInstance()->getUser()->id, 7);
    // The name in the settings; the password (the same text) only in the protected store.
    EXPECT_EQ(settings()->getStringForKey("login_guest_username"), "guest123");
    EXPECT_FALSE(settings()->hasKey("login_guest_password"));
    EXPECT_EQ(secrets->values.at("login_guest_password"), "guest123");

    // The old request is dropped so that the count of 1 below can only be the second login.
    // Waiting for kToMain would not do here, as that line is already in the log.
    peer.clearRequests();
    showLogin();
    tap("guestBtn");
    ASSERT_TRUE(test::pumpUntil([&] { return guestLogins().size() == 1; }));
    EXPECT_EQ(guestLogins()[0].form.at("username"), "guest123");
    EXPECT_EQ(guestLogins()[0].form.at("password"), "guest123");
}

TEST_F(Login, AnOlderInstallsSettingsLogInAndThePasswordLeavesTheSettings) {
    // Only the older keys are set. With no "login_guest_username" saved, the guest login falls
    // back to this pair.
    settings()->setStringForKey("username", "oldguest");
    settings()->setStringForKey("password", "oldsecret");
    showLogin();
    tap("guestBtn");
    ASSERT_TRUE(waitLog(kToMain));
    ASSERT_EQ(guestLogins().size(), 1u);
    EXPECT_EQ(guestLogins()[0].form.at("username"), "oldguest");
    EXPECT_EQ(guestLogins()[0].form.at("password"), "oldsecret");
    // Using the old password moves it: it is gone from the settings and kept in the store under
    // the same key.
    EXPECT_FALSE(settings()->hasKey("password"));
    EXPECT_EQ(secrets->values.at("password"), "oldsecret");

    // A saved guest password of an earlier version moves the same way.
    settings()->setStringForKey("login_guest_password", "legacy-pw");
    // Anything the login above kept under this key is taken out, so the value read next can only
    // come from the settings.
    secrets->values.erase("login_guest_password");
    EXPECT_EQ(kel::LoginCredentials::readPassword("login_guest_password"), "legacy-pw");
    EXPECT_FALSE(settings()->hasKey("login_guest_password"));
    EXPECT_EQ(secrets->values.at("login_guest_password"), "legacy-pw");

    // Forgetting the guest forgets both pairs wherever they are.
    kel::LoginCredentials::forgetGuest();
    // The default "x" would come back for a missing key, so "" shows that the name was blanked,
    // not removed. The passwords, in contrast, are erased from the store.
    EXPECT_EQ(settings()->getStringForKey("login_guest_username", "x"), "");
    EXPECT_EQ(settings()->getStringForKey("username", "x"), "");
    EXPECT_TRUE(secrets->values.empty());
}

// The saved guest is forgotten only on the player's confirmed choice; cancelling keeps it.
TEST_F(Login, ForgettingTheSavedGuestAsksFirst) {
    showLogin();
    EXPECT_FALSE(visible("forgetGuestBtn")) << "nothing saved, nothing to forget";
    kel::LoginCredentials::rememberGuest("guest123");
    // The screen is opened anew because the one above was built before a guest was saved.
    showLogin();
    ASSERT_TRUE(visible("forgetGuestBtn"));
    tap("forgetGuestBtn");
    EXPECT_EQ(labelText(running(), "msg"), kel::LoginController::kForgetGuestQuestion);
    tap("cancel");
    EXPECT_EQ(settings()->getStringForKey("login_guest_username"), "guest123");
    EXPECT_EQ(secrets->values.at("login_guest_password"), "guest123");
    tap("forgetGuestBtn");
    tap("ok");
    EXPECT_EQ(settings()->getStringForKey("login_guest_username", "x"), "");
    EXPECT_EQ(secrets->values.count("login_guest_password"), 0u);
    // The button hides on the screen already open, without showing it again.
    EXPECT_FALSE(visible("forgetGuestBtn"));
    tap("guestBtn");
    ASSERT_TRUE(test::pumpUntil([&] { return guestLogins().size() == 1; }));
    EXPECT_EQ(guestLogins()[0].form.at("username"), "") << "a new guest";
}

TEST_F(Login, AFailedGuestLoginSaysSoAndLetsThePlayerTryAgain) {
    // Takes the place of the successful route from SetUp.
    peer.route("POST", "/rest/UserService/login_guest", {500, "{}"});
    showLogin();
    tap("guestBtn");
    ASSERT_TRUE(test::pumpUntil([&] { return !message().empty(); }));
    EXPECT_EQ(message(), "失败啦! 亲确认您的网络是否正常哦.");
    EXPECT_FALSE(visible("waiting"));
    // A failed login must leave no guest name behind, or the next try would send it.
    EXPECT_FALSE(settings()->hasKey("login_guest_username"));
    closeMessages();
    tap("guestBtn");
    // The second request shows that a failure lifts the block on repeated touches; otherwise the
    // count would stay at 1.
    ASSERT_TRUE(test::pumpUntil([&] { return guestLogins().size() == 2; }));
}

// A credential store that holds nothing and takes nothing (a locked keyring, a broken key file).
class FailingCredentialStore : public engine::CredentialStore {
  public:
    std::optional<std::string> read(const std::string&) override { return std::nullopt; }
    bool write(const std::string&, const std::string&) override { return false; }
    bool remove(const std::string&) override { return false; }
    const char* backendName() const override { return "failing"; }
};

TEST_F(Login, AGuestWhosePasswordTheStoreCannotGiveLogsInWithItsName) {
    // From here on `secrets` no longer points at the installed store, so this test must not use
    // it.
    engine::CredentialStore::setInstance(std::make_unique<FailingCredentialStore>());
    settings()->setStringForKey("login_guest_username", "guest123");
    showLogin();
    tap("guestBtn");
    ASSERT_TRUE(waitLog(kToMain));
    ASSERT_EQ(guestLogins().size(), 1u);
    EXPECT_EQ(guestLogins()[0].form.at("username"), "guest123");
    // This works because a guest's password is the same text as its name, as rememberGuest saves
    // it.
    EXPECT_EQ(guestLogins()[0].form.at("password"), "guest123");
    EXPECT_TRUE(logged("no saved guest password; the guest name stands in for it"));
}

TEST_F(Login, ASavedGuestTheServerRefusesIsOfferedANewGuest) {
    // Both codes lead to the question, unlike a 500, which gives the network message. The two
    // passes share one fixture, so each starts by clearing the requests and setting the saved name
    // again.
    for (int refusal : {422, 431}) {
        SCOPED_TRACE(refusal);
        peer.clearRequests();
        settings()->setStringForKey("login_guest_username", "gone-guest");
        // The answer depends on the name sent: an empty one gets a new account, a saved one the
        // refusal. The code is captured by value because the route stays installed after the pass
        // ends.
        peer.route("POST", "/rest/UserService/login_guest", [refusal](const test::RecordedRequest& r) {
            return r.form.at("username").empty() ? test::Reply(200, logintest::kUser)
                                                 : test::Reply(refusal, "");
        });
        showLogin();
        tap("guestBtn");
        ASSERT_TRUE(test::pumpUntil([&] { return find("confirmDialog") != nullptr; }));
        EXPECT_EQ(labelText(find("confirmDialog"), "msg"), kel::LoginController::kNewGuestQuestion);
        EXPECT_TRUE(message().empty()) << "not the network message";
        EXPECT_FALSE(visible("waiting"));
        // Declining keeps the saved guest; accepting logs in as a new guest, which is then the saved one.
        tap(find(find("confirmDialog"), "cancel"));
        EXPECT_EQ(settings()->getStringForKey("login_guest_username"), "gone-guest");
        tap("guestBtn");
        ASSERT_TRUE(test::pumpUntil([&] { return find("confirmDialog") != nullptr; }));
        // On the second pass the log already holds kToMain from the first, so the test waits for
        // the count to grow.
        const size_t entered = countLogged(kToMain);
        tap(find(find("confirmDialog"), "ok"));
        ASSERT_TRUE(test::pumpUntil([&] { return countLogged(kToMain) > entered; }));
        // One refused login before declining, a second refused one after it, then the new guest's:
        // index 2 is the one with empty fields.
        ASSERT_EQ(guestLogins().size(), 3u);
        EXPECT_EQ(guestLogins()[2].form.at("username"), "");
        EXPECT_EQ(guestLogins()[2].form.at("password"), "");
        EXPECT_EQ(settings()->getStringForKey("login_guest_username"), "guest123");
    }
}

TEST_F(Login, WeixinLogsInWithTheCodeThePlatformHandsBackInALaterFrame) {
    peer.route("POST", "/rest/UserService/login_third", {200, logintest::kUser});
    showLogin();
    EXPECT_TRUE(visible("weixinBtn"));
    tap("weixinBtn");
    // The platform answers on "weixin_callback" in the next frame, never inside the call.
    EXPECT_EQ(fn::FunctionFactory::getInstance()->pendingCall("weixin_callback"), "");
    // rfind with position 0 returns 0 only when the text starts with "login ", so this is a prefix
    // check on the latest platform call.
    ASSERT_EQ(platform->calls().back().argument.rfind("login ", 0), 0u);
    EXPECT_FALSE(logged("POST " + peer.url() + "/rest/UserService/login_third"));
    // One frame delivers the callback, and the request is logged as it is sent. The reply takes
    // longer, hence the wait for kToMain.
    frames(1);
    EXPECT_TRUE(logged("POST " + peer.url() + "/rest/UserService/login_third"));
    ASSERT_TRUE(waitLog(kToMain));
    auto sent = peer.requests("/rest/UserService/login_third");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].form.at("usertype"), "8");
    // No script was set in this test, so this is the code the desktop side gives by default.
    EXPECT_EQ(sent[0].form.at("usertoken"), "wxdev-desktop");
    EXPECT_EQ(sent[0].form.at("appid"), "3");
    EXPECT_EQ(sent[0].form.at("channel"), "desktop");
}

TEST_F(Login, WeixinFailuresAndOddCallbacksSendNothing) {
    peer.route("POST", "/rest/UserService/login_third", {422, "{}"});
    showLogin();
    for (auto mode : {DesktopPlatformSide::Mode::Fail, DesktopPlatformSide::Mode::Cancel,
                      DesktopPlatformSide::Mode::Silent}) {
        platform->setScript("weixin", {mode, ""});
        tap("weixinBtn");
        // The platform answers in a later frame, so each mode gets a few frames in which a wrong
        // request could show up.
        frames(3);
    }
    auto* bridge = fn::FunctionFactory::getInstance();
    // Turned on by hand to make the callback's effect visible: a success without a code hides it
    // again and sends nothing.
    find("waiting")->setVisible(true);
    bridge->invoke("weixin_callback", "weixinLoginSuccess");
    EXPECT_FALSE(visible("waiting"));
    // This one carries a text after the word but reports a share, not a login, so it must not be
    // taken for a login code.
    bridge->invoke("weixin_callback", "weixinShareSuccess abc");
    frames(3);
    // One check covers all five cases above, since the peer's record was not cleared between them.
    EXPECT_TRUE(peer.requests("/rest/UserService/login_third").empty());

    // A code the server refuses: the network message, and the screen stays.
    platform->setScript("weixin", {DesktopPlatformSide::Mode::Answer, "wxdev-bob"});
    tap("weixinBtn");
    ASSERT_TRUE(test::pumpUntil([&] { return !message().empty(); }));
    EXPECT_EQ(message(), "失败啦! 亲确认您的网络是否正常哦.");
    // Index 0 is the first third-party login of the whole test, the one with the scripted code.
    EXPECT_EQ(peer.requests("/rest/UserService/login_third").at(0).form.at("usertoken"), "wxdev-bob");
}

TEST_F(Login, TheWeixinButtonNeedsWeixinAndTheCallbackBelongsToItsScreen) {
    // Set before the screen opens, because the button's visibility is settled while the screen is
    // being built.
    platform->setScript("weixin", {DesktopPlatformSide::Mode::Fail, ""});
    showLogin();
    EXPECT_FALSE(visible("weixinBtn"));
    EXPECT_TRUE(visible("phoneBtn"));
    auto* bridge = fn::FunctionFactory::getInstance();
    // The callback is registered even when the button is hidden.
    EXPECT_NE(bridge->ownerOf("weixin_callback"), nullptr);
    // A newer screen's registration survives this screen leaving; this screen's own does not.
    int newer = 0;
    // The address of `newer` serves as the owner. Replacing the function under the same name makes
    // the login screen no longer its owner.
    bridge->addFunction(
        "weixin_callback", [&](std::string) { return std::to_string(++newer); }, &newer);
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    frames(2);
    // "1" shows that the newer function is still registered and that this is its first call.
    EXPECT_EQ(bridge->invoke("weixin_callback", "x"), "1");
    showLogin();
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    frames(2);
    // The second login screen took the name over from `newer`, so when it leaves, its own function
    // goes and the older one does not come back.
    EXPECT_FALSE(bridge->containsFunction("weixin_callback"));
}
