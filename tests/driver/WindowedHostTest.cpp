// kelpoker in a real window: an Xvfb server of its own, X input sent with xdotool, and the program's log
// read back. Skipped where either tool is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string full = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(full.c_str(), X_OK) == 0) return full;
    }
    return "";
}

// Starts `argv[0]` (a full path) with the environment plus `extraEnv` and standard streams on /dev/null;
// `keepFd` stays open in the child.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int keepFd = -1) {
    // Everything is built before fork: the child only calls what is safe there.
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const auto& x : extraEnv)
            replaced |= entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
        if (!replaced) envStore.push_back(entry);
    }
    envStore.insert(envStore.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> args, env;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : envStore)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd)
        ::dup2(null, fd);
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd) ::close(fd);
    ::execve(args[0], args.data(), env.data());
    ::_exit(127);
}

// The exit status of `pid`, or -1 when it is still running after `seconds`.
int waitExit(pid_t pid, double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        if (Clock::now() > end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    if (waitExit(pid, 3) < 0) {
        ::kill(pid, SIGKILL);
        waitExit(pid, 3);
    }
    pid = -1;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class WindowedHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string xvfb = findProgram("Xvfb");
        m_xdotool = findProgram("xdotool");
        if (xvfb.empty() || m_xdotool.empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
        // Xvfb picks a free display and writes its number when it accepts clients.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        m_xvfb = spawn({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                        "-nolisten", "tcp", "-noreset"},
                       {}, fds[1]);
        ::close(fds[1]);
        std::string number;
        auto end = Clock::now() + std::chrono::seconds(10);
        while (number.find('\n') == std::string::npos && Clock::now() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[16];
            ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, size_t(n));
        }
        ::close(fds[0]);
        ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start";
        m_display = ":" + number.substr(0, number.find('\n'));
        m_dir = std::string(KEL_TEST_BINARY_DIR) + "/windowed_host_" + std::to_string(::getpid());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_log = m_dir + "/log.txt";
    }
    void TearDown() override {
        stop(m_program);
        stop(m_xvfb);
        std::error_code ec;  // failures print the log themselves
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
    }

    // Runs xdotool on the test's display; its standard output.
    std::string xdo(const std::string& args) {
        std::string cmd = "DISPLAY=" + m_display + " " + m_xdotool + " " + args + " 2>/dev/null";
        std::string out;
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[256];
            while (std::fgets(buf, sizeof buf, p))
                out += buf;
            ::pclose(p);
        }
        return out;
    }
    bool waitLog(const std::string& what, double seconds = 5) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            if (readFile(m_log).find(what) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string m_xdotool, m_display, m_dir, m_log;
    pid_t m_xvfb = -1, m_program = -1;
};

// One run covers the host's input paths: clicks land as touches on the pixels drawn for a node (the
// window's y axis points down, the design's up), Escape is the back key, focus loss and regain are the
// background and the foreground, and a quit request (as when the window is closed) ends with status 0.
TEST_F(WindowedHostTest, MouseKeysFocusAndQuitReachTheGame) {
    std::string fixture = std::string(KEL_SOURCE_DIR) + "/tests/driver/fixtures/window";
    m_program = spawn({std::string(KEL_BINARY_DIR) + "/app/kelpoker", "--resources", fixture, "--writable",
                       m_dir + "/writable", "--log", m_log},
                      {"DISPLAY=" + m_display, "SDL_AUDIODRIVER=dummy"});
    ASSERT_TRUE(waitLog("DesktopHost: window 1024x768 \"kelpoker\" open")) << readFile(m_log);
    std::string window = xdo("search --sync --onlyvisible --name '^kelpoker$'");
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty());
    xdo("windowfocus --sync " + window);

    // The dot covers design x 510..514, y 380..384: window pixels x 510..513, y 384..387.
    std::string clicks;
    for (const char* at : {"50 50", "509 386", "514 386", "512 383", "512 388", "513 387", "510 384"})
        clicks += std::string(" mousemove --window ") + window + " " + at + " click 1";
    xdo(clicks + " key Escape");
    ASSERT_TRUE(waitLog("doAction keyBack")) << readFile(m_log);
    std::string log = readFile(m_log);
    EXPECT_EQ(count(log, "doAction touchTopLeft"), 1u);
    EXPECT_EQ(count(log, "doAction touchDot"), 2u);
    EXPECT_LT(log.find("doAction touchTopLeft"), log.find("doAction touchDot"));
    EXPECT_LT(log.find("doAction touchDot"), log.find("doAction keyBack"));

    // Focus to the root window (under the pointer at the screen's corner, outside the centred window) and
    // back.
    std::string where = xdo("mousemove 5 5 getmouselocation --shell");
    size_t at = where.find("WINDOW=");
    ASSERT_NE(at, std::string::npos) << where;
    std::string root = where.substr(at + 7, where.find('\n', at) - at - 7);
    xdo("windowfocus " + root);
    EXPECT_TRUE(waitLog("DesktopHost: focus lost, entering the background")) << readFile(m_log);
    xdo("windowfocus " + window);
    EXPECT_TRUE(waitLog("DesktopHost: focus regained, entering the foreground")) << readFile(m_log);

    // SDL turns SIGTERM into the same quit event as closing the window.
    ::kill(m_program, SIGTERM);
    int status = waitExit(m_program, 5);
    EXPECT_EQ(status, 0);
    if (status >= 0) m_program = -1;
    EXPECT_NE(readFile(m_log).find("DesktopHost: window closed"), std::string::npos) << readFile(m_log);
}

// The same window drawn by the GL backend: SDL's OpenGL ES 2 context on Xvfb (Mesa), touches and quitting
// as with the software backend.
TEST_F(WindowedHostTest, TheGlBackendDrawsTheWindow) {
    std::string fixture = std::string(KEL_SOURCE_DIR) + "/tests/driver/fixtures/window";
    m_program = spawn({std::string(KEL_BINARY_DIR) + "/app/kelpoker", "--resources", fixture, "--writable",
                       m_dir + "/writable", "--log", m_log, "--renderer", "gl"},
                      {"DISPLAY=" + m_display, "SDL_AUDIODRIVER=dummy"});
    ASSERT_TRUE(waitLog("DesktopHost: window 1024x768 \"kelpoker\" open", 10)) << readFile(m_log);
    if (readFile(m_log).find("SdlRenderer: drawing with OpenGL ES 2") == std::string::npos)
        GTEST_SKIP() << "no OpenGL ES 2 context on this X server:\n" << readFile(m_log);
    std::string window = xdo("search --sync --onlyvisible --name '^kelpoker$'");
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty());
    xdo("windowfocus --sync " + window);
    xdo("mousemove --window " + window + " 512 386 click 1");
    ASSERT_TRUE(waitLog("doAction touchDot")) << readFile(m_log);
    ::kill(m_program, SIGTERM);
    int status = waitExit(m_program, 5);
    EXPECT_EQ(status, 0);
    if (status >= 0) m_program = -1;
}

}  // namespace
