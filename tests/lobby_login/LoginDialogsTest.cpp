// The account and mobile-number dialogs over the login screen: their checks, statuses, countdown and the
// binding mode.
#include "LoginFixture.h"
#include "engine/event/NotificationCenter.h"
#include "lobby/dialog/MessageController.h"
#include "lobby/login/LoginPhoneController.h"

using logintest::LoginFixture;

namespace {
// Opens each dialog the way a player does, through the login screen's buttons, and adds
// loginMessage for the failure tables. Both dialogs have a "login" button and fields with the same
// names, so the helpers serve either one.
class Dialogs : public LoginFixture {
  protected:
    engine::Node* openAccount() {
        showLogin();
        tap("nameBtn");
        return find("loginAccountDialog");
    }
    engine::Node* openPhone() {
        showLogin();
        tap("phoneBtn");
        return find("loginPhoneDialog");
    }
    engine::UserDefault* settings() { return engine::UserDefault::getInstance(); }
    // Touches "login" and waits for the message it leads to.
    std::string loginMessage() {
        // An old message would end the wait at once and be taken for the new one. When none
        // arrives the wait runs out and "" is returned, so the caller's comparison fails.
        closeMessages();
        tap("login");
        test::pumpUntil([&] { return !message().empty(); });
        return message();
    }
};
}  // namespace

TEST_F(Dialogs, AccountLoginChecksItsFieldsAndNamesEachFailure) {
    ASSERT_NE(openAccount(), nullptr);
    EXPECT_EQ(fieldText("username"), "");
    EXPECT_TRUE(dynamic_cast<engine::ui::TextField*>(find("password"))->isPasswordEnabled());
    EXPECT_EQ(dynamic_cast<engine::ui::TextField*>(find("username"))->getPlaceHolder(), "输入用户名");
    // The fields are checked one at a time, the name first, so each empty field has its own
    // message.
    EXPECT_EQ(loginMessage(), "用户名称不可空!");
    type("username", "dev1");
    EXPECT_EQ(loginMessage(), "密码不可空!");
    struct Case {
        int status;
        const char* text;
    } cases[] = {{422, "密码无效"}, {431, "用户不存在"}, {433, "验证码不对"}, {500, "登入失败啦!"}};
    for (const Case& c : cases) {
        // Typed again in each pass because a refused login empties the field; without it the
        // passes after the first would stop at the empty-password check.
        type("password", "wrong");
        peer.route("POST", "/rest/UserService/login", {c.status, "{}"});
        EXPECT_EQ(loginMessage(), c.text) << c.status;
        EXPECT_FALSE(visible("waiting"));
        // The refused password is gone, so the next one typed is not added to it; the name stays.
        EXPECT_EQ(fieldText("password"), "") << c.status;
        EXPECT_EQ(fieldText("username"), "dev1");
    }
    // One request for each status in the table: the two attempts with an empty field were stopped
    // before anything was sent.
    EXPECT_EQ(peer.requests("/rest/UserService/login").size(), 4u);
    // Neither the name nor the password may be remembered from a login that was refused.
    EXPECT_FALSE(settings()->hasKey("login_account_username"));
    EXPECT_TRUE(secrets->values.empty());
}

TEST_F(Dialogs, AccountLoginRemembersTheAccountWithThePasswordProtected) {
    peer.route("POST", "/rest/UserService/login", {200, logintest::kUser});
    openAccount();
    type("username", "dev1");
    type("password", "kel-dev-pass");
    tap("login");
    // Checked before the test pumps for the answer, so this sees the state while the request is
    // still on its way.
    EXPECT_TRUE(visible("waiting"));
    ASSERT_TRUE(waitLog(kToMain));
    auto sent = peer.requests("/rest/UserService/login");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].form.at("username"), "dev1");
    EXPECT_EQ(sent[0].form.at("password"), "kel-dev-pass");
    EXPECT_EQ(sent[0].form.at("channel"), "desktop");
    EXPECT_EQ(settings()->getStringForKey("login_account_username"), "dev1");
    EXPECT_EQ(secrets->values.at("login_account_password"), "kel-dev-pass");
    // The password belongs in the secret store alone; a copy in the settings would be plain text.
    EXPECT_FALSE(settings()->hasKey("login_account_password"));

    // Next time the dialog is filled in; a touch on a field empties it.
    openAccount();
    EXPECT_EQ(fieldText("username"), "dev1");
    EXPECT_EQ(fieldText("password"), "kel-dev-pass");
    auto* d = engine::Director::getInstance()->getEventDispatcher();
    engine::Node* field = find("password");
    engine::Vec2 p = field->convertToWorldSpace(engine::Vec2(10, 10));
    // BEGAN and ENDED are sent apart so that the check between them shows the field is emptied
    // when the finger goes down, not when it lifts.
    d->dispatchTouch(engine::EventTouch::EventCode::BEGAN, 0, p);
    EXPECT_EQ(fieldText("password"), "");
    d->dispatchTouch(engine::EventTouch::EventCode::ENDED, 0, p);
}

// Opening the dialog is enough to move the password: it is shown in the field, put in the secret
// store and deleted from the settings, with no login needed.
TEST_F(Dialogs, TheAccountPasswordOfAnEarlierVersionMovesOutOfTheSettings) {
    settings()->setStringForKey("login_account_username", "dev2");
    settings()->setStringForKey("login_account_password", "plain");
    openAccount();
    EXPECT_EQ(fieldText("password"), "plain");
    EXPECT_FALSE(settings()->hasKey("login_account_password"));
    EXPECT_EQ(secrets->values.at("login_account_password"), "plain");
}

TEST_F(Dialogs, TheResendCountdownRunsSixtySecondsThenTheButtonReturns) {
    peer.route("POST", "/rest/UserService/send_vsms", {200, "{}"});
    ASSERT_NE(openPhone(), nullptr);
    EXPECT_FALSE(visible("clockBg"));
    // With no number typed the dialog answers by itself, so this touch does not count among the
    // requests checked at the end.
    tap("send");
    EXPECT_EQ(message(), "手机号码不可空!");
    closeMessages();
    type("username", "13800000001");
    tap("send");
    ASSERT_TRUE(test::pumpUntil([&] { return visible("clockBg"); }));
    EXPECT_EQ(labelText(find("tipRoot"), "msg"), "验证码发送成功！");
    // The tip stands clear of the dialog's "login" (确定).
    auto worldBox = [](engine::Node* n) {
        engine::Vec2 a = n->convertToWorldSpace(engine::Vec2(0, 0));
        engine::Vec2 b = n->convertToWorldSpace(engine::Vec2(n->getContentSize().width, n->getContentSize().height));
        return std::make_pair(a, b);
    };
    auto tipBox = worldBox(find(find("tipRoot"), "tipPanel"));
    auto loginBox = worldBox(find(find("loginPhoneDialog"), "login"));
    // Clear means no vertical overlap: the tip lies wholly above the button or wholly below it.
    EXPECT_TRUE(tipBox.first.y > loginBox.second.y || tipBox.second.y < loginBox.first.y)
        << "tip " << tipBox.first.y << ".." << tipBox.second.y << ", login " << loginBox.first.y << ".."
        << loginBox.second.y;
    EXPECT_LE(tipBox.second.y, 768.0f) << "on the screen";
    EXPECT_FALSE(visible("send"));
    EXPECT_EQ(settings()->getStringForKey("login_phone_username"), "13800000001");
    EXPECT_EQ(peer.requests("/rest/UserService/send_vsms").at(0).form.at("mobile"), "13800000001");
    // The label keeps its text for the first second, then counts 59s down to 0s.
    EXPECT_EQ(labelText(running(), "clockLabel"), "60s");
    // 60 frames of 1/60 s are one second, which takes the label from 60s to 59s.
    frames(60);
    EXPECT_EQ(labelText(running(), "clockLabel"), "59s");
    // Another 59 seconds bring it to 0s, and the clock is still showing at that point; it takes
    // one more second for the button to come back.
    frames(59 * 60);
    EXPECT_EQ(labelText(running(), "clockLabel"), "0s");
    EXPECT_TRUE(visible("clockBg"));
    frames(60);
    EXPECT_FALSE(visible("clockBg"));
    EXPECT_TRUE(visible("send"));
    // A second code restarts the countdown at 60.
    tap("send");
    ASSERT_TRUE(test::pumpUntil([&] { return visible("clockBg"); }));
    auto* phone = dynamic_cast<kel::LoginPhoneController*>(
        find("loginPhoneDialog")->getComponent("LoginPhoneController"));
    ASSERT_NE(phone, nullptr);
    // Reads the controller's own number, which shows that the restart does not go on from where
    // the last run ended.
    EXPECT_EQ(phone->getCountdown(), 60);
    EXPECT_EQ(peer.requests("/rest/UserService/send_vsms").size(), 2u);
    // Leaving the dialog stops the clock.
    engine::Node* bg = find("clockBg");
    // Removing the dialog could free the node; the reference keeps `bg` usable as the scheduler
    // key in the check below.
    engine::RefPtr<engine::Node> keep(bg);
    find("loginPhoneDialog")->removeFromParent();
    EXPECT_FALSE(engine::Director::getInstance()->getScheduler()->isScheduled("clock", bg));
}

// The number comes from the settings and is never typed here. The code field is plain text, unlike
// the password field of the account dialog.
TEST_F(Dialogs, MobileLoginNamesEachFailureAndEntersOnSuccess) {
    peer.route("POST", "/rest/UserService/send_vsms", {500, "{}"});
    settings()->setStringForKey("login_phone_username", "13900000000");
    openPhone();
    EXPECT_EQ(fieldText("username"), "13900000000");
    EXPECT_FALSE(dynamic_cast<engine::ui::TextField*>(find("password"))->isPasswordEnabled());
    tap("send");
    ASSERT_TRUE(test::pumpUntil([&] { return !message().empty(); }));
    EXPECT_EQ(message(), "验证码发送失败啦!");
    EXPECT_FALSE(visible("clockBg"));
    // loginMessage closes the failed-send message first, so this text comes from the touch on
    // "login".
    EXPECT_EQ(loginMessage(), "验证码不可空!");
    // Typed once for the whole table: the mobile dialog keeps its code after a refusal, where the
    // account dialog empties its password. The final request still carries 1234.
    type("password", "1234");
    for (auto [status, text] : std::vector<std::pair<int, std::string>>{
             {433, "验证码不对"}, {431, "用户不存在"}, {422, "密码无效"}, {500, "登入失败啦!"}}) {
        peer.route("POST", "/rest/UserService/login_mobile", {status, "{}"});
        EXPECT_EQ(loginMessage(), text) << status;
    }
    closeMessages();
    peer.route("POST", "/rest/UserService/login_mobile", {200, logintest::kUser});
    tap("login");
    ASSERT_TRUE(waitLog(kToMain));
    // back() picks the request that succeeded, after the four refused ones.
    auto sent = peer.requests("/rest/UserService/login_mobile").back().form;
    EXPECT_EQ(sent.at("mobile"), "13900000000");
    EXPECT_EQ(sent.at("vcode"), "1234");
    EXPECT_EQ(sent.at("channel"), "desktop");
}

TEST_F(Dialogs, BindModeBindsTheNumberAndClosesItself) {
    // Saved on purpose, to show that binding starts with an empty number where the mobile login
    // fills it in.
    settings()->setStringForKey("login_phone_username", "13900000000");
    showLogin();
    int refreshed = 0;
    // The callback refers to a local counter, so the observer has to be removed before the test
    // ends.
    engine::NotificationCenter::getInstance()->addObserver(
        this, [&](engine::Ref*) { ++refreshed; }, "refreshUserBinds");
    engine::Node* dialog = kel::addTextDialog(running(), "layout/login_phone.kel", "BIND");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(logged("intent BIND"));
    EXPECT_EQ(labelText(dialog, "phoneTitle"), "绑定手机号");
    EXPECT_EQ(fieldText("username"), "");
    type("username", "13800000002");
    type("password", "5555");
    for (auto [status, text] : std::vector<std::pair<int, std::string>>{{426, "其他用户已经绑定登录方式"},
                                                                        {433, "验证码不对"},
                                                                        {431, "用户不存在"},
                                                                        {422, "密码无效"},
                                                                        {500, "绑定失败啦!"}}) {
        peer.route("POST", "/rest/UserService/binder", {status, "{}"});
        EXPECT_EQ(loginMessage(), text) << status;
        // A refusal leaves the dialog open, so the next status can be tried with the same number
        // and code.
        EXPECT_NE(find("loginPhoneDialog"), nullptr);
    }
    closeMessages();
    // The same button and fields lead to another address in this mode: the login route must not be
    // touched at all.
    EXPECT_TRUE(peer.requests("/rest/UserService/login_mobile").empty());
    auto sent = peer.requests("/rest/UserService/binder").back().form;
    EXPECT_EQ(sent.at("openId"), "13800000002");
    EXPECT_EQ(sent.at("token"), "5555");
    // The form carries the type as text; it is the same 9 that isBind is asked about after the
    // success.
    EXPECT_EQ(sent.at("type"), "9");

    peer.route("POST", "/rest/UserService/binder", {200, "{}"});
    tap("login");
    ASSERT_TRUE(test::pumpUntil([&] { return find("loginPhoneDialog") == nullptr; }));
    EXPECT_EQ(message(), "绑定成功啦");
    // The message hangs on the running scene, not on the dialog, or it would vanish together with
    // the dialog it reports on.
    EXPECT_EQ(find("messageDialog")->getParent(), running());
    EXPECT_TRUE(kel::KelManager::getInstance()->isBind(9));
    // Exactly one notice: the five refusals before the success must not have sent any.
    EXPECT_EQ(refreshed, 1);
    // The binding started a new HTTP client; it keeps the jar and the time-outs.
    EXPECT_TRUE(engine::HttpClient::getInstance()->isCookiesEnabled());
    engine::NotificationCenter::getInstance()->removeAllObservers(this);
}
