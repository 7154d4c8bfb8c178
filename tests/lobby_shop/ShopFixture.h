#pragma once
// The shop, match, activity and side screens on their real layouts over a plain lobby scene, against the
// lobby peer on loopback, with the desktop platform side (payments and advertisements included) on the
// bridge. Set SHOP_SHOTS=DIR to write a picture of each screen a test shows.
#include <gtest/gtest.h>
#include <unistd.h>
#include "support/LogCapture.h"
#include "support/SceneQuery.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/DesktopPlatformSide.h"
#include "app/DesktopShopFeatures.h"
#include "data/KelManager.h"
#include "data/PendingReceipts.h"
#include "engine/base/Log.h"
#include "engine/base/WeakPtr.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/NotificationCenter.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/net/HttpClient.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ListView.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "framework/bridge/FunctionFactory.h"
#include "support/LobbyPeer.h"
#include "support/MainLoop.h"

namespace shoptest {

// The application object; start() registers its "iap_callback" as start-up does (after the fixture has
// cleared the bridge).
class StartedApp : public AppDelegate {
  public:
    void start() { registerNativeFunctions(); }
};

// The order matters: tests buy by position, so the first item orders itemId 1 and the third itemId
// 3.
inline const char* kProducts =
    R"([{"id":1,"quantity":10000,"amount":6,"type":"chips","title":"一万筹码","description":"6元购买10000筹码"},
        {"id":2,"quantity":60000,"amount":30,"type":"chips","title":"六万筹码","description":"30元购买60000筹码"},
        {"id":3,"quantity":150000,"amount":68,"type":"chips","title":"十五万筹码","description":"68元购买150000筹码"}])";
// A purchase orders with "iap", the first entry. Cancelling a payment addresses both entries.
inline const char* kPayments =
    R"([{"name":"iap","title":"应用内支付"},{"name":"weixinpay","title":"微信支付"}])";

class ShopFixture : public ::testing::Test {
  protected:
    static constexpr int32_t kLoggedInUser = 6;
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir =
            std::string(KEL_TEST_BINARY_DIR) + "/shop-" + std::to_string(getpid()) + "-" + info->name() + "/";
        auto* director = engine::Director::getInstance();
        director->reset();
        director->setView(new engine::View(engine::Size(1024, 768)));
        director->getView()->setDesignResolutionSize(1024, 768, engine::ResolutionPolicy::SHOW_ALL);
        auto* files = engine::FileUtils::getInstance();
        files->setResourceRoot(KEL_RESOURCE_DIR);
        files->createDirectory(m_dir);
        files->setWritablePath(m_dir);
        files->setSearchPaths({"game_resources", "main_resources"});
        engine::UserDefault::setStorePath(m_dir + "settings.sqlite");
        m_logs.start();
        engine::setLogToStderr(false);
        kel::KelDirector::getInstance();
        engine::HttpClient::destroyInstance();
        kel::KelDirector::getInstance()->setHttpBaseUrl(peer.url());
        kel::KelManager::purgeDataManager();
        // The shop and the match screen are open only to a logged-in player.
        kel::KelManager::getInstance()->getUser()->id = kLoggedInUser;
        kel::PendingReceipts::reload();
        auto* bridge = fn::FunctionFactory::getInstance();
        bridge->clear();
        bridge->setJavaSide(std::make_unique<DesktopPlatformSide>());
        platform = DesktopPlatformSide::installed();
        addDesktopShopFeatures(*platform);
        lobby = engine::Scene::create();
        lobby->setName("lobbyScene");
        director->runWithScene(lobby);
        frames(1);
    }

    void TearDown() override {
        engine::NotificationCenter::getInstance()->removeAllObservers(this);
        engine::Director::getInstance()->reset();
        engine::HttpClient::destroyInstance();
        fn::FunctionFactory::getInstance()->clear();
        fn::FunctionFactory::getInstance()->setJavaSide(nullptr);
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
    static void findAll(engine::Node* root, const std::string& name, std::vector<engine::Node*>& out) {
        test::findAllNamed(root, name, out);
    }
    std::vector<engine::Node*> findAll(const std::string& name) {
        std::vector<engine::Node*> out;
        findAll(running(), name, out);
        return out;
    }
    static void tap(engine::Node* node) {
        // A fatal assertion leaves only this helper, not the test that called it; the test fails
        // but goes on with its next line.
        ASSERT_NE(node, nullptr);
        test::tapCentre(node);
    }
    void tap(const std::string& name) { tap(find(name)); }
    static std::string labelText(engine::Node* root, const std::string& name) {
        auto* l = dynamic_cast<engine::Label*>(find(root, name));
        // The marker tells a missing label from one whose text is empty.
        return l ? l->getString() : "<no label>";
    }

    // The layout over the lobby scene, as the bottom bar opens it.
    engine::Node* open(const std::string& path) {
        engine::Node* root = kel::KelDirector::getInstance()->addNode(lobby, path, nullptr);
        EXPECT_NE(root, nullptr) << path;
        frames(1);
        return root;
    }
    // Writes a picture of the running scene when SHOP_SHOTS names a folder.
    void shot(const std::string& name) {
        const char* dir = std::getenv("SHOP_SHOTS");
        // An empty value counts like an unset one, so normal runs render nothing.
        if (!dir || !*dir) return;
        engine::OffscreenTarget target;
        EXPECT_TRUE(target.renderToPng(std::string(dir) + "/" + name + ".png"));
    }

    // Fills the manager directly, without a request. A test may call it again to restore the
    // advertisement types that a payment has emptied.
    void loadShopData() {
        auto* data = kel::KelManager::getInstance();
        rapidjson::Document doc;
        doc.Parse(kProducts);
        data->readProducts(doc);
        doc.Parse(kPayments);
        data->readPayments(doc);
        doc.Parse(R"([{"name":"videoad_desktop","type":3,"priority":2}])");
        data->readAdTypes(doc);
    }

    bool logged(const std::string& line) { return m_logs.logged(line); }
    size_t countLogged(const std::string& line) { return m_logs.count(line); }
    bool waitLog(const std::string& line) {
        return test::pumpUntil([&] { return logged(line); });
    }
    bool waitRequests(const std::string& path, size_t count) {
        return test::pumpUntil([&] { return peer.requests(path).size() >= count; });
    }
    // Platform calls of `name`, in order.
    std::vector<std::string> platformCalls(const std::string& name) {
        std::vector<std::string> out;
        for (const auto& c : platform->calls())
            if (c.name == name) out.push_back(c.argument);
        return out;
    }
    std::string message() {
        engine::Node* dialog = find("messageDialog");
        return dialog ? labelText(dialog, "msg") : std::string();
    }
    void closeMessages() {
        while (engine::Node* dialog = find("messageDialog"))
            dialog->removeFromParent();
        frames(1);
    }

    test::LobbyPeer peer;
    // Owned by the bridge and destroyed in TearDown when the platform side is set to null.
    DesktopPlatformSide* platform = nullptr;
    // Not owned here. A test that replaces the running scene must not use it afterwards.
    engine::Scene* lobby = nullptr;
    std::string m_dir;

  private:
    test::LogCapture m_logs;
};

}  // namespace shoptest
