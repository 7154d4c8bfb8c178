/*
 * Gives each test a fresh director, scene, settings store and data manager, and points the HTTP
 * base address at its own peer. A test sets routes, shared data and settings, calls show(), then
 * finds nodes by name, taps them and reads labels, tips or log lines. Engine time moves only
 * through frames() and step(), while replies arrive in real time, so results from the network are
 * awaited with settle(), waitLog() or pumpUntil(). The engine objects are singletons, so whatever
 * SetUp changes in them has to be undone by TearDown or reset by the next SetUp.
 */
#pragma once
// The lobby screens with their real layouts against a programmable lobby peer on loopback. Screens of
// other areas (login, table, gift, browser, shop) are stand-ins from the fixtures folder, found first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/NotificationCenter.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"
#include "framework/KelDirector.h"
#include "framework/bridge/FunctionFactory.h"
#include "support/LobbyPeer.h"
#include "support/MainLoop.h"

namespace lobbytest {

using namespace engine;

class LobbyFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* d = Director::getInstance();
        d->reset();
        d->setView(new View(Size(1024, 768)));
        d->getView()->setDesignResolutionSize(1024, 768, ResolutionPolicy::SHOW_ALL);
        auto* files = FileUtils::getInstance();
        files->setResourceRoot(KEL_RESOURCE_DIR);
        // The process id keeps test programs that run at the same time out of each other's folder.
        dir = std::string(KEL_TEST_BINARY_DIR) + "/lobby-main-" + std::to_string(getpid()) + "/";
        std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        files->setWritablePath(dir);
        files->setSearchPaths(
            {std::string(KEL_TEST_FIXTURES) + "/lobby_main", "game_resources", "main_resources"});
        // The store lies in the folder just emptied, so settings start unset and screens see their
        // defaults. A test that needs another value writes it before show().
        UserDefault::setStorePath(dir + "settings.sqlite");
        resetData();
        fn::FunctionFactory::getInstance()->clear();
        kel::KelDirector::getInstance()->setHttpBaseUrl(peer.url());
        // The hook captures this fixture, so it must not outlive it; the previous hook is kept and
        // put back in TearDown.
        logHook = setLogHook([this](const std::string& line) { logs.push_back(line); });
        setLogToStderr(false);
        d->runWithScene(Scene::create());
        frames(1);
    }
    void TearDown() override {
        // The scene goes first, while the log hook still points at this fixture, so that whatever
        // the screens log on leaving ends up in logs.
        Director::getInstance()->reset();
        fn::FunctionFactory::getInstance()->clear();
        setLogHook(logHook);
        setLogToStderr(true);
        UserDefault::setStorePath("");
        std::string cmd = "rm -rf '" + dir + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir;
    }

    // The manager outlives each test. A field that a test or a reply changes and that is not reset
    // here would leak into the next test.
    static void resetData() {
        kel::KelManager* m = kel::KelManager::getInstance();
        m->forgetAccountData();
        *m->getUser() = kel::User();
        m->zones.clear();
        m->notices.clear();
        m->userBinds.clear();
        m->scoreRank.clear();
        m->dailyGifts.clear();
        m->gameDataLoaded = false;
        m->lastDataDay.reset();
        m->giftDay = 0;
        m->userDirty = false;
    }
    // A user reply as a login reads it.
    static void readUser(const std::string& json) {
        rapidjson::Document doc;
        doc.Parse(json.c_str());
        kel::KelManager::getInstance()->readUser(doc);
    }
    static void readData(const char* json) {
        rapidjson::Document doc;
        doc.Parse(json);
        kel::KelManager::getInstance()->readGameData(doc);
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i)
            Director::getInstance()->mainLoop(1.0f / 60);
    }
    // Frames for `seconds` of engine time.
    static void step(float seconds) { frames(static_cast<int>(seconds * 60 + 0.5f)); }
    // Runs frames until the peer has seen `count` requests in all and their replies had time to arrive.
    bool settle(size_t count) {
        if (!peer.waitForRequests(count)) return false;
        test::pumpFor(std::chrono::milliseconds(80));
        return true;
    }
    // Matches part of any line kept since SetUp, so an older line ends the wait at once; clear
    // logs first when the same text can occur twice.
    bool waitLog(const std::string& text) {
        return test::pumpUntil([&] { return hasLog(text); });
    }
    bool hasLog(const std::string& text) const {
        for (const std::string& l : logs)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    static Scene* running() { return Director::getInstance()->getRunningScene(); }
    // Replaces the running scene with a layout at once and lets it enter.
    Scene* show(const std::string& path) {
        Scene* s = kel::KelDirector::getInstance()->replaceScene(path, "", 0);
        frames(2);
        return s;
    }
    // An empty scene in place of the running one.
    static void blank() {
        Director::getInstance()->replaceScene(Scene::create());
        frames(2);
    }
    // Searches depth first, a node before its children, and returns the first match. Where a name
    // repeats, as in list rows, pass the row or dialog as root.
    static Node* find(Node* root, const std::string& name) {
        if (!root) return nullptr;
        if (root->getName() == name) return root;
        for (Node* c : root->getChildren())
            if (Node* hit = find(c, name)) return hit;
        return nullptr;
    }
    static Node* find(const std::string& name) { return find(running(), name); }
    template <typename T>
    static T* get(const std::string& name) {
        return dynamic_cast<T*>(find(name));
    }
    // A missing label gives a marker text with its name, so a comparison fails readably instead of
    // crashing.
    static std::string text(const std::string& name) {
        auto* l = get<Label>(name);
        return l ? l->getString() : "<no label " + name + ">";
    }
    // Sends a touch to the centre of the node through the dispatcher, not to the node itself, so
    // whatever lies above it can take the touch. Both events come without a frame between them.
    // The assertion leaves only this helper, and the calling test goes on.
    static void tap(Node* node) {
        ASSERT_NE(node, nullptr);
        Vec2 p = node->convertToWorldSpace(
            Vec2(node->getContentSize().width / 2, node->getContentSize().height / 2));
        auto* d = Director::getInstance()->getEventDispatcher();
        d->dispatchTouch(EventTouch::EventCode::BEGAN, 0, p);
        d->dispatchTouch(EventTouch::EventCode::ENDED, 0, p);
    }
    static void tap(const std::string& name) { tap(find(name)); }
    // Tips currently shown (their texts), anywhere in the running scene.
    static std::vector<std::string> tips() {
        std::vector<std::string> out;
        collect(running(), "tipRoot", out);
        return out;
    }
    static std::vector<std::string> messages() {
        std::vector<std::string> out;
        collect(running(), "messageDialog", out);
        return out;
    }
    // Adds one entry for each match, with an empty text when it has no msg label, so the size of
    // the list equals the number of dialogs shown.
    static void collect(Node* n, const std::string& rootName, std::vector<std::string>& out) {
        if (!n) return;
        if (n->getName() == rootName) {
            auto* msg = dynamic_cast<Label*>(find(n, "msg"));
            out.push_back(msg ? msg->getString() : "");
        }
        for (Node* c : n->getChildren())
            collect(c, rootName, out);
    }
    // With KEL_LOBBY_SHOTS set to a folder, writes a picture of the running scene there.
    static void shot(const std::string& name) {
        // Without the variable the function returns before a render target is made, so shots cost
        // nothing in ordinary runs.
        const char* out = std::getenv("KEL_LOBBY_SHOTS");
        if (!out) return;
        OffscreenTarget target(1024, 768);
        target.renderToPng(std::string(out) + "/" + name + ".png");
    }
    static std::string fileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    test::LobbyPeer peer;
    std::vector<std::string> logs;
    LogHook logHook;
    std::string dir;
};

}  // namespace lobbytest
