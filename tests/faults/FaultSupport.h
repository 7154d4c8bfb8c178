#pragma once
// Helpers of the fault tests: scratch folders, a child process to kill or to limit, and a folder that
// cannot be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace faults {

// A fresh folder under the test binary folder, removed at the end.
struct TempDir {
    explicit TempDir(const std::string& name)
        : path(std::string(KEL_TEST_BINARY_DIR) + "/faults-" + name + "-" + std::to_string(getpid()) + "/") {
        std::string cmd = "rm -rf '" + path + "' && mkdir -p '" + path + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot create " << path;
    }
    ~TempDir() {
        std::string cmd = "rm -rf '" + path + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << path;
    }
    std::string path;
};

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `body` in a forked child that reports each finished step through a pipe (`report(n)`), and
// SIGKILLs it once it has reported `killAfter` steps (or after two seconds). Returns the last step the
// child reported as finished; -1 when none.
inline int runAndKill(const std::function<void(const std::function<void(int)>& report)>& body,
                      int killAfter) {
    int fds[2];
    if (pipe(fds) != 0) return -2;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int out = fds[1];
        body([out](int n) {
            if (write(out, &n, sizeof n) != sizeof n) _exit(3);
        });
        _exit(0);
    }
    close(fds[1]);
    int last = -1;
    int seen = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (seen < killAfter && std::chrono::steady_clock::now() < end) {
        int n;
        if (read(fds[0], &n, sizeof n) != sizeof n) break;
        last = n;
        ++seen;
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    int n;
    while (read(fds[0], &n, sizeof n) == sizeof n)  // reported just before the kill
        last = n;
    close(fds[0]);
    return last;
}

// Runs `body` in a forked child whose files may not grow past `bytes` (a full disk: writes past it
// fail with EFBIG instead of raising SIGXFSZ). Returns the child's exit code (its own checks), or -1
// when it did not exit normally.
inline int runWithFileLimit(size_t bytes, const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder whose files are there but cannot be changed: a tmpfs remounted read-only when running as root
// (who writes through permissions), else the folder and its files without write permission.
class ReadOnlyDir {
  public:
    explicit ReadOnlyDir(const std::string& path) : m_path(path) {
        if (geteuid() == 0) {
            m_mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, "size=4m") == 0;
        }
    }
    ~ReadOnlyDir() {
        if (m_mounted) umount2(m_path.c_str(), MNT_DETACH);
    }
    // Whether writes can be taken away (a non-root user, or root with mounts).
    bool usable() const { return geteuid() != 0 || m_mounted; }
    // From now on nothing under the folder can be written.
    bool freeze() {
        if (m_mounted) return mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        std::string cmd = "chmod -R a-w '" + m_path + "'";
        return std::system(cmd.c_str()) == 0;
    }
    void thaw() {
        if (m_mounted) {
            mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT, nullptr);
        } else {
            std::string cmd = "chmod -R u+w '" + m_path + "'";
            if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "chmod";
        }
    }

  private:
    std::string m_path;
    bool m_mounted = false;
};

}  // namespace faults
