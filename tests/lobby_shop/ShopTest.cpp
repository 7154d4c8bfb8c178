// The shop and the match entry: orders, the platform's payment reports, the application's confirmation,
// closing during a payment, and which screen's named functions answer.
#include "ShopFixture.h"
#include "engine/ui/Button.h"
#include "lobby/shop/ChargeController.h"
#include "lobby/shop/ZoneMatchController.h"

using namespace shoptest;
using kel::KelManager;

namespace {

const char* kMatches = R"({"tickets":2,"score":0,"matches":[
    {"id":1,"zoneId":11,"title":"每日快速赛","start":"01-02 20:00","feeType":"ticket","fee":1,"feeText":"门票1张",
     "prize":"冠军10万筹码","entrants":3,"entered":false},
    {"id":2,"zoneId":11,"title":"筹码积分赛","start":"01-02 21:00","feeType":"chips","fee":2000,
     "feeText":"2000筹码","prize":"冠军5万筹码","entrants":1,"entered":true}]})";
const char* kProductsWithTicket =
    R"([{"id":1,"quantity":10000,"amount":6,"type":"chips","title":"一万筹码","description":"6元购买10000筹码"},
        {"id":11,"quantity":1,"amount":2,"type":"ticket","title":"比赛门票","description":"2元购买1张比赛门票"}])";

// Sets up the successful course: an order is answered with the action "iap" and "KEL1 rcpt1", and
// its confirmation with a score of 5000. Tests replace one route or the platform's script to make
// a single step fail, stall or answer differently.
class Shop : public ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        loadShopData();
        app.start();
        peer.route("POST", "/rest/GameService/pay", {200, R"({"action":"iap","actionArg":"KEL1 rcpt1"})"});
        peer.route("POST", "/rest/GameService/pay_result", {200, R"({"score":5000})"});
        // Registered with the fixture as target, which is how TearDown finds and removes it.
        engine::NotificationCenter::getInstance()->addObserver(
            this, [this](engine::Ref*) { ++refreshed; }, "refreshData");
    }
    // Null when the layout or its component is missing, so a test can assert on it before use.
    kel::ChargeController* openShop() {
        engine::Node* root = open("layout/charge.kel");
        return root ? dynamic_cast<kel::ChargeController*>(root->getComponent("ChargeController")) : nullptr;
    }
    kel::ZoneMatchController* openMatch() {
        engine::Node* root = open("layout/zonematch.kel");
        return root ? dynamic_cast<kel::ZoneMatchController*>(root->getComponent("ZoneMatchController"))
                    : nullptr;
    }
    // The "visit" buttons come in product order, so 0 is the product with id 1. at() throws when
    // the list is empty, which fails the test instead of reading past the end.
    void buyFirst() { tap(findAll("visit").at(0)); }
    std::string tip() {
        engine::Node* t = find("tipRoot");
        return t ? labelText(t, "msg") : std::string();
    }

    StartedApp app;
    int refreshed = 0;
};

}  // namespace

TEST_F(Shop, ListsTheProductsAndAStorePaymentIsConfirmedAndCredited) {
    kel::ChargeController* shop = openShop();
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->listView()->getItems().size(), 3u);
    EXPECT_EQ(labelText(shop->listView()->getItems()[1], "title"), "六万筹码");
    EXPECT_EQ(labelText(shop->listView()->getItems()[1], "detail"), "30元购买60000筹码");
    EXPECT_EQ(shop->listView()->getInnerContainerSize(), engine::Size(800, 360));
    shot("charge");

    buyFirst();
    EXPECT_TRUE(logged("payment type iap"));
    ASSERT_TRUE(waitRequests("/rest/GameService/pay", 1));
    const auto order = peer.requests("/rest/GameService/pay").at(0).form;
    EXPECT_EQ(order, (std::map<std::string, std::string>{
                         {"itemId", "1"}, {"itemType", "product"}, {"payType", "iap"}}));
    EXPECT_EQ(shop->payingProduct(), KelManager::getInstance()->products[0]);

    // The order names the store; the desktop store pays and reports on "iap_callback" in a later frame.
    ASSERT_TRUE(test::pumpUntil([&] { return !platformCalls("iap").empty(); }));
    EXPECT_EQ(platformCalls("iap"), std::vector<std::string>{"KEL1 rcpt1"});
    ASSERT_TRUE(test::pumpUntil([&] { return shop->payingProduct() == nullptr; }));
    EXPECT_TRUE(KelManager::getInstance()->adTypes.empty()) << "a paying player is offered no advertisements";
    ASSERT_TRUE(test::pumpUntil([&] { return KelManager::getInstance()->getUser()->score == 5000; }));
    const auto confirm = peer.requests("/rest/GameService/pay_result").at(0).form;
    EXPECT_EQ(confirm, (std::map<std::string, std::string>{{"orderNum", "KEL1"}, {"receipt", "rcpt1"}}));
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(kel::PendingReceipts::getInstance()->entries().empty());
    EXPECT_EQ(tip(), "购买成功！获得一万筹码") << "the player learns what was bought";
}

// The silent script lets the test send the report itself, at a known moment. The invoke runs the
// handlers at once, so the mark is gone on the next line while the delayed answer has not yet
// changed the score.
TEST_F(Shop, TheShopsPaymentEndsBeforeTheConfirmationIsAnswered) {
    peer.route("POST", "/rest/GameService/pay_result", {200, R"({"score":5000})", 400});
    kel::ChargeController* shop = openShop();
    platform->setScript("iap", {DesktopPlatformSide::Mode::Silent, ""});
    buyFirst();
    ASSERT_TRUE(test::pumpUntil([&] { return !platformCalls("iap").empty(); }));
    fn::FunctionFactory::getInstance()->invoke("iap_callback", "paysuccess KEL9 r9");
    EXPECT_EQ(shop->payingProduct(), nullptr);
    EXPECT_EQ(KelManager::getInstance()->getUser()->score, 0);
    // The first "result 200" belongs to the order, the second to the confirmation.
    ASSERT_TRUE(test::pumpUntil([&] { return countLogged("result 200") == 2; }));
    EXPECT_EQ(KelManager::getInstance()->getUser()->score, 5000);
}

// Any of these reports ends the payment, but a confirmation needs both an order number and a
// receipt. A "paysuccess" lacking them still empties the advertisement types and is logged, which
// the last two rows do, hence the count of 2.
TEST_F(Shop, ReportsThatAreNoStoreSuccessConfirmNothingButEndThePayment) {
    struct Case {
        const char* report;
        bool adTypesEmptied;
    };
    const Case cases[] = {
        {"payfail", false}, {"paycancel 1", false}, {"paysuccess", true}, {"paysuccess KEL1", true}};
    for (const Case& c : cases) {
        // The row before may have emptied the advertisement types, and the check below needs them
        // filled.
        loadShopData();
        kel::ChargeController* shop = openShop();
        platform->setScript("iap", {DesktopPlatformSide::Mode::Answer, c.report});
        buyFirst();
        ASSERT_TRUE(test::pumpUntil([&] { return shop->payingProduct() == nullptr; })) << c.report;
        frames(5);
        EXPECT_EQ(KelManager::getInstance()->adTypes.empty(), c.adTypesEmptied) << c.report;
        // Only one shop may be in the scene, or the next row would find the old dialog and its
        // buttons by name.
        find("chargeDialog")->removeFromParent();
        frames(1);
    }
    // One wait after the loop is enough, as a confirmation from any row would still be in the
    // peer's list.
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(peer.requests("/rest/GameService/pay_result").empty());
    EXPECT_EQ(countLogged("paysuccess without an order number or receipt"), 2u);
}

// With no report the first product stays marked, so the second tap is stopped before an order is
// sent.
TEST_F(Shop, ASecondPurchaseDuringAPaymentOnlyShowsTheTip) {
    platform->setScript("iap", {DesktopPlatformSide::Mode::Silent, ""});
    openShop();
    buyFirst();
    ASSERT_TRUE(waitRequests("/rest/GameService/pay", 1));
    tap(findAll("visit").at(1));
    EXPECT_EQ(tip(), "之前的支付还没有完成,请稍后.");
    shot("charge_busy");
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(peer.requests("/rest/GameService/pay").size(), 1u);
}

// The failure comes before the server has named a payment action, so the platform is never called.
TEST_F(Shop, AFailedOrderShowsTheMessageAndKeepsTheProductMarked) {
    peer.route("POST", "/rest/GameService/pay", {500, ""});
    kel::ChargeController* shop = openShop();
    buyFirst();
    ASSERT_TRUE(waitLog("result 500"));
    EXPECT_EQ(message(), "失败啦! 亲确认您的网络是否正常哦.");
    EXPECT_NE(shop->payingProduct(), nullptr);
    EXPECT_TRUE(platformCalls("iap").empty());
}

// The purchase stops before the product is marked. That is also why no tip about an unfinished
// payment appears.
TEST_F(Shop, WithoutPaymentMethodsNothingIsOrdered) {
    KelManager::getInstance()->payments.clear();
    kel::ChargeController* shop = openShop();
    buyFirst();
    EXPECT_TRUE(logged("invalid payment type"));
    EXPECT_EQ(shop->payingProduct(), nullptr);
    EXPECT_EQ(find("tipRoot"), nullptr);
}

// Missing fields are read as empty strings, so the reply "{}" calls the function named "" with the
// argument "". Registering one under that name makes the call visible.
TEST_F(Shop, AnOrderReplyWithoutActionInvokesTheEmptyName) {
    peer.route("POST", "/rest/GameService/pay", {200, "{}"});
    std::vector<std::string> seen;
    fn::FunctionFactory::getInstance()->addFunction("", [&](std::string text) {
        seen.push_back(text);
        return std::string();
    });
    openShop();
    buyFirst();
    ASSERT_TRUE(test::pumpUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<std::string>{""});
}

// The platform stays silent, so the payment is still open when close is tapped. Declining the
// question keeps the shop and sends nothing; agreeing sends "cancel" to both configured methods,
// including the one this payment did not use.
TEST_F(Shop, ClosingDuringAPaymentAsksAndOkCancelsEveryPaymentMethod) {
    platform->setScript("iap", {DesktopPlatformSide::Mode::Silent, ""});
    openShop();
    tap("close");
    EXPECT_EQ(find("chargeDialog"), nullptr) << "no payment: closes at once";

    openShop();
    buyFirst();
    ASSERT_TRUE(test::pumpUntil([&] { return !platformCalls("iap").empty(); }));
    tap("close");
    engine::Node* confirm = find("confirmDialog");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(labelText(confirm, "msg"), "支付过程还没有完全结束,确认退出?");
    shot("charge_close");
    tap("cancel");
    EXPECT_NE(find("chargeDialog"), nullptr);
    EXPECT_TRUE(platformCalls("weixinpay").empty());

    tap("close");
    tap("ok");
    EXPECT_EQ(find("chargeDialog"), nullptr);
    EXPECT_EQ(platformCalls("iap"), (std::vector<std::string>{"KEL1 rcpt1", "cancel"}));
    EXPECT_EQ(platformCalls("weixinpay"), std::vector<std::string>{"cancel"});
    // The shop's named functions go with it, so a late report finds no closed shop.
    EXPECT_FALSE(fn::FunctionFactory::getInstance()->containsFunction("iap_exit"));
    EXPECT_EQ(refreshed, 2) << "each closing shop refreshes the figures";
}

// Even a failed share ends the payment, because both kinds of report arrive on the same callback.
// The failure is tried first: the success empties the advertisement types, and nothing refills
// them between the passes.
TEST_F(Shop, WeixinReportsEndThePaymentAndOnlyAPaymentEmptiesTheAdTypes) {
    peer.route("POST", "/rest/GameService/pay", {200, R"({"action":"weixinpay","actionArg":"KEL2"})"});
    for (const char* report : {"weixinShareFault", "weixinPaySuccess"}) {
        kel::ChargeController* shop = openShop();
        platform->setScript("weixinpay", {DesktopPlatformSide::Mode::Answer, report});
        buyFirst();
        ASSERT_TRUE(
            test::pumpUntil([&] { return !platformCalls("weixinpay").empty() && !shop->payingProduct(); }));
        EXPECT_EQ(KelManager::getInstance()->adTypes.empty(), std::string(report) == "weixinPaySuccess")
            << report;
        // Without this the wait of the second pass would be met by the first pass's platform call.
        platform->clearRecords();
        find("chargeDialog")->removeFromParent();
        frames(1);
    }
}

// Both shops register the same names and the newer one takes them over. Leaving must remove a
// function only if the leaving shop still owns it, or the open shop would stop receiving reports.
TEST_F(Shop, AnOlderShopLeavingKeepsTheNewerShopsFunctions) {
    engine::Node* first = open("layout/charge.kel");
    kel::ChargeController* second = openShop();
    first->removeFromParent();
    frames(1);
    EXPECT_EQ(fn::FunctionFactory::getInstance()->ownerOf("iap_exit"), second);
    EXPECT_EQ(fn::FunctionFactory::getInstance()->ownerOf("weixin_callback"), second);
}

TEST_F(Shop, TheMatchScreenListsMatchesAndEntersThem) {
    peer.route("GET", "/rest/GameService/matches", {200, kMatches});
    peer.route("POST", "/rest/GameService/match/1",
               {200, R"({"entered":true,"message":"报名成功！每日快速赛 01-02 20:00开赛","tickets":1,"score":900})"});
    kel::Zone zone;
    zone.id = 11;
    zone.description = "门票1张";
    engine::Node* root = kel::KelDirector::getInstance()->addNode(lobby, "layout/zonematch.kel", &zone);
    frames(1);
    auto* match = dynamic_cast<kel::ZoneMatchController*>(root->getComponent("ZoneMatchController"));
    ASSERT_NE(match, nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return match->listView()->getItems().size() == 2; }));
    EXPECT_EQ(peer.requests("/rest/GameService/matches").at(0).queryParams.at("zoneId"), "11");
    EXPECT_EQ(labelText(root, "ticketLabel"), "我的门票：2张");
    auto rows = match->listView()->getItems();
    EXPECT_EQ(labelText(rows[0], "title"), "每日快速赛");
    EXPECT_EQ(labelText(rows[0], "detail"), "开赛：01-02 20:00   报名费：门票1张   已报名3人");
    EXPECT_EQ(labelText(rows[0], "prize"), "奖励：冠军10万筹码");
    auto* entered = dynamic_cast<engine::ui::Button*>(find(rows[1], "visit"));
    EXPECT_FALSE(entered->isEnabled());
    EXPECT_EQ(entered->getTitleText(), "已报名");
    EXPECT_EQ(zone.description, "已报名：筹码积分赛") << "the zone card names the entered match";
    shot("zonematch");

    tap(find(rows[0], "visit"));
    tap(find(rows[0], "visit"));
    ASSERT_TRUE(waitLog("result 200"));
    EXPECT_EQ(peer.requests("/rest/GameService/match/1").size(), 1u) << "one entry at a time";
    EXPECT_EQ(message(), "报名成功！每日快速赛 01-02 20:00开赛");
    EXPECT_EQ(KelManager::getInstance()->getUser()->score, 900);
    EXPECT_EQ(refreshed, 1);
    ASSERT_TRUE(waitRequests("/rest/GameService/matches", 2)) << "the list is asked again";

    // A refused entry says why, in the server's words, or the screen's own when there are none.
    peer.route("POST", "/rest/GameService/match/1",
               {200, R"({"entered":false,"message":"门票不足，请先购买比赛门票","score":1})"});
    closeMessages();
    match->enterMatch(1, "每日快速赛");
    ASSERT_TRUE(test::pumpUntil([&] { return !message().empty(); }));
    EXPECT_EQ(message(), "门票不足，请先购买比赛门票");
    EXPECT_EQ(KelManager::getInstance()->getUser()->score, 900) << "a refusal changes nothing";
    peer.route("POST", "/rest/GameService/match/1", {500, ""});
    closeMessages();
    match->enterMatch(1, "每日快速赛");
    ASSERT_TRUE(waitLog("result 500"));
    EXPECT_EQ(message(), kel::ZoneMatchController::kEnterFailure);
}

TEST_F(Shop, TheMatchScreenBuysTicketsConfirmsItselfAndTheApplicationsHandlerComesBack) {
    std::vector<std::string> exits;
    rapidjson::Document products;
    products.Parse(kProductsWithTicket);
    KelManager::getInstance()->readProducts(products);
    peer.route("GET", "/rest/GameService/matches", {200, kMatches});
    kel::ZoneMatchController* match = openMatch();
    ASSERT_NE(match, nullptr);
    ASSERT_NE(match->ticketProduct(), nullptr);
    EXPECT_EQ(match->ticketProduct()->id, 11);
    fn::FunctionFactory::getInstance()->addFunction("iap_exit", [&](std::string text) {
        exits.push_back(text);
        return std::string();
    });

    // The ticket is bought as the shop buys; the report reaches only the match screen's handler.
    tap("buyTicket");
    ASSERT_TRUE(waitRequests("/rest/GameService/pay", 1));
    EXPECT_EQ(peer.requests("/rest/GameService/pay").at(0).form.at("itemId"), "11");
    ASSERT_TRUE(test::pumpUntil([&] { return match->payingProduct() == nullptr; }));
    ASSERT_TRUE(test::pumpUntil([&] { return countLogged("result 200") == 2; }))
        << "the order's and the confirmation's";
    EXPECT_EQ(peer.requests("/rest/GameService/pay_result").at(0).form.at("orderNum"), "KEL1");
    EXPECT_FALSE(KelManager::getInstance()->adTypes.empty());
    // The confirmed chips show at once, and the bottom bar is told.
    EXPECT_EQ(KelManager::getInstance()->getUser()->score, 5000);
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(message(), "");
    EXPECT_EQ(tip(), "购买成功！获得比赛门票") << "what was bought";
    ASSERT_TRUE(waitRequests("/rest/GameService/matches", 2)) << "the tickets are shown again";

    tap("zoneMatchClose");
    EXPECT_EQ(find("zoneMatchDialog"), nullptr);
    EXPECT_EQ(fn::FunctionFactory::getInstance()->ownerOf("iap_callback"), &app);
    fn::FunctionFactory::getInstance()->invoke("iap_callback", "payfail");
    EXPECT_EQ(exits, std::vector<std::string>{"payfail"});
}

// The report is sent without a purchase, since the handler needs only the order number and
// receipt. The receipt outlasts the failed answer, so it can be sent again later.
TEST_F(Shop, AFailedMatchConfirmationShowsTheMessageAndKeepsTheReceipt) {
    peer.route("POST", "/rest/GameService/pay_result", {500, ""});
    openMatch();
    fn::FunctionFactory::getInstance()->invoke("iap_callback", "paysuccess KEL5 r5");
    ASSERT_TRUE(waitLog("result 500"));
    EXPECT_EQ(message(), "失败啦! 亲确认您的网络是否正常哦.");
    ASSERT_EQ(kel::PendingReceipts::getInstance()->entries().size(), 1u);
    EXPECT_EQ(kel::PendingReceipts::getInstance()->entries()[0].orderNum, "KEL5");
}

// The delayed answer arrives when the screen is already gone. Settling the receipt must therefore
// not depend on the screen, and no message may appear over the lobby.
TEST_F(Shop, AMatchScreenThatLeavesBeforeTheAnswerStillSettlesTheReceipt) {
    peer.route("POST", "/rest/GameService/pay_result", {200, R"({"score":5000})", 300});
    openMatch();
    fn::FunctionFactory::getInstance()->invoke("iap_callback", "paysuccess KEL6 r6");
    tap("zoneMatchClose");
    ASSERT_TRUE(waitLog("result 200"));
    EXPECT_TRUE(kel::PendingReceipts::getInstance()->entries().empty());
    EXPECT_EQ(message(), "");
}

// The question belongs to a shop that disappears with the scene. Its callback refers to that shop,
// so a strong reference there could keep both alive.
TEST_F(Shop, AShopGoingWithItsQuestionOpenLeavesNothingBehind) {
    platform->setScript("iap", {DesktopPlatformSide::Mode::Silent, ""});
    openShop();
    buyFirst();
    ASSERT_TRUE(test::pumpUntil([&] { return !platformCalls("iap").empty(); }));
    tap("close");
    // Weak pointers show when the nodes are destroyed without holding them.
    engine::WeakPtr<engine::Node> shop(find("chargeDialog"));
    engine::WeakPtr<engine::Node> question(find("confirmDialog"));
    // Both must exist at this point, or the checks for null below would pass without proving
    // anything.
    ASSERT_TRUE(shop && question);
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    // The old scene is released by the replacement, so the pointer must not be used again.
    lobby = nullptr;
    frames(3);
    EXPECT_FALSE(shop) << "the question's callback must not keep the shop alive";
    EXPECT_FALSE(question);
    // The one call is the payment "KEL1 rcpt1"; losing the scene does not count as agreeing to
    // cancel.
    EXPECT_EQ(platformCalls("iap").size(), 1u) << "no cancel without an answer";
}
