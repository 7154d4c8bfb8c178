// A download whose connection ends half-way: nothing is taken as cached (no file at the cache path, no
// partial file left), the failure is logged, and the next attempt downloads the file whole.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "FaultSupport.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "framework/KelDirector.h"
#include "support/MainLoop.h"

namespace {

// Answers each connection with a 200 that announces `length` bytes; the first `cutCount` connections
// get only `cutAt` of them before the connection is closed.
class TruncatingServer {
  public:
    // The port in the zeroed address stays 0, so the kernel picks a free one and parallel test
    // runs don't collide. The socket already listens when the thread starts, so a client may
    // connect as soon as the constructor returns, even before the first accept.
    TruncatingServer(size_t length, size_t cutAt, int cutCount)
        : m_body(length, 'z'), m_cutAt(cutAt), m_cuts(cutCount) {
        // The pattern repeats every 23 bytes (byte 22 is 'w', byte 23 is 'a' again), so a lost or
        // doubled block shows up in the comparison with the file. Losing 4096 bytes, for example,
        // shifts the letters by 2.
        for (size_t i = 0; i < m_body.size(); ++i)
            m_body[i] = char('a' + i % 23);
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_fd, 8);
        socklen_t len = sizeof a;
        // Reads back the port that bind chose; url() needs it.
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // The order matters: the flag is set first, then shutdown wakes the thread blocked in accept,
    // which returns an error and ends serve(). The join comes last, because destroying a thread
    // that is still joinable would terminate the program.
    ~TruncatingServer() {
        m_stop = true;
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        m_thread.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    const std::string& body() const { return m_body; }
    int served() const { return m_served; }

  private:
    // Runs on m_thread and handles one connection at a time, so the cut connections are the first
    // ones accepted.
    void serve() {
        while (!m_stop) {
            int c = accept(m_fd, nullptr, nullptr);
            if (c < 0) return;
            char buf[4096];
            std::string request;
            // A request may arrive in several pieces, so reading goes on up to the blank line that
            // ends the headers.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, size_t(n));
            }
            // Compares the count before raising it: with one cut, the first connection tests 0 < 1
            // and is cut, the second tests 1 < 1 and is whole. The count rises before the answer
            // is written, so served() tells that a request came in, not that it was answered.
            const bool cut = m_served++ < m_cuts;
            // The full length is announced even for a cut answer; that is how the client can tell
            // that bytes are missing.
            std::string out = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                              std::to_string(m_body.size()) + "\r\nConnection: close\r\n\r\n";
            out += cut ? m_body.substr(0, m_cutAt) : m_body;
            size_t done = 0;
            while (done < out.size()) {
                ssize_t n = write(c, out.data() + done, out.size() - done);
                if (n <= 0) break;
                done += size_t(n);
            }
            close(c);
        }
    }

    std::string m_body;
    size_t m_cutAt;
    int m_cuts;
    int m_fd = -1;
    int m_port = 0;
    // Raised by the server thread while the test thread polls it.
    std::atomic<int> m_served{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(DownloadFault, AConnectionEndingHalfWayLeavesNothingCachedAndTheNextAttemptIsWhole) {
    faults::TempDir dir("download");
    auto* d = engine::Director::getInstance();
    d->reset();
    engine::FileUtils::getInstance()->setWritablePath(dir.path);
    std::vector<std::string> logs;
    auto hook = engine::setLogHook([&](const std::string& l) { logs.push_back(l); });
    engine::setLogToStderr(false);

    // The first answer stops after 70000 of 200000 bytes, the second is whole.
    TruncatingServer server(200000, 70000, 1);
    const std::string url = server.url("/images/avatar.png");
    auto* kd = kel::KelDirector::getInstance();
    const std::string cached = kd->getDownloadCachePath(url);
    std::vector<std::string> delivered;
    kd->downloadFile(url, [&](const std::string& path) { delivered.push_back(path); });
    ASSERT_TRUE(test::pumpUntil([&] { return server.served() == 1; }));
    // served() reaches 1 before the cut answer is sent, so the main loop runs on for a while to
    // let the failure reach the client and any wrong delivery show.
    test::pumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(delivered.empty());
    EXPECT_FALSE(std::filesystem::exists(cached));
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path))
        EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [&](const std::string& l) {
        return l.find("downloadData onTaskError") != std::string::npos;
    })) << "the failed download is not logged";

    // Asked again: not taken from the cache, downloaded whole this time.
    kd->downloadFile(url, [&](const std::string& path) { delivered.push_back(path); });
    // Checked before the main loop runs again: a path handed over during the call itself would
    // mean a cache hit.
    EXPECT_TRUE(delivered.empty());
    ASSERT_TRUE(test::pumpUntil([&] { return !delivered.empty(); }));
    EXPECT_EQ(delivered.at(0), cached);
    EXPECT_EQ(faults::fileText(cached), server.body());
    // One cut and one whole connection: the client neither retried by itself nor skipped the
    // server.
    EXPECT_EQ(server.served(), 2);

    d->reset();
    engine::setLogHook(hook);
    engine::setLogToStderr(true);
}

}  // namespace
