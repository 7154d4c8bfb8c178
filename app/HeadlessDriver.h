#pragma once

#include <functional>
#include <iosfwd>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace engine {
class Node;
}

// Drives the running engine from text commands, one per line, for tests, automation and QA. Every
// command answers exactly one line: `dump` a line of JSON, the others "ok" (sometimes with a short value)
// or "fail: REASON". Blank lines and lines starting with '#' are skipped and answer nothing.
//
//   step SECONDS           advance the engine clock in 1/60 s frames, as fast as possible
//   wait SECONDS           run frames paced to real time for SECONDS of wall time
//   wait-log REGEX [SECS]  run paced frames until a log line written since the command started matches
//                          (ECMAScript regex; at most SECS seconds, default 10)
//   tap NAME               touch down and up at the centre of the topmost visible node of that name
//   tap-at X Y             the same at a point in design coordinates
//   drag NAME DX DY        press at the node's centre, move by (DX, DY) over 10 frames, release
//   key KEYNAME            key press and release (names of the layout files: KEY_BACK, KEY_A, ...)
//   type NAME TEXT         attach the text field NAME to the keyboard and type TEXT (the rest of the line)
//   dump [NAME]            the running scene's tree, or the node's subtree, as one line of JSON
//   shot FILE.png [software|gl]  render the running scene offscreen into a PNG (with the --renderer backend
//                          unless one is named)
//   call NAME ARGUMENT     invoke a named function of the bridge; answers "ok RESULT"
//   platform NAME MODE [TEXT]  script the desktop platform side for NAME: answer (TEXT replaces the default
//                          answer), fail, cancel or silent; "platform opened" answers "ok COUNT [LAST]"
//   expect NAME PROP VALUE fail unless the node's property (a dump key or a key of its "extra") has VALUE
//   wait-visible NAME... [SECS]  run paced frames until one of the nodes is visible (at most SECS, default
//                          10); with several names answers "ok NAME" for the one seen
//   wait-hidden NAME... [SECS]  run paced frames until none of the nodes is visible
//   maybe COMMAND          run COMMAND; its failure answers "ok not done: REASON" and counts as none
//   tap-first NAME...      tap the first of the named nodes that is visible; answers "ok NAME"
//   repeat-until TIMES SECS REGEX [do COMMAND]
//                          run paced frames until TIMES log lines written since the command started match,
//                          running COMMAND (one driver command) each frame as an attempt
//   say TEXT               print TEXT with {NAME.PROPERTY} (as expect reads it) and {@NARRATOR ARG} filled in
//   quit                   stop reading commands
//
// A node NAME may be "ANCESTOR/NAME", a node of that name inside one named ANCESTOR, or "NAME#N", the N-th
// visible node of that name in drawing order.
class HeadlessDriver {
  public:
    HeadlessDriver();
    ~HeadlessDriver();
    HeadlessDriver(const HeadlessDriver&) = delete;
    HeadlessDriver& operator=(const HeadlessDriver&) = delete;

    // Runs one command line and returns its answer (empty for a skipped line).
    std::string execute(const std::string& line);
    // Runs every line of `in`, writing each answer to `out`, until the end or "quit". Returns the number of
    // failed commands.
    int run(std::istream& in, std::ostream& out);

    int failures() const { return m_failures; }
    bool quitRequested() const { return m_quit; }

    // The topmost visible node of that name in the running scene (the incoming scene during a transition),
    // dialogs added over the screen included; null when there is none.
    static engine::Node* findTopmost(const std::string& name);

    // Describes what a screen shows in words for `say {@NAME ARG}`: gets ARG and the log lines written
    // since the previous `say`. "driver" is built in (commands run and failed so far). Empty removes.
    using Narrator =
        std::function<std::string(const std::string& arg, const std::vector<std::string>& recentLog)>;
    static void addNarrator(const std::string& name, Narrator narrator);

  private:
    std::string dispatch(const std::vector<std::string>& args, const std::string& line);
    void frame(float dt);
    std::string cmdStep(const std::vector<std::string>& a);
    std::string cmdWait(const std::vector<std::string>& a);
    std::string cmdWaitLog(const std::vector<std::string>& a, const std::string& line);
    std::string cmdTap(const std::vector<std::string>& a);
    std::string cmdTapAt(const std::vector<std::string>& a);
    std::string cmdDrag(const std::vector<std::string>& a);
    std::string cmdKey(const std::vector<std::string>& a);
    std::string cmdType(const std::vector<std::string>& a, const std::string& line);
    std::string cmdDump(const std::vector<std::string>& a);
    std::string cmdShot(const std::vector<std::string>& a);
    std::string cmdCall(const std::vector<std::string>& a, const std::string& line);
    std::string cmdPlatform(const std::vector<std::string>& a, const std::string& line);
    std::string cmdExpect(const std::vector<std::string>& a, const std::string& line);
    std::string cmdWaitVisible(const std::vector<std::string>& a);
    std::string cmdWaitHidden(const std::vector<std::string>& a);
    std::string cmdTapFirst(const std::vector<std::string>& a);
    std::string cmdRepeatUntil(const std::vector<std::string>& a, const std::string& line);
    std::string cmdSay(const std::string& line);

    // Runs frames paced to real time until `done` answers true (true) or SECONDS have passed (false).
    bool runPaced(double seconds, const std::function<bool()>& done);
    size_t logSize();
    // Counts the lines from `seen` on that match, moving `seen` to the end.
    int countLog(const std::regex& re, size_t& seen);
    bool readProperty(const std::string& name, const std::string& prop, std::string& value, bool& number,
                      double& numeric);

    engine::LogHook m_previousHook;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
    int m_failures = 0;
    int m_commands = 0;
    size_t m_saidUpTo = 0;
    bool m_quit = false;
};
