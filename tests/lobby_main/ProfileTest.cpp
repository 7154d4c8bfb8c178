/*
 * Drives the profile dialog of the lobby against a scripted HTTP peer and checks what it shows,
 * sends and stores. A test usually scripts replies with peer.route, opens the dialog, taps
 * controls by node name and pumps until a request, tip, log line or node appears. It then compares
 * the labels and buttons with the shared KelManager user and the recorded requests. State shared
 * through singletons, such as the user and the credential store, is set up before the dialog
 * opens, because the dialog is filled from it. Replies arrive asynchronously, so checks on their
 * effects come after a wait.
 */
#include <memory>

#include "engine/platform/CredentialStore.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "engine/ui/TextField.h"
#include "lobby/user/UserController.h"
#include "tests/lobby_main/LobbyFixture.h"

using namespace lobbytest;

namespace {

// Protected storage held in memory for the test.
struct MemoryStore : CredentialStore {
    std::map<std::string, std::string> values;
    // An unknown key gives nullopt, which keeps "nothing stored" apart from a stored empty string.
    std::optional<std::string> read(const std::string& key) override {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    // Overwrites the value of a key that already exists and cannot fail.
    bool write(const std::string& key, const std::string& value) override {
        values[key] = value;
        return true;
    }
    // Returns false when the key was not there, since erase then reports 0 removed entries.
    bool remove(const std::string& key) override { return values.erase(key) > 0; }
    const char* backendName() const override { return "memory"; }
};

// A score page: `rows` rows starting at `offset`, `total` in all; the value alternates in sign.
std::string page(int offset, int rows, int total) {
    // Row i has the absolute index offset + i as its value, negated when odd: offset 10 gives 10,
    // -11, 12, -13 and so on. A value therefore tells both which row it is and which sign it
    // should be drawn with.
    std::string results;
    for (int i = 0; i < rows; ++i) {
        if (i) results += ",";
        int value = (offset + i) % 2 ? -(offset + i) : offset + i;
        // The day is i % 9 + 1 so that it stays one digit behind the literal 0: row 8 is 12-09 and
        // row 9 starts again at 12-01.
        results += "{\"time\":\"12-0" + std::to_string(i % 9 + 1) +
                   " 20:00\",\"name\":\"新手场\",\"value\":" + std::to_string(value) + "}";
    }
    // The total is whatever the caller passes and is not checked against rows, so a test can build
    // a page that contradicts itself.
    return "{\"results\":[" + results + "],\"count\":" + std::to_string(rows) +
           ",\"total\":" + std::to_string(total) + "}";
}

// Common ground of the profile tests: a known user, an in-memory credential store and an account
// without bindings, plus helpers to open the dialog and count score requests.
class ProfileTest : public LobbyFixture {
  protected:
    void SetUp() override {
        LobbyFixture::SetUp();
        auto store = std::make_unique<MemoryStore>();
        // The raw pointer is taken before the move, because the unique_ptr is null afterwards. It
        // lets tests look into the store and is only good while that store stays installed.
        credentials = store.get();
        CredentialStore::setInstance(std::move(store));
        kel::User* user = kel::KelManager::getInstance()->getUser();
        user->id = 10086;
        user->realName = "老王";
        user->score = 88888;
        user->levelName = "白银";
        // With count3 as the number of games, count1 gives the win rate 7 / 20 = 35.00％ and count2
        // the run rate 1 / 20 = 5.00％ that the information tab is checked for.
        user->count1 = 7;
        user->count2 = 1;
        user->count3 = 20;
        // Default answer with no bindings; a test that needs others routes the same path again
        // before open().
        peer.route("GET", "/rest/UserService/binders", {200, "[]"});
    }
    void TearDown() override {
        // The base teardown runs first, so the memory store is still installed while the fixture
        // is being taken down.
        LobbyFixture::TearDown();
        CredentialStore::setInstance(nullptr);
    }
    Node* open() {
        Node* root = kel::KelDirector::getInstance()->addNode(running(), "layout/user.kel", nullptr);
        // One frame runs before the caller looks at the dialog. Replies to requests sent on
        // opening may still be outstanding, so tests wait for those separately.
        frames(1);
        return root;
    }
    kel::UserController* controller() {
        Node* root = find("userDialog");
        return root ? dynamic_cast<kel::UserController*>(root->getComponent("UserController")) : nullptr;
    }
    // Serves score pages of a history of `total` rows, 10 to a page.
    void history(int total) {
        // The total is captured by value because the handler is called long after history() has
        // returned.
        peer.route("GET", "/rest/GameService/scores", [total](const test::RecordedRequest& r) {
            int offset = std::stoi(r.queryParams.at("pageOffset"));
            // Clamped to 0..10. With 25 rows, offset 0 and 10 give 10 rows, offset 20 gives 5, and
            // offset 25 or more gives 0.
            int rows = std::max(0, std::min(10, total - offset));
            // An empty page also reports a total of 0, so a dialog that applied it would lose its
            // page count.
            if (rows == 0) return test::Reply(200, R"({"results":[],"count":0,"total":0})");
            return test::Reply(200, page(offset, rows, total));
        });
    }
    size_t scoreRequests() { return peer.requests("/rest/GameService/scores").size(); }
    void waitScores(size_t n) {
        // n is the number of score requests since the test began, not since the last call, and
        // must be matched exactly. A surplus request makes the wait fail, which also catches a
        // page being asked for twice.
        ASSERT_TRUE(test::pumpUntil([&] { return scoreRequests() == n; }));
        // The request is recorded before its reply has been handled, so some more time is pumped
        // for the labels and the list to catch up.
        test::pumpFor(std::chrono::milliseconds(80));
    }
    std::string lastOffset() {
        return peer.requests("/rest/GameService/scores").back().queryParams.at("pageOffset");
    }
    bool visible(const std::string& name) { return find(name)->isVisible(); }
    MemoryStore* credentials = nullptr;
};

}  // namespace

TEST_F(ProfileTest, RatesAreGuardedAgainstEmptyAndImpossibleCounts) {
    struct Case {
        int64_t count, games;
        // Zero games must not divide, and a count above the games, 21 of 20, gives 0.00％ instead
        // of 105.00％. Equality is still valid: 20 of 20 is 100.00％, and 1 of 3 shows that two
        // decimals are kept.
        const char* text;
    } cases[] = {{7, 20, "35.00％"}, {0, 20, "0.00％"},    {3, 0, "0.00％"},
                 {21, 20, "0.00％"}, {20, 20, "100.00％"}, {1, 3, "33.33％"}};
    for (const Case& c : cases)
        EXPECT_EQ(kel::UserController::rateText(c.count, c.games), c.text) << c.count << "/" << c.games;
}

TEST_F(ProfileTest, InformationTabShowsTheUser) {
    open();
    EXPECT_EQ(text("scoreLabel"), "88888");
    EXPECT_EQ(text("levelLabel"), "白银");
    EXPECT_EQ(text("winLabel"), "35.00％");
    EXPECT_EQ(text("runLabel"), "5.00％");
    EXPECT_EQ(text("userIDLabel"), "10086");
    EXPECT_EQ(get<ui::TextField>("editname")->getString(), "老王");
    EXPECT_TRUE(visible("userInfoNode"));
    EXPECT_FALSE(visible("userFortuneNode"));
    // The tab being shown is the disabled one.
    EXPECT_FALSE(get<ui::Widget>("userInfoTab")->isEnabled());
    EXPECT_TRUE(visible("genderBoy"));
    EXPECT_FALSE(visible("genderGirl"));
    auto* avatar = get<Sprite>("avatar");
    EXPECT_EQ(avatar->getSpriteFrame()->getName(), "icon_user_boy.png");
    EXPECT_FALSE(find("weixin")->isVisible());  // no WeChat on this side
    EXPECT_TRUE(find("phone")->isVisible());
    shot("profile_info");
    // The screen beneath takes no touch through the profile.
    bool pressed = false;
    auto* below = ui::Button::create("images/dialog/button.png");
    below->setPosition(Vec2(512, 384));
    below->addClickEventListener([&](Ref*) { pressed = true; });
    // Added at order -1, below the dialog, so the tap lands on a spot that both cover and only the
    // dialog may take it.
    running()->addChild(below, -1);
    tap(below);
    EXPECT_FALSE(pressed);
}

TEST_F(ProfileTest, PagingThroughTwentyFiveRows) {
    // 25 rows make pages of 10, 10 and 5, requested at offsets 0, 10 and 20.
    history(25);
    open();
    tap("userFortuneTab");
    // Checked straight after the tap, before anything is pumped, while the request is still open.
    EXPECT_TRUE(visible("loading"));
    waitScores(1);
    EXPECT_FALSE(visible("loading"));
    EXPECT_EQ(text("page"), "第1页／共3页");
    EXPECT_FALSE(visible("lastBtn"));
    EXPECT_TRUE(visible("nextBtn"));
    shot("profile_fortune");
    tap("nextBtn");
    waitScores(2);
    EXPECT_EQ(lastOffset(), "10");
    EXPECT_EQ(text("page"), "第2页／共3页");
    EXPECT_TRUE(visible("lastBtn"));
    tap("nextBtn");
    waitScores(3);
    EXPECT_EQ(text("page"), "第3页／共3页");
    EXPECT_FALSE(visible("nextBtn"));  // five rows on the last page
    EXPECT_EQ(get<ui::ListView>("listView")->getItems().size(), 5u);
    tap("lastBtn");
    waitScores(4);
    EXPECT_EQ(lastOffset(), "10");
    // Switching tabs keeps the offset and asks again.
    tap("userInfoTab");
    tap("userFortuneTab");
    waitScores(5);
    EXPECT_EQ(lastOffset(), "10");
}

TEST_F(ProfileTest, AScorePageThatANewerPageSupersededIsDropped) {
    // The second page answers late, the third at once.
    peer.route("GET", "/rest/GameService/scores", [](const test::RecordedRequest& r) {
        int offset = std::stoi(r.queryParams.at("pageOffset"));
        // Offset 20 gets its 5 rows at once, while the reply for offset 10 is held back and
        // arrives last.
        return test::Reply(200, page(offset, offset == 20 ? 5 : 10, 25), offset == 10 ? 400 : 0);
    });
    open();
    tap("userFortuneTab");
    waitScores(1);
    tap("nextBtn");
    // The second tap comes before the reply for offset 10, so the offset has to advance on the tap
    // itself: 0, 10, 20.
    tap("nextBtn");
    // Waits for the log line because a dropped reply leaves no trace on screen. Checking earlier
    // would pass before the late page had a chance to overwrite the newer one.
    ASSERT_TRUE(test::pumpUntil([&] { return hasLog("score history: a superseded reply is dropped"); }));
    EXPECT_EQ(text("page"), "第3页／共3页");
    EXPECT_EQ(get<ui::ListView>("listView")->getItems().size(), 5u);
    EXPECT_FALSE(visible("loading"));
}

TEST_F(ProfileTest, TwentyRowsCountThreePagesAndTheEmptyThirdKeepsTheSecond) {
    history(20);
    open();
    tap("userFortuneTab");
    waitScores(1);
    // 20 rows count as three pages and so do 25, which fits total / 10 + 1. An exact multiple of
    // ten therefore ends in an empty page.
    EXPECT_EQ(text("page"), "第1页／共3页");
    tap("nextBtn");
    waitScores(2);
    EXPECT_EQ(text("page"), "第2页／共3页");
    // The second page is full with 10 rows, so the dialog still offers a next one.
    ASSERT_TRUE(visible("nextBtn"));
    tap("nextBtn");
    waitScores(3);
    EXPECT_EQ(lastOffset(), "20");
    // The reply for offset 20 has no rows, and the label and the ten items of the second page stay
    // as they were.
    EXPECT_EQ(text("page"), "第2页／共3页");
    EXPECT_EQ(get<ui::ListView>("listView")->getItems().size(), 10u);
    EXPECT_FALSE(visible("loading"));
}

TEST_F(ProfileTest, BackFromOffsetFiveGoesToZeroAndLossesTakeTheSecondColour) {
    // A page claiming 10 rows of 5 in all: "next" stops at the total, "last" at 0.
    peer.route("GET", "/rest/GameService/scores", {200, page(0, 10, 5)});
    open();
    tap("userFortuneTab");
    waitScores(1);
    tap("nextBtn");
    waitScores(2);
    EXPECT_EQ(lastOffset(), "5");
    EXPECT_FALSE(visible("lastBtn"));  // 5 / 10 is still the first page
    // Shown by hand, since the dialog hides the button on page one and the step back from offset 5
    // could not be tapped otherwise.
    find("lastBtn")->setVisible(true);
    tap("lastBtn");
    waitScores(3);
    EXPECT_EQ(lastOffset(), "0");
    auto items = get<ui::ListView>("listView")->getItems();
    auto colourOf = [&](size_t i) { return dynamic_cast<Label*>(find(items.at(i), "value"))->getColor(); };
    // The two colours are read from the color1 and color2 nodes inside the row, so the test
    // follows the layout instead of fixed colour values.
    Color3B win = find(items[0], "color1")->getColor(), loss = find(items[0], "color2")->getColor();
    EXPECT_EQ(dynamic_cast<Label*>(find(items[0], "value"))->getString(), "0");
    // Row 0 has the value 0, so zero takes the first colour and only the negative row 1 takes the
    // second.
    EXPECT_TRUE(colourOf(0) == win);
    EXPECT_EQ(dynamic_cast<Label*>(find(items[1], "value"))->getString(), "-1");
    EXPECT_TRUE(colourOf(1) == loss);
    EXPECT_TRUE(dynamic_cast<Label*>(find(items[1], "name"))->getColor() == loss);
}

TEST_F(ProfileTest, FailedPageKeepsTheShownOneAndHidesLoading) {
    history(25);
    open();
    tap("userFortuneTab");
    waitScores(1);
    // Replaces the history route after the first page is in, so that just the second request
    // fails.
    peer.route("GET", "/rest/GameService/scores", {500, ""});
    tap("nextBtn");
    waitScores(2);
    EXPECT_EQ(text("page"), "第1页／共3页");
    EXPECT_FALSE(visible("loading"));
}

TEST_F(ProfileTest, LogoutOfARegisteredAccountAsksFirstAndSucceedsAgainstAFailingServer) {
    auto* settings = UserDefault::getInstance();
    settings->setStringForKey("login_guest_username", "guest_1");
    settings->setStringForKey("username", "wang");
    settings->setStringForKey("login_phone_username", "13800000000");
    credentials->write("login_guest_password", "secret");
    // Type 10 makes exit ask for confirmation. The test after this one leaves the type alone and
    // gets no dialog.
    kel::KelManager::getInstance()->getUser()->type = 10;
    peer.route("POST", "/rest/UserService/logout", {500, ""});
    // The binders request goes out when the dialog opens, so its reply is used to hand the client
    // a session cookie. It has to be in before the logout, which is checked for carrying that
    // cookie.
    peer.route("GET", "/rest/UserService/binders", {200, "[]", 0, {{"Set-Cookie", "JSESSIONID=s1; Path=/"}}});
    open();
    ASSERT_TRUE(settle(1));
    tap("exit");
    EXPECT_EQ(text("msg"), "确定注销？");
    tap("cancel");
    // Cancelling must leave both the settings and the stored password untouched.
    EXPECT_EQ(settings->getStringForKey("username"), "wang");
    EXPECT_TRUE(credentials->read("login_guest_password"));
    tap("exit");
    tap("ok");
    // The login screen opens although the logout is answered with 500: leaving does not depend on
    // the server agreeing.
    ASSERT_TRUE(test::pumpUntil([&] { return find("stub_login") != nullptr; }));
    // Logging out keeps the saved guest: the next guest login returns to the same account.
    EXPECT_EQ(settings->getStringForKey("login_guest_username", "x"), "guest_1");
    EXPECT_EQ(settings->getStringForKey("username", "x"), "wang");
    EXPECT_EQ(settings->getStringForKey("login_phone_username"), "13800000000");
    EXPECT_EQ(credentials->read("login_guest_password").value_or(""), "secret");
    EXPECT_TRUE(hasLog("result 500"));
    EXPECT_EQ(peer.requests("/rest/UserService/logout").at(0).cookies.count("JSESSIONID"), 1u);
    // The failed logout still forgot the session: the next request carries no cookie.
    peer.route("GET", "/rest/UserService/user", {200, "{}"});
    bool answered = false;
    kel::KelDirector::getInstance()->httpGetJson(
        "/rest/UserService/user", {}, [&](int, rapidjson::Document&) { answered = true; }, nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return answered; }));
    EXPECT_TRUE(peer.requests("/rest/UserService/user").at(0).cookies.empty());
}

TEST_F(ProfileTest, OtherAccountsLogOutAtOnceAlsoWhenTheProfileClosesMeanwhile) {
    // The delayed reply leaves time to remove the dialog while the logout is still under way.
    peer.route("POST", "/rest/UserService/logout", {200, "{}", 100});
    Node* root = open();
    tap("exit");
    EXPECT_EQ(find("confirmDialog"), nullptr);
    root->removeFromParent();
    // The login screen has to open even though the dialog that started the logout has left the
    // scene, so the reply handling cannot rely on it.
    ASSERT_TRUE(test::pumpUntil([&] { return find("stub_login") != nullptr; }));
}

TEST_F(ProfileTest, GenderAndNicknameChangesAndTheirFailures) {
    peer.route("POST", "/rest/UserService/user/gender", {500, ""});
    peer.route("POST", "/rest/UserService/user/realName", {200, "{}", 100});
    open();
    tap("girl");
    // The picture and marker change on the tap, before the server has answered.
    EXPECT_TRUE(visible("genderGirl"));
    EXPECT_FALSE(visible("genderBoy"));
    EXPECT_EQ(get<Sprite>("avatar")->getSpriteFrame()->getName(), "icon_user_girl.png");
    ASSERT_TRUE(test::pumpUntil([&] { return hasLog("result 500"); }));
    EXPECT_EQ(peer.requests("/rest/UserService/user/gender").at(0).form.at("gender"), "1");
    // The user object changes only on success, so after the 500 it still holds 0, and the failure
    // shows no tip.
    EXPECT_EQ(kel::KelManager::getInstance()->getUser()->gender, 0);
    EXPECT_TRUE(tips().empty());

    get<ui::TextField>("editname")->setString("小王");
    tap("submit");
    // Disabled while the request is open, which blocks a second submit. The delay in the route
    // keeps the request open long enough to see this.
    EXPECT_FALSE(get<ui::Widget>("submit")->isEnabled());
    ASSERT_TRUE(test::pumpUntil([&] { return !tips().empty(); }));
    EXPECT_EQ(tips(), (std::vector<std::string>{"恭喜！昵称修改成功"}));
    EXPECT_TRUE(get<ui::Widget>("submit")->isEnabled());
    EXPECT_EQ(peer.requests("/rest/UserService/user/realName").at(0).form.at("realName"), "小王");
    EXPECT_EQ(kel::KelManager::getInstance()->getUser()->realName, "小王");

    peer.route("POST", "/rest/UserService/user/realName", {500, ""});
    tap("submit");
    // Tips accumulate over the test, so the second one is awaited by a size of 2.
    ASSERT_TRUE(test::pumpUntil([&] { return tips().size() == 2; }));
    EXPECT_EQ(tips().back(), "抱歉！昵称修改失败");
    EXPECT_EQ(kel::KelManager::getInstance()->getUser()->realName, "小王");
}

TEST_F(ProfileTest, WeChatBindingThroughTheCallback) {
    std::vector<std::string> asked;
    // Registered before open(), because the button is visible only when checkInstalled answers
    // "true".
    fn::FunctionFactory::getInstance()->addFunction("weixin", [&](std::string arg) {
        asked.push_back(arg);
        return std::string(arg == "checkInstalled" ? "true" : "");
    });
    peer.route("POST", "/rest/UserService/binder", {426, ""});
    open();
    ASSERT_TRUE(find("weixin")->isVisible());
    tap("weixin");
    // Two calls in all, the second being the login request sent by the tap.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].rfind("login ", 0), 0u);
    auto* bridge = fn::FunctionFactory::getInstance();
    // Plays the part of the platform reporting back: the word before the space names the result
    // and the rest becomes the token in the binder request.
    bridge->invoke("weixin_callback", "weixinLoginSuccess wxdev-abc");
    ASSERT_TRUE(test::pumpUntil([&] { return tips().size() == 1; }));
    // Status 426 is shown as "already bound by another user" rather than as a general failure.
    EXPECT_EQ(tips().back(), "抱歉！其他用户已经绑定该微信");
    auto form = peer.requests("/rest/UserService/binder").at(0).form;
    EXPECT_EQ(form.at("type"), "8");
    EXPECT_EQ(form.at("token"), "wxdev-abc");

    peer.route("POST", "/rest/UserService/binder", {200, "{}"});
    // Invoked again without a new tap, so the callback must still be registered after the failed
    // binding.
    bridge->invoke("weixin_callback", "weixinLoginSuccess wxdev-abc");
    ASSERT_TRUE(test::pumpUntil([&] { return tips().size() == 2; }));
    EXPECT_EQ(tips().back(), "恭喜！绑定微信成功");
    EXPECT_FALSE(get<ui::Widget>("weixin")->isEnabled());
    EXPECT_TRUE(kel::KelManager::getInstance()->isBind(8));
    tap("weixin");  // already bound: nothing asked
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(ProfileTest, BindsFromTheServerDisableTheirButtonsAndPhoneOpensTheBindDialog) {
    // The reply comes after the first tap, which still finds the button enabled.
    peer.route("GET", "/rest/UserService/binders", {200, R"([{"type":9,"openid":"138"}])", 300});
    open();
    tap("phone");
    Node* dialog = find("stub_login_phone");
    ASSERT_NE(dialog, nullptr);
    // The dialog gets its mode as a std::string behind the untyped user data pointer, so the cast
    // must match that type exactly.
    EXPECT_EQ(*static_cast<std::string*>(dialog->getUserData()), "BIND");
    dialog->removeFromParent();
    // Type 9 in the reply stands for the phone binding and disables its button; after that a tap
    // opens nothing.
    ASSERT_TRUE(test::pumpUntil([&] { return !get<ui::Widget>("phone")->isEnabled(); }));
    tap("phone");
    EXPECT_EQ(find("stub_login_phone"), nullptr);
}

TEST_F(ProfileTest, TheNextAccountsBindButtonsShowOnlyItsOwnBindings) {
    fn::FunctionFactory::getInstance()->addFunction(
        "weixin", [](std::string arg) { return std::string(arg == "checkInstalled" ? "true" : ""); });
    // Both kinds are bound for the first account, type 9 for the phone and type 8 for WeChat. The
    // second entry has no openid and must count as well.
    peer.route("GET", "/rest/UserService/binders", {200, R"([{"type":9,"openid":"138"},{"type":8}])"});
    Node* root = open();
    ASSERT_TRUE(test::pumpUntil([&] { return !get<ui::Widget>("phone")->isEnabled(); }));
    EXPECT_FALSE(get<ui::Widget>("weixin")->isEnabled());
    root->removeFromParent();
    frames(1);

    // A new guest: nothing bound.
    readUser(R"({"id":20001,"type":10,"realName":"游客2"})");
    // Forgets the requests of the first opening, so that what is recorded from here on belongs to
    // the second.
    peer.clearRequests();
    peer.route("GET", "/rest/UserService/binders", {200, "[]"});
    open();
    ASSERT_TRUE(settle(1));
    EXPECT_TRUE(get<ui::Widget>("phone")->isEnabled());
    EXPECT_TRUE(get<ui::Widget>("weixin")->isEnabled());
    tap("phone");
    EXPECT_NE(find("stub_login_phone"), nullptr) << "绑定手机 opens the bind dialog";
}

TEST_F(ProfileTest, LeavingPostsRefreshDataAndKeepsANewerWeChatCallback) {
    int refreshed = 0;
    int observer = 0;
    NotificationCenter::getInstance()->addObserver(
        &observer, [&](Ref*) { ++refreshed; }, "refreshData");
    Node* root = open();
    int newer = 0;
    int owner = 0;
    // Registered after open() under the same name but with another owner, so it takes the place of
    // the dialog's own callback. Closing the dialog must not remove it.
    fn::FunctionFactory::getInstance()->addFunction(
        "weixin_callback",
        [&](std::string) {
            ++newer;
            return std::string();
        },
        &owner);
    root->removeFromParent();
    frames(1);
    // Exactly one notification is posted per closing.
    EXPECT_EQ(refreshed, 1);
    fn::FunctionFactory::getInstance()->invoke("weixin_callback", "weixinLoginSuccess x");
    // The call reaches the newer function, so the closing dialog left a registration it does not
    // own in place.
    EXPECT_EQ(newer, 1);
    // The observer captures locals of this test by reference, so it has to be gone before they
    // are.
    NotificationCenter::getInstance()->removeAllObservers(&observer);
}
