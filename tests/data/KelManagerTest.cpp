/*
 * Feeds JSON replies to a KelManager and checks what it keeps in memory and what it writes to the
 * UserDefault store. Each test turns a literal into a document with parse, passes it to the
 * manager's read methods and then looks at the manager's fields or at the stored switches. The
 * fixture gives the store a file of its own and drops the shared manager before a test starts, so
 * state does not leak between tests. The cases turn on whether a second read replaces, adds to or
 * keeps what the first one left, and on what a change of user id clears.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include "data/KelManager.h"
#include "engine/io/UserDefault.h"

using kel::KelManager;

namespace {
rapidjson::Document parse(const char* json) {
    rapidjson::Document d;
    // Parse copies strings into the document's own allocator, so the literal need not outlive the
    // returned document.
    d.Parse(json);
    return d;
}

class DataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run side by side off each other's
        // file.
        store = std::string(KEL_TEST_BINARY_DIR) + "/data-test-" + std::to_string(getpid()) + ".sqlite";
        unlink(store.c_str());
        engine::UserDefault::setStorePath(store);
        // The store path is already set here, so the new manager never starts on another test's
        // settings.
        KelManager::purgeDataManager();
        m = KelManager::getInstance();
    }
    void TearDown() override {
        engine::UserDefault::setStorePath("");
        unlink(store.c_str());
    }
    std::string store;
    // Borrowed from getInstance; a test that purges the manager must fetch it again before using
    // it.
    KelManager* m = nullptr;
};
}  // namespace

TEST_F(DataTest, UserFieldsAndPreferences) {
    auto* ud = engine::UserDefault::getInstance();
    auto d = parse(R"({"id":7,"score":4294967296,"realName":"小明","count3":12,"gender":1,
        "preferes":{"show_rank":true,"zone_type":2,"motd":"hi","ratio":1.5,"list":[1]}})");
    EXPECT_TRUE(m->userDirty);
    m->readUser(d);
    EXPECT_FALSE(m->userDirty);
    EXPECT_EQ(m->getUser()->id, 7);
    EXPECT_EQ(m->getUser()->score, 0);  // beyond the signed 32-bit range
    EXPECT_EQ(m->getUser()->realName, "小明");
    EXPECT_EQ(m->getUser()->count3, 12);
    EXPECT_TRUE(ud->getBoolForKey("show_rank", false));
    EXPECT_EQ(ud->getIntegerForKey("zone_type", 1), 2);
    EXPECT_EQ(ud->getStringForKey("motd", ""), "hi");
    // Boolean, integer and string switches are stored; a fraction or an array leaves no key at
    // all.
    EXPECT_FALSE(ud->hasKey("ratio"));
    EXPECT_FALSE(ud->hasKey("list"));
    // This reply has no id and its "preferes" is a string: the id falls from 7 back to 0 instead
    // of being kept, and the bad "preferes" does not stop the score from being read.
    auto negative = parse(R"({"score":-5,"preferes":"no"})");
    m->readUser(negative);
    EXPECT_EQ(m->getUser()->score, -5);
    EXPECT_EQ(m->getUser()->id, 0);
}

TEST_F(DataTest, ListsReplaceOnArraysKeepOtherwiseAndRecordsSurvive) {
    // Options are split into lines and then at "=", so "noequals" yields no entry and two pairs
    // remain.
    auto d = parse(R"({"zones":[{"id":1,"options":"a=1\nb=2\nnoequals"},{"id":2,"type":9}],
        "adTypes":[{"name":"v","type":3}],"giftDay":3})");
    m->readGameData(d);
    ASSERT_EQ(m->zones.size(), 2u);
    kel::Zone* held = m->getZone(1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->options, (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(m->adTypes[0]->priority, 1);
    EXPECT_EQ(m->giftDay, 3);
    EXPECT_TRUE(m->gameDataLoaded);
    // Lists and plain values differ when a reply leaves them out: the two zones stay, but giftDay
    // goes from 3 to 0.
    auto daily = parse(R"({"notices":[]})");
    m->readGameData(daily);
    EXPECT_EQ(m->zones.size(), 2u);
    EXPECT_EQ(m->giftDay, 0);
    // An object where a list is expected changes nothing, while an empty array is a real answer
    // and clears the list.
    auto obj = parse(R"({"id":1})");
    m->readZones(obj);
    EXPECT_EQ(m->zones.size(), 2u);
    auto empty = parse("[]");
    m->readZones(empty);
    EXPECT_TRUE(m->zones.empty());
    EXPECT_EQ(held->id, 1);  // a screen's pointer stays valid
    EXPECT_EQ(m->getZone(1), nullptr);
}

TEST_F(DataTest, NoticesAccumulateByTypeAndEachBindersReplyReplacesTheBinds) {
    // The first notice names no type and is filed under 1. Reading the reply twice gives two
    // entries there, as equal ids are not merged.
    auto d =
        parse(R"([{"id":1,"subject":"a"},{"id":2,"type":3,"action":"innerbrowser","actionArg":"http://x"}])");
    m->readNotices(d);
    m->readNotices(d);
    ASSERT_TRUE(m->notices.count(1));
    EXPECT_EQ(m->notices[1]->size(), 2u);
    EXPECT_EQ(m->notices[3]->at(0)->action, "innerbrowser");
    auto binds = parse(R"([{"openid":"x","type":8},{"type":9},{"type":8}])");
    m->readUserBind(binds);
    EXPECT_TRUE(m->isBind(8));
    EXPECT_TRUE(m->isBind(9));
    EXPECT_FALSE(m->isBind(1));
    // The reply names every binding the account has: a phone unbound since (or another account) is gone.
    auto weChatOnly = parse(R"([{"openid":"x","type":8}])");
    m->readUserBind(weChatOnly);
    EXPECT_TRUE(m->isBind(8));
    EXPECT_FALSE(m->isBind(9));
    m->readUserBind(parse("[]"));
    EXPECT_FALSE(m->isBind(8));
}

TEST_F(DataTest, AUserOfAnotherIdForgetsWhatWasReadForTheOneBefore) {
    auto* ud = engine::UserDefault::getInstance();
    m->readUser(parse(R"({"id":1,"preferes":{"show_rank":true,"vip_theme":"gold"}})"));
    m->readGameData(parse(R"({"zones":[{"id":5}],"products":[{"id":1}],"payments":[{"name":"iap"}],
        "notices":[{"id":3,"content":"A's notice"}],"dailyGifts":[{"value":100}],"giftDay":2,
        "adTypes":[{"name":"ad"}],"scoreRank":[["u","A",10]]})"));
    m->readActivities(parse(R"([{"id":4}])"));
    m->readUserBind(parse(R"([{"type":9}])"));
    m->lastDataDay = 100;
    kel::Zone* kept = m->zones.at(0);

    // The same account read again (the bottom bar's refresh) keeps everything.
    m->readUser(parse(R"({"id":1,"preferes":{"show_rank":true,"vip_theme":"gold"}})"));
    EXPECT_TRUE(m->gameDataLoaded);
    EXPECT_TRUE(m->isBind(9));

    // Only the user is read here, so the emptied lists below come from the change of id and not
    // from new game data.
    m->readUser(parse(R"({"id":2,"preferes":{"show_rank":false}})"));
    EXPECT_FALSE(m->gameDataLoaded);
    EXPECT_FALSE(m->lastDataDay.has_value());
    EXPECT_TRUE(m->notices.empty());
    EXPECT_TRUE(m->dailyGifts.empty());
    EXPECT_EQ(m->giftDay, 0);
    EXPECT_TRUE(m->scoreRank.empty());
    EXPECT_TRUE(m->activities.empty());
    EXPECT_TRUE(m->zones.empty());
    EXPECT_TRUE(m->products.empty());
    EXPECT_TRUE(m->payments.empty());
    EXPECT_TRUE(m->adTypes.empty());
    EXPECT_FALSE(m->isBind(9));
    EXPECT_EQ(kept->id, 5) << "a record a screen may hold stays alive";
    // A setting only the first account's server preferences had is gone; the new ones apply.
    EXPECT_FALSE(ud->getBoolForKey("show_rank", true));
    EXPECT_FALSE(ud->hasKey("vip_theme"));

    // After a restart (nothing in memory) a third account does not keep the second one's switches either.
    KelManager::purgeDataManager();
    m = KelManager::getInstance();
    // This reply carries no "preferes", so show_rank disappears because the account changed, not
    // because a new value replaced it.
    m->readUser(parse(R"({"id":3})"));
    EXPECT_FALSE(ud->hasKey("show_rank"));
}

TEST_F(DataTest, RankRows) {
    // A row is id, name, score and an optional avatar. Ann's row has no score and "x" is no array,
    // so both are dropped; Bo stays, his 3.5 read as 0.
    auto d = parse(R"([["u1","Tom",1200],["u2","Ann"],["u3","Bo",3.5,"http://a/p.png"],"x"])");
    // Starts with three blank rows to show that a read replaces the list: two remain, not five.
    std::vector<kel::ScoreRank> list(3);
    KelManager::readScoreRank(d, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].score, 1200);
    EXPECT_EQ(list[0].name, "Tom");
    EXPECT_EQ(list[0].avatar, "");
    EXPECT_EQ(list[1].score, 0);
    EXPECT_EQ(list[1].avatar, "http://a/p.png");
    auto notArray = parse("{}");
    KelManager::readScoreRank(notArray, list);
    EXPECT_EQ(list.size(), 2u);
}
