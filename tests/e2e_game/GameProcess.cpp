/*
 * Starts programs with fork and exec, talks to them over pipes or collects their output in a file,
 * and bounds the waits for them with deadlines. Process does the low-level work; DevServer and
 * GameClient build a command line and hand it to Process::start. The server runs without pipes, so
 * its port is learned by polling its log. The game runs with pipes, and a command travels from run
 * through writeLine to the child, its answer back through readLine and a buffer kept between
 * calls. Call start before anything else: until then there is no child to signal, write to or wait
 * for.
 */
#include "GameProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Turns a span such as 0.5 into a deadline. The steady clock keeps a change of the system time
// from stretching or cutting a wait.
Clock::time_point after(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array. If it fails
    // the path stays empty, which the destructor checks before deleting.
    char tmpl[] = "/tmp/kel-e2e-game-XXXXXX";
    if (mkdtemp(tmpl)) m_path = tmpl;
}

TempDir::~TempDir() {
    // With an error code, remove_all reports file-system errors instead of throwing, which would
    // end the program from a destructor.
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

Process::~Process() {
    // Once a child is reaped the system may reuse its pid, so m_exited guards every kill.
    if (m_pid > 0 && !m_exited) {
        ::kill(m_pid, SIGKILL);
        wait(10);
    }
    if (m_in >= 0) ::close(m_in);
    if (m_out >= 0) ::close(m_out);
}

bool Process::start(const std::vector<std::string>& argv, const std::string& errFile, bool pipes) {
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    // Close-on-exec keeps these ends out of other children: a second game holding a copy of the
    // first one's input pipe would keep the first from seeing its end. The copies dup2 makes in
    // the child lose the flag and survive execv.
    if (pipes && (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)) return false;
    int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (err < 0) return false;
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(pipes ? in[0] : null, STDIN_FILENO);
        ::dup2(pipes ? out[1] : err, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(err);
    // The parent must drop the child's ends: while it held out[1] itself, reading m_out would
    // never report the end of output.
    if (pipes) {
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    m_exited = false;
    return m_pid > 0;
}

bool Process::running() {
    if (m_pid <= 0 || m_exited) return false;
    // A zero wait makes one non-blocking check. If the child has ended, this also reaps it and
    // stores the status for later calls to wait.
    return wait(0) == -1;
}

void Process::signal(int sig) {
    if (m_pid > 0 && !m_exited) ::kill(m_pid, sig);
}

int Process::wait(double seconds) {
    // A child can be reaped only once, so later calls get the stored status.
    if (m_exited) return m_status;
    if (m_pid <= 0) return -1;
    auto end = after(seconds);
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_exited = true;
            m_status = status;
            return status;
        }
        // Tested after waitpid, so even a wait of 0 seconds notices a child that has already
        // ended.
        if (Clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool Process::writeLine(const std::string& line) {
    if (m_in < 0) return false;
    std::string l = line + "\n";
    size_t done = 0;
    // A game that died closes its end: writing then must fail, not kill the test.
    ::signal(SIGPIPE, SIG_IGN);
    // write may accept only part of the line, so the rest is sent from where it stopped.
    while (done < l.size()) {
        ssize_t n = ::write(m_in, l.data() + done, l.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool Process::readLine(std::string& line, double seconds) {
    auto end = after(seconds);
    for (;;) {
        // One read may bring several lines or a piece of one: "ok\nfa" yields "ok" now and leaves
        // "fa" until its newline arrives. Buffered lines are served before the pipe or the
        // deadline is looked at.
        size_t nl = m_buffer.find('\n');
        if (nl != std::string::npos) {
            line = m_buffer.substr(0, nl);
            m_buffer.erase(0, nl + 1);
            return true;
        }
        if (m_out < 0) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{m_out, POLLIN, 0};
        // A poll that times out or is interrupted goes round again, where the deadline decides.
        if (::poll(&p, 1, int(std::min<long long>(left, 1000))) <= 0) continue;
        char buf[4096];
        ssize_t n = ::read(m_out, buf, sizeof buf);
        if (n <= 0) {
            ::close(m_out);
            // Marks the output as ended, so this call and later ones return false once no complete
            // line is buffered.
            m_out = -1;
            continue;
        }
        m_buffer.append(buf, size_t(n));
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool waitUntil(const std::function<bool()>& done, double seconds) {
    auto end = after(seconds);
    // The condition is tested before the deadline, so it runs at least once.
    while (!done()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool waitForText(const std::string& path, const std::string& text, double seconds) {
    return waitUntil([&] { return readFile(path).find(text) != std::string::npos; }, seconds);
}

DevServer::DevServer(const std::string& dir, std::vector<std::string> extra)
    : m_dir(dir), m_db(dir + "/kelserver.db"), m_log(dir + "/kelserver.log"), m_extra(std::move(extra)) {}

bool DevServer::start() {
    // Quick tables: bots answer at once and the pauses between hands are short, so that three hands take
    // seconds; the turn time stays long, so a loaded machine never loses a turn.
    std::vector<std::string> argv = {std::string(KEL_BINARY_DIR) + "/devserver/kelserver",
                                     "--listen",
                                     "127.0.0.1:0",
                                     "--db",
                                     m_db,
                                     "--bots",
                                     "3",
                                     "--seed",
                                     "11"};
    for (const char* option : {"--bot-delay 0.05", "--hand-pause 0.3", "--hole-pause 0.05",
                               "--deal-pause 0.1", "--result-pause 0.3", "--turn-seconds 60"}) {
        std::string o = option;
        // Splits at the space: "--bot-delay 0.05" becomes two arguments, as execv does no
        // splitting.
        argv.push_back(o.substr(0, o.find(' ')));
        argv.push_back(o.substr(o.find(' ') + 1));
    }
    argv.insert(argv.end(), m_extra.begin(), m_extra.end());
    if (!m_process.start(argv, m_log, false)) return false;
    static const std::regex listening("kelserver: listening on 127\\.0\\.0\\.1:(\\d+)");
    auto end = after(30);
    // Checking running() ends the wait early when the server dies at start-up.
    while (Clock::now() < end && m_process.running()) {
        std::smatch m;
        std::string text = readFile(m_log);
        if (std::regex_search(text, m, listening)) {
            m_port = std::stoi(m[1]);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool GameClient::start(const std::string& serverUrl, const std::string& script,
                       const std::vector<std::string>& extra) {
    std::vector<std::string> argv = {std::string(KEL_BINARY_DIR) + "/app/kelpoker",
                                     "--headless",
                                     "--resources",
                                     std::string(KEL_SOURCE_DIR) + "/resources",
                                     "--writable",
                                     m_writable,
                                     "--server",
                                     serverUrl,
                                     "--log",
                                     m_log};
    if (!script.empty()) {
        argv.push_back("--script");
        argv.push_back(script);
    }
    argv.insert(argv.end(), extra.begin(), extra.end());
    return m_process.start(argv, m_log + ".stderr", true);
}

std::string GameClient::run(const std::string& command, double seconds) {
    std::string line;
    // Relies on one answer line per command, which keeps commands and answers paired.
    if (!m_process.writeLine(command) || !m_process.readLine(line, seconds)) return "";
    return line;
}

std::vector<std::string> GameClient::runAll(const std::vector<std::string>& commands) {
    std::vector<std::string> bad;
    for (const auto& c : commands) {
        std::string answer = run(c);
        // "say" answers with the text itself, such as "30500", so it is bad only when empty or
        // starting with "fail". Other commands must start with "ok".
        if (c.rfind("say ", 0) == 0 ? answer.rfind("fail", 0) == 0 || answer.empty()
                                    : answer.rfind("ok", 0) != 0)
            bad.push_back(c + " -> " + (answer.empty() ? "(no answer)" : answer));
    }
    return bad;
}

std::vector<std::string> GameClient::output(double seconds) {
    std::vector<std::string> lines;
    auto end = after(seconds);
    std::string line;
    for (;;) {
        // Each line gets only the time that remains, so `seconds` bounds the whole collection.
        double left = std::chrono::duration<double>(end - Clock::now()).count();
        if (left <= 0 || !m_process.readLine(line, left)) break;
        lines.push_back(line);
    }
    return lines;
}

int GameClient::quit() {
    // A failed write is ignored: if the game is already gone, wait still gives its status. That is
    // the raw waitpid value, to be decoded with WIFEXITED and WEXITSTATUS.
    m_process.writeLine("quit");
    std::string line;
    m_process.readLine(line, 10);
    return m_process.wait(30);
}

std::vector<std::string> loginAndSit() {
    // The order matters: each tap follows a wait for its target, and the gift dialog must be
    // hidden before the zone is tapped.
    return {"wait-visible guestBtn 30",
            "tap guestBtn",
            // A new guest's first lobby opens with the day's gift: taking it closes it.
            "wait-visible onGainClicked 30",
            "tap onGainClicked",
            "wait-hidden dailyGiftDialog 10",
            "wait-visible zoneType1 10",
            "tap zoneType1",
            "wait-visible cellBtn#1 30",
            "tap cellBtn#1",
            "wait-visible sit 30",
            "tap sit",
            "wait-log onPlayerSitDown player==\\d+ sit down 30"};
}

}  // namespace e2e
