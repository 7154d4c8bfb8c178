// The stored settings and the kept payment receipts when the process dies in the middle of a write,
// when the disk is full and when the writable folder cannot be written: every write that returned is
// there afterwards, nothing half-written is read, the game goes on with a clear log line.
#include <algorithm>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "FaultSupport.h"
#include "data/KelManager.h"
#include "data/PendingReceipts.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpRequest.h"
#include "framework/KelDirector.h"
#include "support/LobbyPeer.h"
#include "support/MainLoop.h"

namespace {

// Builds a text that differs for each round and index, with a long tail so that a torn write is
// noticed. value(1, 27) is "value-1-27-" followed by 1500 times 'b', as 27 % 26 is 1. Writer and
// checker both call it, so no expected values have to cross the process border.
std::string value(int round, int i) {
    return "value-" + std::to_string(round) + "-" + std::to_string(i) + "-" +
           std::string(1500, char('a' + i % 26));
}

// Shared by the tests of settings and receipts. Writes that are to be killed or limited run in
// forked children; the parent then opens the same files and checks what is on disk.
class StorageFault : public ::testing::Test {
  protected:
    void SetUp() override {
        hook = engine::setLogHook([this](const std::string& line) { logs.push_back(line); });
        engine::setLogToStderr(false);
    }
    // The hook captures this fixture, so the earlier one must be back before the fixture is
    // destroyed. GoogleTest also runs this after a failed ASSERT.
    void TearDown() override {
        engine::UserDefault::setStorePath("");
        engine::setLogHook(hook);
        engine::setLogToStderr(true);
    }
    bool logged(const std::string& part) const {
        return std::any_of(logs.begin(), logs.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    // Receipts read from `dir`. The parent only reads them: a forked child inherits no threads, so the
    // HTTP client (whose worker may hold a lock at the fork) is started in children only.
    static void readReceiptsIn(const std::string& dir) {
        // The path has to be set before the reload, which is meant to read from the new folder.
        engine::FileUtils::getInstance()->setWritablePath(dir);
        kel::PendingReceipts::reload();
    }
    // Receipts as a child keeps them: confirmations go to a closed port and stay kept.
    static void keepReceiptsIn(const std::string& dir) {
        readReceiptsIn(dir);
        kel::KelDirector::getInstance()->setHttpBaseUrl("http://127.0.0.1:" +
                                                        std::to_string(test::unusedPort()));
        kel::KelManager::getInstance()->getUser()->id = 501;
    }
    // The receipt text must match as well as the order number, so an entry with a damaged receipt
    // counts as missing. Only orders whose receipt was stored as "receipt-of-" plus the order can
    // be found this way.
    static bool hasOrder(const std::string& order) {
        for (const auto& e : kel::PendingReceipts::getInstance()->entries())
            if (e.orderNum == order) return e.receipt == "receipt-of-" + order;
        return false;
    }

    // Holds the lines of the test process only. A forked child appends to its own copy, which is
    // lost when it ends.
    std::vector<std::string> logs;
    engine::LogHook hook;
};

// Each round forks a writer, kills it and reads the store again in the parent. The store is kept
// between rounds, so later rounds also write to a file that has already survived a kill.
TEST_F(StorageFault, SettingsKilledWhileWritingKeepEveryWriteThatReturned) {
    faults::TempDir dir("settings-kill");
    const std::string store = dir.path + "settings.sqlite";
    // Kills early, in the middle and late in a run of writes, on the same store.
    const int killAfter[] = {1, 25, 120};
    for (int round = 0; round < 3; ++round) {
        const int last = faults::runAndKill(
            [&](const std::function<void(int)>& report) {
                // The path is set inside the child, after the fork, because an open SQLite
                // connection must not be carried over a fork.
                engine::UserDefault::setStorePath(store);
                auto* settings = engine::UserDefault::getInstance();
                // Has no end of its own; the SIGKILL from runAndKill stops it.
                for (int i = 0;; ++i) {
                    settings->setStringForKey(("k" + std::to_string(round) + "-" + std::to_string(i)).c_str(),
                                              value(round, i));
                    settings->setIntegerForKey(("count" + std::to_string(round)).c_str(), i);
                    // Reported only after both writes returned, so a reported i promises that key
                    // i and a count of at least i are stored.
                    report(i);
                }
            },
            killAfter[round]);
        // Reports still in the pipe after the kill are counted too, so last can exceed killAfter -
        // 1. With 25 steps seen, numbers 0 to 24 were read, and last is 24 or more. A value of -1
        // would mean that no write finished and the round proves nothing.
        ASSERT_GE(last, 0) << "round " << round;
        engine::UserDefault::setStorePath(store);
        auto* settings = engine::UserDefault::getInstance();
        // The counts of earlier rounds must have outlived the later kills as well.
        for (int r = 0; r <= round; ++r)
            ASSERT_TRUE(settings->hasKey(("count" + std::to_string(r)).c_str()));
        for (int i = 0; i <= last; ++i) {
            const std::string key = "k" + std::to_string(round) + "-" + std::to_string(i);
            ASSERT_EQ(settings->getStringForKey(key.c_str()), value(round, i))
                << "round " << round << " write " << i << " of " << last;
        }
        // The write after the last report may or may not have landed; it is whole when it did.
        const std::string next = "k" + std::to_string(round) + "-" + std::to_string(last + 1);
        if (settings->hasKey(next.c_str())) {
            EXPECT_EQ(settings->getStringForKey(next.c_str()), value(round, last + 1));
        }
        // The child may have stored the next count and died before reporting it, so the value is
        // last or last + 1.
        EXPECT_GE(settings->getIntegerForKey(("count" + std::to_string(round)).c_str()), last);
        engine::UserDefault::setStorePath("");
    }
    // Covers the parent's log: opening the store after each kill must raise no complaint.
    EXPECT_FALSE(logged("UserDefault:"));
}

// Works like the settings test, but all receipts share one list, so each round also shows that
// adding to it keeps the entries of the rounds before.
TEST_F(StorageFault, ReceiptsKilledWhileWritingKeepEveryReceiptThatReturned) {
    faults::TempDir dir("receipts-kill");
    const int killAfter[] = {1, 15, 60};
    int total = 0;
    for (int round = 0; round < 3; ++round) {
        const int last = faults::runAndKill(
            [&](const std::function<void(int)>& report) {
                keepReceiptsIn(dir.path);
                for (int i = 0;; ++i) {
                    const std::string order = "o" + std::to_string(round) + "-" + std::to_string(i);
                    kel::PendingReceipts::getInstance()->confirm(order, "receipt-of-" + order, nullptr);
                    // Comes after confirm has returned; from here on the receipt has to survive
                    // the kill.
                    report(i);
                }
            },
            killAfter[round]);
        ASSERT_GE(last, 0);
        readReceiptsIn(dir.path);
        EXPECT_FALSE(logged("is unreadable")) << "round " << round;
        // Takes the first order of each earlier round as a sample; the size check below covers the
        // number of the rest.
        for (int r = 0; r < round; ++r)
            EXPECT_TRUE(hasOrder("o" + std::to_string(r) + "-0"));
        for (int i = 0; i <= last; ++i) {
            ASSERT_TRUE(hasOrder("o" + std::to_string(round) + "-" + std::to_string(i)))
                << "round " << round << " receipt " << i << " of " << last;
        }
        // Indexes start at 0, so a round adds last + 1 receipts: rounds ending at 0 and 14 give 1
        // + 15 = 16. The list may be longer, as a receipt can be stored without its report getting
        // out.
        total += last + 1;
        EXPECT_GE(int(kel::PendingReceipts::getInstance()->entries().size()), total);
    }
    EXPECT_FALSE(
        engine::FileUtils::getInstance()->isFileExist(dir.path + "pending_receipts.json.unreadable"));
}

TEST_F(StorageFault, AFullDiskFailsNewWritesWithALogLineAndKeepsWhatWasStored) {
    faults::TempDir dir("full");
    const std::string store = dir.path + "settings.sqlite";
    // Stored before the disk fills.
    engine::UserDefault::setStorePath(store);
    engine::UserDefault::getInstance()->setStringForKey("name", "kept");
    engine::UserDefault::setStorePath("");
    // The 1 GiB limit is far above what is written here. The helper serves to run this in a child,
    // where the HTTP client may be started, and to check that the child exits normally.
    ASSERT_EQ(faults::runWithFileLimit(size_t(1) << 30,
                                       [&] {
                                           keepReceiptsIn(dir.path);
                                           kel::PendingReceipts::getInstance()->confirm(
                                               "before", "receipt-of-before", nullptr);
                                           return 0;
                                       }),
              0);

    // The limit holds for each file, not for the sum of them. 200 settings of 4000 characters make
    // 800000, and 200 receipts of 2000 make 400000, both far above 65536 bytes, so each loop
    // should meet the failure long before its bound.
    const int code = faults::runWithFileLimit(64 * 1024, [&] {
        // The child collects its own lines, since the parent can't see them; the exit code carries
        // the result back.
        std::vector<std::string> lines;
        engine::setLogHook([&](const std::string& l) { lines.push_back(l); });
        auto seen = [&](const char* part) {
            return std::any_of(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.find(part) != std::string::npos; });
        };
        engine::UserDefault::setStorePath(store);
        auto* settings = engine::UserDefault::getInstance();
        // Stops at the first failure line; the bound of 200 ends the loop if none ever comes.
        for (int i = 0; i < 200 && !seen("UserDefault: can't store"); ++i)
            settings->setStringForKey(("big" + std::to_string(i)).c_str(), std::string(4000, 'x'));
        if (!seen("UserDefault: can't store")) return 1;
        if (settings->getStringForKey("name") != "kept") return 2;  // the session goes on reading
        keepReceiptsIn(dir.path);
        for (int i = 0; i < 200 && !seen("pending receipts: can't write"); ++i)
            kel::PendingReceipts::getInstance()->confirm("full" + std::to_string(i), std::string(2000, 'r'),
                                                         nullptr);
        if (!seen("pending receipts: can't write")) return 3;
        return 0;
    });
    EXPECT_EQ(code, 0) << "1: no settings failure logged, 2: stored setting lost in the session, "
                          "3: no receipts failure logged";
    // The limit was set in the child only, so the parent opens the files without it and sees what
    // really reached the disk.
    engine::UserDefault::setStorePath(store);
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("name"), "kept");
    readReceiptsIn(dir.path);
    EXPECT_TRUE(hasOrder("before"));
    EXPECT_FALSE(logged("is unreadable"));
}

TEST_F(StorageFault, AReadOnlyWritableFolderKeepsWhatIsStoredAndTheSessionGoesOn) {
    faults::TempDir dir("readonly");
    // Declared after dir and so destroyed before it: a mounted tmpfs is gone when TempDir removes
    // the folder. It must also come before the first write, because mounting over the folder would
    // hide files already in it.
    faults::ReadOnlyDir ro(dir.path);
    if (!ro.usable()) GTEST_SKIP() << "no way to make a folder read-only here";
    const std::string store = dir.path + "settings.sqlite";
    engine::UserDefault::setStorePath(store);
    engine::UserDefault::getInstance()->setStringForKey("name", "kept");
    engine::UserDefault::setStorePath("");
    keepReceiptsIn(dir.path);
    kel::PendingReceipts::getInstance()->confirm("before", "receipt-of-before", nullptr);
    // Both files are recorded before the freeze, to be compared at the end.
    const std::string storeBytes = faults::fileText(store);
    const std::string receiptBytes = faults::fileText(kel::PendingReceipts::filePath());
    ASSERT_TRUE(ro.freeze());

    engine::UserDefault::setStorePath(store);
    auto* settings = engine::UserDefault::getInstance();
    settings->setStringForKey("session", "works");
    // The value can't reach the disk, yet reading it back in the same session must work.
    EXPECT_EQ(settings->getStringForKey("session"), "works");
    EXPECT_TRUE(logged("UserDefault:"));
    // Loads the receipts again from the frozen folder, so "before" is found through a read from
    // disk and not left over in memory.
    keepReceiptsIn(dir.path);
    EXPECT_TRUE(hasOrder("before"));
    kel::PendingReceipts::getInstance()->confirm("after", "receipt-of-after", nullptr);
    EXPECT_TRUE(hasOrder("after"));  // kept for this run at least
    EXPECT_TRUE(logged("pending receipts: can't write"));
    engine::UserDefault::setStorePath("");

    EXPECT_EQ(faults::fileText(kel::PendingReceipts::filePath()), receiptBytes);
    // Without root, the files and the folder lost their write permission, and TempDir needs it
    // back to delete them.
    ro.thaw();
    engine::UserDefault::setStorePath(store);
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("name"), "kept");
    EXPECT_EQ(faults::fileText(store).size(), storeBytes.size());
    engine::UserDefault::setStorePath("");
}

}  // namespace

namespace {

// Two answers each set a new cookie while the jar can't be written. The failure must be logged
// once, not per attempt, and the cookie must still be sent for the rest of the run.
TEST(CookieJarFault, AJarThatCannotBeSavedIsLoggedOnceAndTheLoginLastsForTheRun) {
    faults::TempDir dir("cookies");
    faults::ReadOnlyDir ro(dir.path);
    if (!ro.usable()) GTEST_SKIP() << "no way to make a folder read-only here";
    std::mutex mutex;  // the jar is saved on the HTTP worker thread
    std::vector<std::string> logs;
    auto hook = engine::setLogHook([&](const std::string& l) {
        // Lines can come from the worker thread while the test thread counts them, so both sides
        // take the lock.
        std::lock_guard<std::mutex> lock(mutex);
        logs.push_back(l);
    });
    engine::setLogToStderr(false);
    auto count = [&](const std::string& part) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::count_if(logs.begin(), logs.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    engine::Director::getInstance()->reset();
    engine::HttpClient::destroyInstance();
    const std::string jar = dir.path + "cookies.txt";
    { std::ofstream(jar) << "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tOLD\tkept\n"; }
    const std::string before = faults::fileText(jar);
    ASSERT_TRUE(ro.freeze());

    test::LobbyPeer peer;
    // Numbers the cookies, so the first answer sets s1 and the second s2. That lets the test tell
    // the newest cookie from an older one.
    int n = 0;
    peer.route("GET", "/set", [&](const test::RecordedRequest&) {
        test::Reply r(200, "{}");
        r.headers = {{"Set-Cookie", "JSESSIONID=s" + std::to_string(++n) + "; Path=/"}};
        return r;
    });
    peer.route("GET", "/echo", test::Reply(200, "{}"));
    auto* http = engine::HttpClient::getInstance();
    http->enableCookies(jar.c_str());
    // Sends one GET and runs the main loop until its callback has fired; the result tells whether
    // that happened in time. Waiting here keeps the requests in order, so the second cookie is in
    // place before /echo is asked.
    auto get = [&](const std::string& path) {
        bool done = false;
        auto* request = new engine::HttpRequest();
        request->setUrl(peer.url() + path);
        request->setRequestType(engine::HttpRequest::Type::GET);
        request->setResponseCallback([&](engine::HttpClient*, engine::HttpResponse*) { done = true; });
        http->send(request);
        // Gives up the test's own reference once the request has been handed to the client.
        request->release();
        return test::pumpUntil([&] { return done; });
    };
    ASSERT_TRUE(get("/set"));
    ASSERT_TRUE(get("/set"));
    ASSERT_TRUE(get("/echo"));
    EXPECT_EQ(count("HttpClient: can't save the cookies"), 1);
    // The session goes on with the newest cookie; the file on disk is what it was.
    EXPECT_EQ(peer.requests("/echo").at(0).cookies.at("JSESSIONID"), "s2");
    EXPECT_EQ(faults::fileText(jar), before);

    engine::HttpClient::destroyInstance();
    ro.thaw();
    engine::setLogHook(hook);
    engine::setLogToStderr(true);
}

}  // namespace
