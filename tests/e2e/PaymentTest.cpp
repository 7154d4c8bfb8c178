// A store payment: the order from "pay", the platform's report through "iap_callback", the application's
// confirmation to "pay_result" and the chips it brings.
#include "ClientServerFixture.h"
#include "app/AppDelegate.h"
#include "engine/event/NotificationCenter.h"
#include "framework/JsonUtil.h"

using e2e::Reply;
using kel::JsonUtil;
using kel::KelManager;

namespace {

// The application object with its native functions registered, as at start-up.
class StartedApp : public AppDelegate {
  public:
    StartedApp() { registerNativeFunctions(); }
};

class Payment : public e2e::ClientServerFixture {
  protected:
    void TearDown() override {
        engine::NotificationCenter::getInstance()->removeAllObservers(this);
        ClientServerFixture::TearDown();
    }
    // Orders a product the way the shop does; the reply names the payment function and its argument.
    Reply order(int productId) {
        return post("/rest/GameService/pay", {{"itemId", std::to_string(productId)},
                                              {"itemType", "product"},
                                              {"payType", KelManager::getInstance()->payments.at(0)->name}});
    }
};

}  // namespace

TEST_F(Payment, StorePaymentCreditsOnceAndTheChipsFollow) {
    startServer();
    loginGuest();
    auto* data = KelManager::getInstance();
    ASSERT_TRUE(loadGameData());
    ASSERT_FALSE(data->adTypes.empty());
    const int64_t before = data->getUser()->score;

    StartedApp app;
    std::vector<std::string> exits;
    fn::FunctionFactory::getInstance()->addFunction("iap_exit", [&](std::string text) {
        exits.push_back(text);
        return std::string();
    });
    int refreshed = 0;
    engine::NotificationCenter::getInstance()->addObserver(
        this, [&](engine::Ref*) { ++refreshed; }, "refreshData");

    kel::Product* product = data->products.at(0);
    Reply pay = order(product->id);
    ASSERT_EQ(pay.code, 200);
    EXPECT_EQ(JsonUtil::getString(&pay.doc, "action"), "iap");
    const std::string arg = JsonUtil::getString(&pay.doc, "actionArg");
    std::vector<std::string> words = fn::Function::splitString(arg, " ");
    ASSERT_EQ(words.size(), 2u) << "order number and receipt: " << arg;

    // The store reports the payment; the application confirms it and takes the new chips.
    const std::string report = "paysuccess " + arg;
    fn::FunctionFactory::getInstance()->invoke("iap_callback", report);
    EXPECT_EQ(exits, std::vector<std::string>{report});
    EXPECT_TRUE(data->adTypes.empty()) << "a paying player is offered no advertisements";
    ASSERT_TRUE(test::pumpUntil([&] { return refreshed == 1; }));
    EXPECT_TRUE(logged("result 200"));
    EXPECT_EQ(data->getUser()->score, before + product->quantity);

    // A replayed report is answered with the unchanged chips.
    fn::FunctionFactory::getInstance()->invoke("iap_callback", report);
    ASSERT_TRUE(test::pumpUntil([&] { return refreshed == 2; }));
    EXPECT_EQ(data->getUser()->score, before + product->quantity);
    Reply me = get("/rest/UserService/user");
    ASSERT_EQ(me.code, 200);
    EXPECT_EQ(JsonUtil::getInt64(&me.doc, "score"), before + product->quantity);

    // A forged receipt, or an order that is not this user's, changes nothing.
    Reply other = order(2);
    ASSERT_EQ(other.code, 200);
    words = fn::Function::splitString(JsonUtil::getString(&other.doc, "actionArg"), " ");
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(post("/rest/GameService/pay_result", {{"orderNum", words[0]}, {"receipt", "forged"}}).code,
              422);
    loginGuest();  // another account, same client
    EXPECT_EQ(post("/rest/GameService/pay_result", {{"orderNum", words[0]}, {"receipt", words[1]}}).code,
              404);
    EXPECT_EQ(refreshed, 2);
}
