#pragma once
// The real programs as child processes: the development server (kelserver) and the game (kelpoker)
// headless, driven line by line through its standard input and answering on its standard output.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

// A temporary folder removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

// One child process; killed (SIGKILL) and reaped with the object unless it ended before.
class Process {
  public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts argv[0] with the arguments; standard error goes to `errFile`. With `pipes` the child's
    // standard input and output are pipes of this process, else /dev/null and `errFile`.
    bool start(const std::vector<std::string>& argv, const std::string& errFile, bool pipes);
    bool running();
    void signal(int sig);
    // Waits up to `seconds` for the end; the exit status as waitpid gives it, or -1 on a time-out.
    int wait(double seconds);

    bool writeLine(const std::string& line);
    // One line of standard output (without its newline); false on a time-out or at the end.
    bool readLine(std::string& line, double seconds);

    pid_t pid() const { return m_pid; }

  private:
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    std::string m_buffer;
    bool m_exited = false;
    int m_status = 0;
};

// Polls `done` every 20 ms until it answers true (true) or `seconds` pass (false).
bool waitUntil(const std::function<bool()>& done, double seconds);
// Reads a whole file ("" when missing).
std::string readFile(const std::string& path);
// Polls the file until it holds `text` (a log being written by another process); false after `seconds`.
bool waitForText(const std::string& path, const std::string& text, double seconds);

// kelserver on a free loopback port with its database in `dir`, quick timings, three bots.
class DevServer {
  public:
    explicit DevServer(const std::string& dir, std::vector<std::string> extra = {});
    bool start();
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::string log() const { return readFile(m_log); }
    const std::string& dbPath() const { return m_db; }
    Process& process() { return m_process; }

  private:
    std::string m_dir, m_db, m_log;
    std::vector<std::string> m_extra;
    int m_port = 0;
    Process m_process;
};

// kelpoker --headless on the real resource pack, a writable folder of its own and the server's address.
class GameClient {
  public:
    GameClient(const std::string& writable, const std::string& logFile)
        : m_writable(writable), m_log(logFile) {}
    // With a script the game runs it (its answers are read with `output`), else it reads commands from `run`.
    // `extra` goes on the command line as well (say "--record FILE").
    bool start(const std::string& serverUrl, const std::string& script = "",
               const std::vector<std::string>& extra = {});
    // Every answer line until the game closes its output (or `seconds` pass).
    std::vector<std::string> output(double seconds);
    // Runs one driver command and answers its line ("" when the game gave none within `seconds`).
    std::string run(const std::string& command, double seconds = 120);
    // Runs commands in turn; the answers that are not "ok..." are returned, prefixed by their command.
    std::vector<std::string> runAll(const std::vector<std::string>& commands);
    std::string log() const { return readFile(m_log); }
    Process& process() { return m_process; }
    // Ends the game with "quit" and answers its exit status (-1 when it did not end in time).
    int quit();

  private:
    std::string m_writable, m_log;
    Process m_process;
};

// The guest's session up to a seat at the first table of the first zone (a notice is closed on the way).
std::vector<std::string> loginAndSit();

}  // namespace e2e
