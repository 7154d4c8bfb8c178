/*
 * Gives each login test its own surroundings and takes them down again: a directory for settings
 * and cookies, a new HTTP client, an emptied bridge with a fresh desktop side, and secrets held in
 * a map. A test opens a screen, finds nodes by name in the running scene, taps and types, then
 * pumps frames until a log line, a request or a message shows the result. SetUp creates the
 * directory before any path points into it, and replaces the HTTP client before the first request.
 * The secrets and platform pointers look into objects owned elsewhere, so they hold only while
 * those objects stay installed.
 */
#pragma once
// The lobby's start-up and login screens on their real layouts, against the lobby peer on loopback, with
// the desktop platform side on the bridge and an in-memory credential store.
#include <gtest/gtest.h>
#include <unistd.h>
#include "support/LogCapture.h"
#include "support/SceneQuery.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/DesktopPlatformSide.h"
#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/event/EventDispatcher.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/CredentialStore.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/ui/TextField.h"
#include "framework/KelDirector.h"
#include "framework/bridge/FunctionFactory.h"
#include "support/LobbyPeer.h"
#include "support/MainLoop.h"

namespace logintest {

// Secrets in memory, so tests can see exactly what is kept where.
class MemoryCredentialStore : public engine::CredentialStore {
  public:
    // nullopt means the key is not held at all, which differs from a stored empty string.
    std::optional<std::string> read(const std::string& key) override {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    bool write(const std::string& key, const std::string& value) override {
        values[key] = value;
        return true;
    }
    // True only when the key was there: erase returns the number of entries removed, 0 or 1.
    bool remove(const std::string& key) override { return values.erase(key) > 0; }
    const char* backendName() const override { return "memory"; }
    std::map<std::string, std::string> values;
};

// The reply to a successful login. Tests rely on its id 7 and on the name "guest123", which they
// expect to find saved afterwards.
inline const char* kUser =
    R"({"id":7,"type":10,"name":"guest123","realName":"游客123","score":20000,"token":"t"})";

class LoginFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep runs side by side apart, as in
        // ".../login-4242-SomeTest/". The closing slash matters: file names are appended to m_dir
        // directly.
        m_dir = std::string(KEL_TEST_BINARY_DIR) + "/login-" + std::to_string(getpid()) + "-" + info->name() +
                "/";
        auto* director = engine::Director::getInstance();
        director->reset();
        director->setView(new engine::View(engine::Size(1024, 768)));
        director->getView()->setDesignResolutionSize(1024, 768, engine::ResolutionPolicy::SHOW_ALL);
        auto* files = engine::FileUtils::getInstance();
        files->setResourceRoot(KEL_RESOURCE_DIR);
        files->createDirectory(m_dir);
        files->setWritablePath(m_dir);
        // The lobby home is a stand-in (fixtures first): a login ends where the main screen begins.
        files->setSearchPaths(
            {std::string(KEL_TEST_FIXTURES) + "/lobby_login", "game_resources", "main_resources"});
        engine::UserDefault::setStorePath(m_dir + "settings.sqlite");
        auto store = std::make_unique<MemoryCredentialStore>();
        // The plain pointer is taken before the move, because the unique_ptr is empty after it.
        secrets = store.get();
        engine::CredentialStore::setInstance(std::move(store));
        m_logs.start();
        engine::setLogToStderr(false);
        kel::KelDirector::getInstance();
        engine::HttpClient::destroyInstance();
        engine::HttpClient::getInstance()->enableCookies((m_dir + "cookies.txt").c_str());
        kel::KelDirector::getInstance()->setHttpBaseUrl(peer.url());
        // The data manager is shared by the whole process, so the user of an earlier test would
        // otherwise still be there.
        kel::KelManager::purgeDataManager();
        auto* bridge = fn::FunctionFactory::getInstance();
        bridge->clear();
        bridge->setJavaSide(std::make_unique<DesktopPlatformSide>());
        // Asked for only after setJavaSide has handed the new side to the bridge, which owns it.
        platform = DesktopPlatformSide::installed();
    }

    void TearDown() override {
        auto* director = kel::KelDirector::getInstance();
        // The KelDirector outlives the test, so a 403 callback must not stay behind for the next
        // one.
        director->setHttpStatusCallback(403, nullptr);
        engine::Director::getInstance()->reset();
        engine::HttpClient::destroyInstance();
        fn::FunctionFactory::getInstance()->clear();
        fn::FunctionFactory::getInstance()->setJavaSide(nullptr);
        engine::CredentialStore::setInstance(nullptr);
        engine::UserDefault::setStorePath("");
        m_logs.stop();
        engine::setLogToStderr(true);
        std::string cmd = "rm -rf '" + m_dir + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << m_dir;
    }

    static void frames(int n) { test::runFrames(n); }
    static engine::Scene* running() { return engine::Director::getInstance()->getRunningScene(); }
    static engine::Node* find(engine::Node* root, const std::string& name) {
        return test::findNamed(root, name);
    }
    engine::Node* find(const std::string& name) { return find(running(), name); }
    static void tap(engine::Node* node) {
        // A missing node is reported as a failure and not dereferenced. The assertion leaves only
        // this helper; the calling test goes on.
        ASSERT_NE(node, nullptr);
        test::tapCentre(node);
    }
    void tap(const std::string& name) { tap(find(name)); }
    void type(const std::string& field, const std::string& text) {
        // The cast gives null both for a missing node and for one of another type.
        auto* f = dynamic_cast<engine::ui::TextField*>(find(field));
        ASSERT_NE(f, nullptr) << field;
        f->setString(text);
    }
    std::string fieldText(const std::string& field) {
        auto* f = dynamic_cast<engine::ui::TextField*>(find(field));
        return f ? f->getString() : "<no field>";
    }
    std::string labelText(engine::Node* root, const std::string& name) {
        auto* l = dynamic_cast<engine::Label*>(find(root, name));
        return l ? l->getString() : "<no label>";
    }
    bool visible(const std::string& name) {
        // A missing node counts as not visible, so expecting false also passes when the layout has
        // no such name.
        engine::Node* n = find(name);
        return n && n->isVisible();
    }

    // The login screen as the scene on the stage.
    void showLogin() {
        ASSERT_NE(kel::KelDirector::getInstance()->runScene("layout/login.kel"), nullptr);
        frames(2);
    }

    bool logged(const std::string& line) { return m_logs.logged(line); }
    size_t countLogged(const std::string& line) { return m_logs.count(line); }
    // Frames until the line is logged (network replies arrive through the main-thread queue).
    bool waitLog(const std::string& line) {
        // A line logged earlier in the test satisfies this at once. To wait for a repeat, compare
        // countLogged before and after.
        return test::pumpUntil([&] { return logged(line); });
    }
    // The message dialog's text over the running scene, "" when none is open.
    std::string message() {
        engine::Node* dialog = find("messageDialog");
        // An open dialog without a "msg" label gives "<no label>", so it is still told apart from
        // no dialog.
        return dialog ? labelText(dialog, "msg") : std::string();
    }
    void closeMessages() {
        // Several dialogs may be open; each pass removes the one found until none is left.
        while (engine::Node* dialog = find("messageDialog"))
            dialog->removeFromParent();
    }

    // The log line that marks a successful login; the tests wait for it instead of looking into
    // the scene.
    static constexpr const char* kToMain = "replaceScene layout/main.kel TransitionMoveInL 0.500000";

    test::LobbyPeer peer;
    MemoryCredentialStore* secrets = nullptr;
    DesktopPlatformSide* platform = nullptr;
    std::string m_dir;

  private:
    test::LogCapture m_logs;
};

}  // namespace logintest
