// Store receipts reported paid stay on disk until the lobby server confirms them, across failures and a
// restart, and are sent again when the lobby is entered.
#include <fstream>

#include "ShopFixture.h"

using namespace shoptest;
using kel::KelManager;
using kel::PendingReceipts;

namespace {

// Adds the application's payment handler and a logged-in player to the fixture, so a report on
// "iap_callback" runs from the stored receipt to the server's answer without a shop being open.
class Receipts : public ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        // Has to follow the base SetUp, whose clearing of the bridge would remove the handler
        // again.
        app.start();
        // A receipt is tied to the player logged in when it is reported, so the id must be set
        // before the first report.
        KelManager::getInstance()->getUser()->id = 7;
        peer.route("GET", "/rest/GameService/data", {200, "{}"});
    }
    // Reads the file itself and not the list in memory, so the tests prove what a restart would
    // find. A file that cannot be opened gives an empty string, which differs from the "[]" of an
    // empty list.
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
    fn::FunctionFactory::getInstance()->invoke("iap_callback", "paysuccess KEL7 receipt7");
    // On disk before the request can have been answered: a kill now loses nothing.
    EXPECT_NE(fileText().find("\"KEL7\""), std::string::npos);
    // The log line shows that the answer has arrived; checking the list earlier would prove
    // nothing about the failure.
    ASSERT_TRUE(waitLog("result 500"));
    ASSERT_EQ(PendingReceipts::getInstance()->entries().size(), 1u);

    // A restart reads it back; entering the lobby sends it again, and a 200 settles it.
    PendingReceipts::reload();
    ASSERT_EQ(PendingReceipts::getInstance()->entries().size(), 1u);
    EXPECT_EQ(PendingReceipts::getInstance()->entries()[0].receipt, "receipt7");
    // Takes the place of the 500 route for the same path, so the next attempt succeeds.
    peer.route("POST", "/rest/GameService/pay_result", {200, R"({"score":16000,"credited":true})"});
    enterLobby();
    ASSERT_TRUE(test::pumpUntil([] { return PendingReceipts::getInstance()->entries().empty(); }));
    const auto sent = peer.requests("/rest/GameService/pay_result");
    ASSERT_EQ(sent.size(), 2u);
    // Entry 0 is the attempt that failed and entry 1 the one after the restart. It must carry the
    // same order number and receipt, now taken from the file.
    EXPECT_EQ(sent[1].form,
              (std::map<std::string, std::string>{{"orderNum", "KEL7"}, {"receipt", "receipt7"}}));
    EXPECT_EQ(KelManager::getInstance()->getUser()->score, 16000);
    EXPECT_EQ(fileText(), "[]");

    // Settled receipts are not sent again.
    enterLobby();
    // That nothing is sent can only be seen by giving a request time to arrive.
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(peer.requests("/rest/GameService/pay_result").size(), 2u);
}

// No server listens on this port, so there is no HTTP status at all and the failure is logged as
// -1. It must be treated like the 500 above: the receipt stays.
TEST_F(Receipts, ARefusedConnectionKeepsTheReceiptToo) {
    kel::KelDirector::getInstance()->setHttpBaseUrl("http://127.0.0.1:" + std::to_string(test::unusedPort()));
    fn::FunctionFactory::getInstance()->invoke("iap_callback", "paysuccess KEL8 r8");
    ASSERT_TRUE(test::pumpUntil([&] { return logged("result -1"); })) << "the refused connection is reported";
    EXPECT_EQ(PendingReceipts::getInstance()->entries().size(), 1u);
}

// The answer is held back, so both lobby entries happen while the first request is still open.
// They find the receipt pending but must not send it again; one request in total settles it.
TEST_F(Receipts, AReceiptIsNeverInFlightTwice) {
    peer.route("POST", "/rest/GameService/pay_result", {200, R"({"score":1})", 300});
    fn::FunctionFactory::getInstance()->invoke("iap_callback", "paysuccess KEL9 r9");
    enterLobby();
    enterLobby();
    ASSERT_TRUE(test::pumpUntil([] { return PendingReceipts::getInstance()->entries().empty(); }));
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(peer.requests("/rest/GameService/pay_result").size(), 1u);
}

// The receipt is stored for player 7 and the lobby is then entered as player 8. The count stays at
// the one failed attempt, and the entry is neither sent nor dropped.
TEST_F(Receipts, OnlyTheLoggedInPlayersReceiptsAreSentAgain) {
    peer.route("POST", "/rest/GameService/pay_result", {500, ""});
    fn::FunctionFactory::getInstance()->invoke("iap_callback", "paysuccess KEL10 r10");
    ASSERT_TRUE(waitLog("result 500"));
    KelManager::getInstance()->getUser()->id = 8;
    enterLobby();
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(peer.requests("/rest/GameService/pay_result").size(), 1u);
    EXPECT_EQ(PendingReceipts::getInstance()->entries().size(), 1u) << "kept for its own player";
}

TEST_F(Receipts, AnUnreadableFileIsKeptAsideAndNothingIsSent) {
    {
        // The inner block closes the stream, so the text is on disk before the reload. The JSON
        // breaks off inside the first object, as after an interrupted write.
        std::ofstream out(PendingReceipts::filePath());
        out << "[{\"orderNum\":\"KEL11\"";
    }
    PendingReceipts::reload();
    EXPECT_TRUE(PendingReceipts::getInstance()->entries().empty());
    // The content is moved aside under another name, so a receipt in it is not lost when the list
    // starts again empty.
    EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(PendingReceipts::filePath() + ".unreadable"));
    enterLobby();
    test::pumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(peer.requests("/rest/GameService/pay_result").empty());
}
