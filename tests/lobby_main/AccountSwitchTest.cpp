// Two accounts one after the other in one process: after a logout and a login as another account, nothing
// on any lobby screen comes from the first account. Every text the lobby server gives account A carries the
// mark "甲", every text of account B the mark "乙"; A's id and chips are figures B never has.
#include <atomic>

#include "engine/scene/Sprite.h"
#include "engine/ui/ListView.h"
#include "engine/ui/TextField.h"
#include "lobby/login/LoginRequests.h"
#include "tests/lobby_main/LobbyFixture.h"

using namespace lobbytest;

namespace {

struct Account {
    const char* user;
    const char* data;  // the full game data, with its ranks
    const char* daily;
    const char* weekRank;
    const char* binders;
    const char* scores;
};

const Account kA = {
    R"({"id":1001,"type":2,"name":"jia","realName":"甲玩家","score":777777,"levelName":"甲等级","gender":1,
        "avatar":"","count1":3,"count2":1,"count3":9,
        "preferes":{"show_rank":true,"show_recommend":false,"jia_only":"甲"}})",
    R"({"zones":[{"id":1,"type":1,"description":"甲场说明","maxLoseDesc":"甲上限","players":4}],
        "products":[{"id":1,"title":"甲商品"}],"payments":[{"name":"iap"}],
        "notices":[{"id":11,"type":1,"content":"甲公告"}],"dailyGifts":[{"value":1}],"giftDay":0,
        "scoreRank":[["a","甲日榜",50]]})",
    R"({"notices":[{"id":11,"type":1,"content":"甲公告"}],"giftDay":0})",
    R"([["a","甲周榜",70]])",
    R"([{"type":9,"openid":"138"},{"type":8,"openid":"wx"}])",
    R"({"results":[{"time":"01-01","name":"甲场","value":5}],"count":1,"total":1})",
};

const Account kB = {
    R"({"id":2002,"type":10,"name":"yi","realName":"乙玩家","score":3000,"levelName":"乙等级","gender":0,
        "avatar":"","count1":0,"count2":0,"count3":0,"preferes":{"show_rank":true}})",
    R"({"zones":[{"id":1,"type":1,"description":"乙场说明","maxLoseDesc":"乙上限","players":2}],
        "products":[{"id":1,"title":"乙商品"}],"payments":[{"name":"iap"}],
        "notices":[{"id":21,"type":1,"content":"乙公告"}],"dailyGifts":[{"value":1}],"giftDay":2,
        "scoreRank":[["b","乙日榜",40]]})",
    R"({"notices":[{"id":21,"type":1,"content":"乙公告"}],"giftDay":2})",
    R"([["b","乙周榜",60]])",
    "[]",
    R"({"results":[{"time":"01-02","name":"乙场","value":-5}],"count":1,"total":1})",
};

class AccountSwitchTest : public LobbyFixture {
  protected:
    void SetUp() override {
        LobbyFixture::SetUp();
        auto of = [this]() -> const Account& { return account == 0 ? kA : kB; };
        peer.route("GET", "/rest/UserService/user",
                   [of](const test::RecordedRequest&) { return test::Reply(200, of().user); });
        peer.route("GET", "/rest/GameService/data",
                   [of](const test::RecordedRequest&) { return test::Reply(200, of().data); });
        peer.route("GET", "/rest/GameService/dailydata",
                   [of](const test::RecordedRequest&) { return test::Reply(200, of().daily); });
        peer.route("GET", "/rest/GameService/score_rank", [of](const test::RecordedRequest& r) {
            return test::Reply(200, r.queryParams.at("type") == "week" ? of().weekRank : "[]");
        });
        peer.route("GET", "/rest/UserService/binders",
                   [of](const test::RecordedRequest&) { return test::Reply(200, of().binders); });
        peer.route("GET", "/rest/GameService/scores",
                   [of](const test::RecordedRequest&) { return test::Reply(200, of().scores); });
        peer.route("POST", "/rest/UserService/logout", {200, "{}"});
        fn::FunctionFactory::getInstance()->addFunction(
            "weixin", [](std::string arg) { return std::string(arg == "checkInstalled" ? "true" : ""); });
    }

    // What every login screen does with a user reply: the data manager, then the main screen.
    void logIn(const Account& who) {
        account = &who == &kA ? 0 : 1;
        rapidjson::Document doc;
        doc.Parse(who.user);
        kel::LoginRequests::enterLobby(doc);
        ASSERT_TRUE(test::pumpUntil([&] {
            Node* wait = find("waitLayer");
            return find("mainScene") && find("bottomBar") && wait && !wait->isVisible();
        }));
        test::pumpFor(std::chrono::milliseconds(100));
    }
    void logOut() {
        tap("exitButton");
        tap("ok");
        ASSERT_TRUE(test::pumpUntil([&] { return find("stub_login") != nullptr; }));
        frames(40);  // the login screen's transition ends
    }

    // Every text shown in the running scene: labels and text fields.
    static void texts(Node* node, std::vector<std::string>& out) {
        if (!node) return;
        if (auto* label = dynamic_cast<Label*>(node)) out.push_back(label->getString());
        if (auto* field = dynamic_cast<ui::TextField*>(node)) out.push_back(field->getString());
        for (Node* child : node->getChildren())
            texts(child, out);
    }
    // Texts of the running scene that come from account A.
    std::vector<std::string> firstAccountsTexts() {
        std::vector<std::string> all, leaked;
        texts(running(), all);
        for (const std::string& t : all)
            if (t.find("甲") != std::string::npos || t.find("1001") != std::string::npos ||
                t.find("777777") != std::string::npos)
                leaked.push_back(t);
        return leaked;
    }
    bool shows(const std::string& mark) {
        std::vector<std::string> all;
        texts(running(), all);
        for (const std::string& t : all)
            if (t.find(mark) != std::string::npos) return true;
        return false;
    }
    // Each lobby screen the player can reach, each checked by `check` as it shows.
    void visitEveryScreen(const std::function<void(const char* screen)>& check) {
        for (Node* dialog : {find("noticeDialog"), find("messageDialog"), find("stub_dailygift")})
            if (dialog) dialog->removeFromParent();
        check("main, day ranks");
        tap("rank2");
        ASSERT_TRUE(test::pumpUntil([&] { return shows(account == 0 ? "甲周榜" : "乙周榜"); }));
        check("main, week ranks");

        size_t answered = countLogs("status == 200");
        Node* profile = kel::KelDirector::getInstance()->addNode(running(), "layout/user.kel", nullptr);
        waitAnswer(answered);
        check("profile");
        tap("userFortuneTab");
        ASSERT_TRUE(test::pumpUntil([&] { return shows(account == 0 ? "甲场" : "乙场"); }));
        check("profile, score history");
        profile->removeFromParent();
        frames(1);

        UserDefault::getInstance()->setIntegerForKey("zone_type", 1);
        show("layout/zone.kel");
        test::pumpFor(std::chrono::milliseconds(100));
        check("zone list");
    }

    // Until one more of the profile's requests has been answered ("status == 200").
    void waitAnswer(size_t before) {
        ASSERT_TRUE(test::pumpUntil([&] { return countLogs("status == 200") > before; }));
        test::pumpFor(std::chrono::milliseconds(50));
    }
    size_t countLogs(const std::string& line) const {
        size_t n = 0;
        for (const std::string& l : logs)
            n += l == line;
        return n;
    }

    std::atomic<int> account{0};
};

}  // namespace

TEST_F(AccountSwitchTest, AfterALogoutAndALoginAsAnotherAccountNoScreenShowsTheFirstAccount) {
    logIn(kA);
    // The first account sees its own data everywhere (the marks are really on the screens).
    visitEveryScreen([&](const char* screen) {
        EXPECT_FALSE(firstAccountsTexts().empty()) << screen;
        EXPECT_FALSE(shows("乙")) << screen;
    });
    EXPECT_TRUE(kel::KelManager::getInstance()->isBind(9));
    show("layout/main.kel");
    test::pumpFor(std::chrono::milliseconds(100));
    logOut();

    logs.clear();
    logIn(kB);
    // The second account's own day: its game data was asked for, and its daily gift is due.
    EXPECT_NE(find("stub_dailygift"), nullptr) << "the daily gift of the second account";
    EXPECT_TRUE(get<Node>("recommendBtn")->isVisible()) << "a switch only the first account's server set";
    visitEveryScreen([&](const char* screen) {
        EXPECT_EQ(firstAccountsTexts(), std::vector<std::string>{}) << screen;
        EXPECT_TRUE(shows("乙")) << screen;
    });
    // Nothing bound to the second account: both bind buttons work.
    const size_t answered = countLogs("status == 200");
    kel::KelDirector::getInstance()->addNode(running(), "layout/user.kel", nullptr);
    waitAnswer(answered);
    EXPECT_TRUE(get<ui::Widget>("phone")->isEnabled());
    EXPECT_TRUE(get<ui::Widget>("weixin")->isEnabled());
    EXPECT_EQ(text("userIDLabel"), "2002");
}
