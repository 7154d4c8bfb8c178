/*
 * Checks how FunctionFactory turns a string name into a call, and how it holds back delayed calls
 * until a receiver exists. The factory is a singleton, so the fixture empties it around each case
 * and installs a fresh FakeJavaSide, whose list shows which requests got past the local
 * registrations. Local entries are tried first, function objects before plain functions, and the
 * fake comes last. The split cases at the end need no fixture.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/bridge/FunctionFactory.h"

using fn::FunctionFactory;

namespace {
// An Android side that answers for "weixin" and records what it was asked.
struct FakeJavaSide : fn::JavaSide {
    // Entries are appended in call order, so a case can check the latest request or prove that
    // none arrived.
    std::vector<std::string> asked;
    bool containsFunction(const std::string& name) override {
        asked.push_back("contains " + name);
        return name == "weixin";
    }
    bool callLocalString(const std::string& name, const std::string& arg, std::string& result) override {
        asked.push_back("call " + name + " " + arg);
        result = name == "weixin" && arg == "checkInstalled" ? "true" : "";
        // Reports success even for unknown names, so a missing function comes back from invoke as
        // the empty result set above.
        return true;
    }
};

struct Upper : fn::Function {
    std::string invoke(std::string arg) override { return "object:" + arg; }
};

class BridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        f = FunctionFactory::getInstance();
        f->clear();
        // The factory takes ownership below. The raw pointer is for reading the list only and
        // dangles once setJavaSide replaces the fake.
        side = new FakeJavaSide();
        f->setJavaSide(std::unique_ptr<fn::JavaSide>(side));
    }
    void TearDown() override {
        f->clear();
        f->setJavaSide(nullptr);
    }
    FunctionFactory* f = nullptr;
    FakeJavaSide* side = nullptr;
};
}  // namespace

TEST_F(BridgeTest, LookupOrderObjectsThenNativeThenAndroid) {
    f->addFunction("x", [](std::string a) { return "native:" + a; });
    EXPECT_EQ(f->invoke("x", "1"), "native:1");
    f->addFunctionObject("x", std::make_shared<Upper>());
    // Both registrations of "x" exist now, and the object wins.
    EXPECT_EQ(f->invoke("x", "1"), "object:1");
    EXPECT_EQ(f->invoke("weixin", "checkInstalled"), "true");
    EXPECT_EQ(side->asked.back(), "call weixin checkInstalled");
    EXPECT_TRUE(f->containsFunction("weixin"));
    f->setJavaSide(nullptr);
    EXPECT_EQ(f->invoke("weixin", "checkInstalled"), "");
    EXPECT_FALSE(f->containsFunction("weixin"));
}

TEST_F(BridgeTest, RemovedNameAsksTheAndroidSide) {
    f->addFunction("innerbrowser", [](std::string) { return std::string("n"); });
    EXPECT_TRUE(f->containsFunction("innerbrowser"));
    EXPECT_TRUE(side->asked.empty());
    f->removeFunction("innerbrowser");
    EXPECT_FALSE(f->containsFunction("innerbrowser"));
    EXPECT_EQ(side->asked, (std::vector<std::string>{"contains innerbrowser"}));
}

TEST_F(BridgeTest, DelayedCallsWaitForDelayRegistration) {
    std::vector<std::string> rooms;
    auto join = [&](std::string room) {
        rooms.push_back(room);
        return std::string();
    };
    EXPECT_EQ(f->invokeDelay("joinRoom", "41"), "");
    // One pending call is kept per name: "42" replaces "41", as the check after registration
    // shows.
    EXPECT_EQ(f->invokeDelay("joinRoom", "42"), "");
    EXPECT_TRUE(side->asked.empty());
    f->addFunction("joinRoom", join);  // plain registration leaves the call pending
    EXPECT_TRUE(rooms.empty());
    f->removeFunction("joinRoom");
    f->addDelayFunction("joinRoom", join);
    // The first delay registration already used up the pending call, so this one delivers nothing.
    f->addDelayFunction("joinRoom", join);
    EXPECT_EQ(rooms, (std::vector<std::string>{"42"}));
    f->invokeDelay("joinRoom", "7");
    EXPECT_EQ(rooms, (std::vector<std::string>{"42", "7"}));
    f->removeFunction("joinRoom");
    // An empty argument leaves nothing pending, so registering again keeps the count at 2.
    f->invokeDelay("joinRoom", "");
    f->addDelayFunction("joinRoom", join);
    EXPECT_EQ(rooms.size(), 2u);
}

TEST_F(BridgeTest, OwnerSafeRemovalKeepsANewerScreensRegistration) {
    int older = 0, newer = 0;
    f->addFunction(
        "weixin_callback", [&](std::string) { return std::to_string(++older); }, &older);
    f->addFunction(
        "weixin_callback", [&](std::string) { return std::to_string(++newer); }, &newer);
    // The newer registration replaced the older one, so the stale owner matches nothing and the
    // entry stays.
    EXPECT_FALSE(f->removeFunction("weixin_callback", &older));
    EXPECT_EQ(f->invoke("weixin_callback", ""), "1");
    EXPECT_EQ(newer, 1);
    EXPECT_TRUE(f->removeFunction("weixin_callback", &newer));
    EXPECT_EQ(f->invoke("weixin_callback", ""), "");
}

TEST(FunctionSplit, WordsBetweenSingleSpaces) {
    using V = std::vector<std::string>;
    EXPECT_EQ(fn::Function::splitString("paysuccess 123 rcpt", " "), (V{"paysuccess", "123", "rcpt"}));
    EXPECT_EQ(fn::Function::splitString("paysuccess", " "), (V{"paysuccess"}));
    // Two adjacent spaces enclose an empty word, while a trailing space adds none.
    EXPECT_EQ(fn::Function::splitString("a  b", " "), (V{"a", "", "b"}));
    EXPECT_EQ(fn::Function::splitString("a ", " "), (V{"a"}));
    EXPECT_EQ(fn::Function::splitString("", " "), V{});
}
