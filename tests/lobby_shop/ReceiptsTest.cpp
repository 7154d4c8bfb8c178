// Store receipts reported paid stay on disk until the lobby server confirms them, across failures and a
// restart, and are sent again when the lobby is entered.
#include <algorithm>
#include <fstream>

#include "ShopFixture.h"

using namespace shoptest;
using kel::KelManager;
using kel::PendingReceipts;

namespace {

// Player 7 is logged in and the app is running, so a payment reported through iap_callback is
// stored under that player and sent to pay_result. Tests then change the reply, the player or the
// state of the store, and enter the lobby to set off another round of sending.
class Receipts : public ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        app.start();
        // The receipts reported below are stored under this id. Tests change it to act as another
        // player.
        KelManager::getInstance()->getUser()->id = 7;
        peer.route("GET", "/rest/GameService/data", {200, "{}"});
    }
    // Reads the file itself and not the store in memory, so it shows what a restart would find.
    static std::string fileText() {
        std::ifstream in(PendingReceipts::filePath());
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // What the main screen does when the lobby is entered.
    static void enterLobby() {
        KelManager::getInstance()->onGameData("/rest/GameService/data", nullptr, nullptr);
    }

    StartedApp app;
};

}  // namespace

TEST_F(Receipts, AFailedConfirmationIsKeptAndSentAgainAfterARestart) {
    peer.route("POST", "/rest/GameService/pay_result", {500, ""});
    // The report is the word paysuccess, the order number and the receipt, separated by spaces.
    fn::FunctionFactory::getInstance()->invoke("iap_callback", "paysuccess KEL7 receipt7");
    // On disk before the request can have been answered: a kill now loses nothing.
    EXPECT_NE(fileText().find("\"KEL7\""), std::string::npos);
    // Waits until the failure has been handled, so that the entry checked next is one that was
    // kept and not one still on its way.
    ASSERT_TRUE(waitLog("result 500"));
    ASSERT_EQ(PendingReceipts::getInstance()->entries().size(), 1u);

    // A restart reads it back; entering the lobby sends it again, and a 200 settles it.
    PendingReceipts::reload();
    ASSERT_EQ(PendingReceipts::getInstance()->entries().size(), 1u);
    EXPECT_EQ(PendingReceipts::getInstance()->entries()[0].receipt, "receipt7");
    peer.route("POST", "/rest/GameService/pay_result", {200, R"({"score":16000,"credited":true})"});
    enterLobby();
    ASSERT_TRUE(test::pumpUntil([] { return PendingReceipts::getInstance()->entries().empty(); }));
    const auto sent = peer.requests("/rest/GameService/pay_result");
    // The failed first attempt and the one made on entering the lobby.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].form,
              (std::map<std::string, std::string>{{"orderNum", "KEL7"}, {"receipt", "receipt7"}}));
    EXPECT_EQ(KelManager::getInstance()->getUser()->score, 16000);
    // A settled receipt leaves the file as well, otherwise the next restart would send it again.
    EXPECT_EQ(fileText(), "[]");

    // Settled receipts are not sent again.
    enterLobby();
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(peer.requests("/rest/GameService/pay_result").size(), 2u);
}

TEST_F(Receipts, ARefusedConnectionKeepsTheReceiptToo) {
    // Nobody listens on this port, so the request ends without an HTTP status, which is reported
    // as -1.
    kel::KelDirector::getInstance()->setHttpBaseUrl("http://127.0.0.1:" + std::to_string(test::unusedPort()));
    fn::FunctionFactory::getInstance()->invoke("iap_callback", "paysuccess KEL8 r8");
    ASSERT_TRUE(test::pumpUntil([&] { return logged("result -1"); })) << "the refused connection is reported";
    EXPECT_EQ(PendingReceipts::getInstance()->entries().size(), 1u);
}

TEST_F(Receipts, AReceiptIsNeverInFlightTwice) {
    // The answer is held back for 300 ms, so both entries into the lobby fall while the first
    // request is still open.
    peer.route("POST", "/rest/GameService/pay_result", {200, R"({"score":1})", 300});
    fn::FunctionFactory::getInstance()->invoke("iap_callback", "paysuccess KEL9 r9");
    enterLobby();
    enterLobby();
    ASSERT_TRUE(test::pumpUntil([] { return PendingReceipts::getInstance()->entries().empty(); }));
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(peer.requests("/rest/GameService/pay_result").size(), 1u);
}

TEST_F(Receipts, OnlyTheLoggedInPlayersReceiptsAreSentAgain) {
    peer.route("POST", "/rest/GameService/pay_result", {500, ""});
    fn::FunctionFactory::getInstance()->invoke("iap_callback", "paysuccess KEL10 r10");
    ASSERT_TRUE(waitLog("result 500"));
    // The receipt was stored under player 7, so entering the lobby as player 8 must leave it
    // alone.
    KelManager::getInstance()->getUser()->id = 8;
    enterLobby();
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(peer.requests("/rest/GameService/pay_result").size(), 1u);
    EXPECT_EQ(PendingReceipts::getInstance()->entries().size(), 1u) << "kept for its own player";
}

TEST_F(Receipts, AnUnreadableFileIsKeptAsideAndNothingIsSent) {
    {
        // The inner block closes the file before reload() reads it. The text breaks off inside the
        // first entry and so is not valid JSON.
        std::ofstream out(PendingReceipts::filePath());
        out << "[{\"orderNum\":\"KEL11\"";
    }
    PendingReceipts::reload();
    EXPECT_TRUE(PendingReceipts::getInstance()->entries().empty());
    // The unreadable content is kept under another name, so a later write of the store does not
    // destroy what might still be recovered.
    EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(PendingReceipts::filePath() + ".unreadable"));
    enterLobby();
    test::pumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(peer.requests("/rest/GameService/pay_result").empty());
}

namespace {
// Hands the manager a user reply that holds nothing but an id, as a login after endSession() or a
// purge.
void readUser(int id) {
    rapidjson::Document doc;
    doc.Parse(("{\"id\":" + std::to_string(id) + "}").c_str());
    KelManager::getInstance()->readUser(doc);
}
}  // namespace

TEST_F(Receipts, APaymentReportedBeforeAnyLoginWaitsForTheNextLoginAndGoesWithIt) {
    // The store reports while the login screen is up (a restart, or after a logout).
    for (bool afterLogout : {false, true}) {
        SCOPED_TRACE(afterLogout ? "after a logout" : "before the first login");
        peer.clearRequests();
        if (afterLogout) {
            KelManager::getInstance()->endSession();
        } else {
            KelManager::purgeDataManager();
        }
        peer.route("POST", "/rest/GameService/pay_result", {200, R"({"score":31000,"credited":true})"});
        fn::FunctionFactory::getInstance()->invoke("iap_callback", "paysuccess KEL20 r20");
        enterLobby();
        test::pumpFor(std::chrono::milliseconds(100));
        EXPECT_TRUE(peer.requests("/rest/GameService/pay_result").empty()) << "no session to send it with";
        EXPECT_TRUE(logged("pending receipts: KEL20 waits for a login"));
        ASSERT_EQ(PendingReceipts::getInstance()->entries().size(), 1u);
        // User id 0 marks a receipt without an owner. The next player to log in may send it.
        EXPECT_EQ(PendingReceipts::getInstance()->entries()[0].userId, 0);
        PendingReceipts::reload();  // it survives a restart as well
        ASSERT_EQ(PendingReceipts::getInstance()->entries().size(), 1u);

        // Whoever logs in next sends it; the server decides whose order it is.
        readUser(afterLogout ? 12 : 11);
        enterLobby();
        ASSERT_TRUE(test::pumpUntil([] { return PendingReceipts::getInstance()->entries().empty(); }));
        EXPECT_EQ(peer.requests("/rest/GameService/pay_result").size(), 1u);
        EXPECT_EQ(KelManager::getInstance()->getUser()->score, 31000);
    }
}

TEST_F(Receipts, AnOwnerlessReceiptThatIsNotThisUsersOrderWaitsForAnotherPlayer) {
    KelManager::getInstance()->endSession();
    fn::FunctionFactory::getInstance()->invoke("iap_callback", "paysuccess KEL21 r21");
    // For a receipt without an owner, 404 means that the order is not this player's, and it stays
    // in the queue. For a receipt stored under a player, the same status refuses it for good, as
    // the next test shows.
    peer.route("POST", "/rest/GameService/pay_result", {404, ""});
    readUser(7);
    enterLobby();
    ASSERT_TRUE(
        waitLog("pending receipts: KEL21 is not an order of user 7 (status 404), kept for another player"));
    enterLobby();
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(peer.requests("/rest/GameService/pay_result").size(), 1u) << "not offered to user 7 again";
    PendingReceipts::reload();
    ASSERT_EQ(PendingReceipts::getInstance()->entries().size(), 1u);
    // The players already turned down are stored with the entry, so a restart does not offer it to
    // user 7 again.
    EXPECT_EQ(PendingReceipts::getInstance()->entries()[0].notOf, (std::vector<int32_t>{7}));

    peer.route("POST", "/rest/GameService/pay_result", {200, R"({"score":5})"});
    readUser(8);
    enterLobby();
    ASSERT_TRUE(test::pumpUntil([] { return PendingReceipts::getInstance()->entries().empty(); }));
    // One request for user 7 and one for user 8.
    EXPECT_EQ(peer.requests("/rest/GameService/pay_result").size(), 2u);
}

TEST_F(Receipts, OnlyTimeOutsServerErrorsAndLostSessionsAreRetried) {
    struct Case {
        int status;
        bool retried;
    };
    const Case cases[] = {{404, false}, {422, false}, {400, false}, {409, false}, {500, true},
                          {503, true},  {403, true},  {408, true},  {429, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The orders are KEL30 to KEL38, in the order of the table. KEL30, the one answered with
        // 404, is used again at the end.
        const std::string order = "KEL3" + std::to_string(n++);
        peer.clearRequests();
        peer.route("POST", "/rest/GameService/pay_result", {c.status, ""});
        fn::FunctionFactory::getInstance()->invoke("iap_callback", "paysuccess " + order + " rr");
        ASSERT_TRUE(waitLog("result " + std::to_string(c.status)));
        const auto& entries = PendingReceipts::getInstance()->entries();
        // The queue also holds the retried orders of earlier cases, so the order is looked up by
        // number instead of by counting entries.
        const bool queued = std::any_of(entries.begin(), entries.end(),
                                        [&](const PendingReceipts::Entry& e) { return e.orderNum == order; });
        EXPECT_EQ(queued, c.retried);
        EXPECT_EQ(logged("pending receipts: " + order + " refused for good (status " +
                         std::to_string(c.status) + "), moved to the refused list"),
                  !c.retried);
        const size_t sentBefore = peer.requests("/rest/GameService/pay_result").size();
        enterLobby();
        test::pumpFor(std::chrono::milliseconds(100));
        // Entering the lobby also sends the earlier retried orders again, so only requests for
        // this case's order are counted. A retried one gives 2, the report and the repeat, and a
        // refused one gives 1.
        size_t again = 0;
        for (const auto& r : peer.requests("/rest/GameService/pay_result"))
            again += r.form.count("orderNum") && r.form.at("orderNum") == order;
        EXPECT_EQ(again, c.retried ? 2u : 1u) << "sent before: " << sentBefore;
    }
    // The refused ones stay on the refused list across a restart; none of them is sent again.
    PendingReceipts::reload();
    // Refused for good are 404, 422, 400 and 409. The five others, 500, 503, 403, 408 and 429, are
    // still queued.
    EXPECT_EQ(PendingReceipts::getInstance()->refused().size(), 4u);
    EXPECT_EQ(PendingReceipts::getInstance()->entries().size(), 5u);
    EXPECT_NE(fileText().find("\"refused\":true"), std::string::npos);
    // A store that reports a refused receipt again does not put it back in the queue.
    const size_t sent = peer.requests("/rest/GameService/pay_result").size();
    // The new report comes after the reload, so the refusal has to be known from the file and not
    // just from memory.
    fn::FunctionFactory::getInstance()->invoke("iap_callback", "paysuccess KEL30 rr");
    EXPECT_TRUE(logged("pending receipts: KEL30 was refused for good, not sent again"));
    test::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(peer.requests("/rest/GameService/pay_result").size(), sent);
    EXPECT_EQ(PendingReceipts::getInstance()->entries().size(), 5u);
}
