// Buying chips in the shop against the development server: the shop's order, the desktop store's payment,
// the application's confirmation, and the new chips, credited once also across a failed confirmation.
#include "ClientServerFixture.h"
#include "app/AppDelegate.h"
#include "app/DesktopPlatformSide.h"
#include "app/DesktopShopFeatures.h"
#include "data/PendingReceipts.h"
#include "engine/event/EventDispatcher.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ListView.h"
#include "framework/JsonUtil.h"
#include "lobby/shop/ChargeController.h"
#include "support/SceneQuery.h"

using kel::KelManager;

namespace {

// Registration is a separate start() call and not done in the constructor: the fixture holds the
// app as a member, so it is constructed before SetUp has installed the platform side.
class StartedApp : public AppDelegate {
  public:
    void start() { registerNativeFunctions(); }
};

class ShopPurchase : public e2e::ClientServerFixture {
  protected:
    void SetUp() override {
        ClientServerFixture::SetUp();
        auto* files = engine::FileUtils::getInstance();
        files->setResourceRoot(KEL_RESOURCE_DIR);
        files->setSearchPaths({"game_resources", "main_resources"});
        engine::Director::getInstance()->setView(new engine::View(engine::Size(1024, 768)));
        std::remove(kel::PendingReceipts::filePath().c_str());
        // The receipts live in a file and in memory. Deleting the file and then reloading clears
        // both, so the entry counts in the test concern its own purchases only.
        kel::PendingReceipts::reload();
        auto* bridge = fn::FunctionFactory::getInstance();
        bridge->setJavaSide(std::make_unique<DesktopPlatformSide>());
        // installed() is dereferenced here, so setJavaSide must have run first. The bridge owns
        // the platform side, and TearDown releases it by passing null.
        addDesktopShopFeatures(*DesktopPlatformSide::installed());
        app.start();
    }
    void TearDown() override {
        fn::FunctionFactory::getInstance()->setJavaSide(nullptr);
        ClientServerFixture::TearDown();
    }
    static void tap(engine::Node* node) {
        // A failed ASSERT leaves only this helper, not the calling test, which goes on to its next
        // wait.
        ASSERT_NE(node, nullptr);
        test::tapCentre(node);
    }
    static engine::Node* find(engine::Node* root, const std::string& name) {
        return test::findNamed(root, name);
    }
    // Asks the server for the account instead of reading the client's own user, so a credit that
    // only the client made would show. EXPECT is used because ASSERT cannot return from a function
    // with a result.
    int64_t serverScore() {
        e2e::Reply me = get("/rest/UserService/user");
        EXPECT_EQ(me.code, 200);
        return kel::JsonUtil::getInt64(&me.doc, "score");
    }
    StartedApp app;
};

}  // namespace

TEST_F(ShopPurchase, BuyingChipsInTheShopCreditsThemOnceEvenAcrossAFailedConfirmation) {
    startServer();
    loginGuest();
    auto* data = KelManager::getInstance();
    ASSERT_TRUE(loadGameData());
    const int64_t before = data->getUser()->score;

    engine::Scene* lobby = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(lobby);
    engine::Director::getInstance()->mainLoop(1.0f / 60);
    engine::Node* root = kel::KelDirector::getInstance()->addNode(lobby, "layout/charge.kel", nullptr);
    ASSERT_NE(root, nullptr);
    auto* shop = dynamic_cast<kel::ChargeController*>(root->getComponent("ChargeController"));
    ASSERT_TRUE(test::pumpUntil([&] { return !shop->listView()->getItems().empty(); }));
    kel::Product* product = data->products.at(0);
    tap(find(shop->listView()->getItems().at(0), "visit"));
    // With a guest's 20000 chips and a first product of 10000, this waits for 30000; the second
    // purchase must end at 40000.
    ASSERT_TRUE(test::pumpUntil([&] { return data->getUser()->score == before + product->quantity; }));
    EXPECT_EQ(shop->payingProduct(), nullptr);
    EXPECT_EQ(serverScore(), before + product->quantity);
    EXPECT_TRUE(kel::PendingReceipts::getInstance()->entries().empty());

    // A second purchase whose confirmation fails: the store pays, then the server is down.
    auto* side = DesktopPlatformSide::installed();
    // In silent mode the store records the call but sends no report, which lets the test stop the
    // server before delivering the report itself.
    side->setScript("iap", {DesktopPlatformSide::Mode::Silent, ""});
    // Without this, the first purchase's record would end the wait below at once and its old
    // argument would be replayed.
    side->clearRecords();
    tap(find(shop->listView()->getItems().at(0), "visit"));
    ASSERT_TRUE(test::pumpUntil([&] { return !side->calls().empty(); }));
    const std::string paid = side->calls().back().argument;
    // The order needs the server, the confirmation must not reach it: the stop belongs between the
    // two.
    m_server->stop();
    fn::FunctionFactory::getInstance()->invoke("iap_callback", "paysuccess " + paid);
    ASSERT_TRUE(test::pumpUntil([&] { return logged("result -1"); }));
    ASSERT_EQ(kel::PendingReceipts::getInstance()->entries().size(), 1u);

    // The client and the server start again (the same database); entering the lobby confirms the kept
    // receipt, which the server credits once.
    kel::PendingReceipts::reload();
    // Still one entry after the reload, so the receipt was read back from the file.
    ASSERT_EQ(kel::PendingReceipts::getInstance()->entries().size(), 1u);
    m_server = std::make_unique<devserver::Server>(m_config);
    ASSERT_TRUE(m_server->start()) << m_server->error();
    m_server->runInBackground();
    kel::KelDirector::getInstance()->setHttpBaseUrl(base());
    // No callback is needed, since the waits below watch the effects. Nor is there a second login:
    // serverScore() expects 200, so the session must outlive the restart.
    data->onGameData("/rest/GameService/data", this, nullptr);
    ASSERT_TRUE(test::pumpUntil([] { return kel::PendingReceipts::getInstance()->entries().empty(); }));
    ASSERT_TRUE(test::pumpUntil([&] { return data->getUser()->score == before + 2 * product->quantity; }));
    EXPECT_EQ(serverScore(), before + 2 * product->quantity);

    // The same report once more (a store that repeats itself) changes nothing.
    fn::FunctionFactory::getInstance()->invoke("iap_callback", "paysuccess " + paid);
    ASSERT_TRUE(test::pumpUntil([] { return kel::PendingReceipts::getInstance()->entries().empty(); }));
    // A credit that must not happen gives nothing to wait for, so a late one gets 100 ms to arrive
    // before the score is read.
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(serverScore(), before + 2 * product->quantity);
}
