/*
 * Runs the Downloader against a local peer and checks both what it reports and what it leaves on
 * disk. Each test attaches an Events record through watch, starts a task and pumps the main loop
 * until a success or an error is recorded. File tasks must end with the whole file or with no
 * trace of it, so the directory is searched for leftovers as well.
 */
#include <dirent.h>

#include <fstream>
#include <sstream>

#include "NetFixture.h"
#include "engine/net/Downloader.h"
#include "support/LobbyPeer.h"

using engine::Downloader;
using engine::DownloadTask;

namespace {

// A directory that cannot be opened gives an empty list, the same as one without files.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") out.push_back(n);
        }
        closedir(d);
    }
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Keeps the callbacks in order of arrival. Progress may come many times, so ended() looks for the
// first entry of another kind.
struct Events {
    std::vector<std::string> kinds;
    std::string path;
    std::vector<unsigned char> data;
    int errorCode = 0, internal = 0;
    int64_t lastTotal = 0, lastExpected = 0;
    bool ended() const {
        for (auto& k : kinds)
            if (k != "progress") return true;
        return false;
    }
};

// The callbacks hold a reference to ev, so it must outlive the last event that d delivers.
void watch(Downloader& d, Events& ev) {
    d.setOnFileTaskSuccess([&ev](const DownloadTask& t) {
        ev.kinds.push_back("file");
        ev.path = t.storagePath;
    });
    d.setOnDataTaskSuccess([&ev](const DownloadTask&, std::vector<unsigned char>& data) {
        ev.kinds.push_back("data");
        ev.data = data;
    });
    d.setOnTaskProgress([&ev](const DownloadTask&, int64_t, int64_t total, int64_t expected) {
        ev.kinds.push_back("progress");
        ev.lastTotal = total;
        ev.lastExpected = expected;
    });
    d.setOnTaskError([&ev](const DownloadTask&, int code, int internal, const std::string&) {
        ev.kinds.push_back("error");
        ev.errorCode = code;
        ev.internal = internal;
    });
}

}  // namespace

using DownloaderTest = NetFixture;

TEST_F(DownloaderTest, FileTaskLandsUnderItsNameOnlyWhenComplete) {
    test::LobbyPeer peer;
    // Large enough not to fit in one small read. The bytes i * 7, cut to eight bits, run through
    // all 256 values before repeating, so zeros and line ends are covered and a shifted piece
    // would show.
    std::string picture(300000, '\0');
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>(i * 7);
    peer.route("GET", "/p.png", test::Reply{200, picture});
    Downloader d;
    Events ev;
    watch(d, ev);
    auto task = d.createDownloadFileTask(peer.url() + "/p.png", m_dir + "p.png");
    ASSERT_TRUE(task);
    EXPECT_EQ(task->requestURL, peer.url() + "/p.png");
    ASSERT_TRUE(test::pumpUntil([&] { return ev.ended(); }));
    EXPECT_EQ(ev.kinds.back(), "file");
    EXPECT_EQ(ev.path, m_dir + "p.png");
    EXPECT_EQ(readFile(m_dir + "p.png"), picture);
    EXPECT_EQ(ev.lastTotal, static_cast<int64_t>(picture.size()));
    EXPECT_EQ(d.runningTasks(), 0u);
    // The unfinished name must be gone too, not just the final one present.
    for (auto& f : filesIn(m_dir))
        EXPECT_EQ(f.find(".part"), std::string::npos) << f;
}

TEST_F(DownloaderTest, FailuresLeaveNoFileBehind) {
    test::LobbyPeer peer;
    peer.route("GET", "/missing.png", test::Reply{404, "not here"});
    struct Case {
        std::string url;
        int code;
    } cases[] = {
        {peer.url() + "/missing.png", Downloader::kErrorHttpStatus},
        {"http://127.0.0.1:" + std::to_string(test::unusedPort()) + "/x.png", Downloader::kErrorNetwork},
    };
    for (auto& c : cases) {
        // A new downloader and record for each case, so an event can only belong to the address
        // being tried.
        Downloader d;
        Events ev;
        watch(d, ev);
        d.createDownloadFileTask(c.url, m_dir + "x.png");
        ASSERT_TRUE(test::pumpUntil([&] { return ev.ended(); })) << c.url;
        EXPECT_EQ(ev.kinds.back(), "error") << c.url;
        EXPECT_EQ(ev.errorCode, c.code) << c.url;
        // Searching for part of the name also catches a temporary file derived from it.
        for (auto& f : filesIn(m_dir))
            EXPECT_EQ(f.find("x.png"), std::string::npos) << c.url << " left " << f;
    }
    // A storage path that cannot be created is an error too, reported later like the others.
    Downloader d;
    Events ev;
    watch(d, ev);
    // The address would answer 404, but the expected code is kErrorFile: the unusable path decides
    // the result.
    d.createDownloadFileTask(peer.url() + "/missing.png", m_dir + "no/such/dir/x.png");
    // Nothing may be reported inside the create call, so a caller has its task in hand before any
    // callback runs.
    EXPECT_TRUE(ev.kinds.empty());
    ASSERT_TRUE(test::pumpUntil([&] { return ev.ended(); }));
    EXPECT_EQ(ev.errorCode, Downloader::kErrorFile);
}

TEST_F(DownloaderTest, DataTaskAndADownloaderThatOutlivesItsOwner) {
    test::LobbyPeer peer;
    // The 200 ms delay makes sure that the task is still running when the block below ends.
    peer.route("GET", "/d", test::Reply{200, "bytes!", 200});
    // Declared outside the block because the callbacks write to it after the owner has gone.
    Events ev;
    {
        auto d = Downloader::create();
        watch(*d, ev);
        d->createDownloadDataTask(peer.url() + "/d");
    }  // the owner lets it go while the task runs
    ASSERT_TRUE(test::pumpUntil([&] { return ev.ended(); }));
    EXPECT_EQ(ev.kinds.back(), "data");
    EXPECT_EQ(std::string(ev.data.begin(), ev.data.end()), "bytes!");
}

TEST_F(DownloaderTest, CancelEndsTheTaskWithAnError) {
    test::LobbyPeer peer;
    peer.route("GET", "/slow", test::Reply{200, "late", 3000});
    Downloader d;
    Events ev;
    watch(d, ev);
    auto task = d.createDownloadFileTask(peer.url() + "/slow", m_dir + "slow.bin");
    // Cancelling only after the peer has the request makes this a running transfer and not one
    // still waiting to start.
    ASSERT_TRUE(peer.waitForRequests(1));
    d.cancel(task);
    // The limit of two seconds is shorter than the three-second answer, so the error must come
    // from the cancel and not from the end of the transfer.
    ASSERT_TRUE(test::pumpUntil([&] { return ev.ended(); }, std::chrono::seconds(2)));
    EXPECT_EQ(ev.errorCode, Downloader::kErrorCancelled);
    for (auto& f : filesIn(m_dir))
        EXPECT_EQ(f.find("slow"), std::string::npos) << f;
}
