#pragma once

#include <iosfwd>
#include <mutex>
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
//   shot FILE.png          render the running scene offscreen into a PNG
//   call NAME ARGUMENT     invoke a named function of the bridge; answers "ok RESULT"
//   platform NAME MODE [TEXT]  script the desktop platform side for NAME: answer (TEXT replaces the default
//                          answer), fail, cancel or silent; "platform opened" answers "ok COUNT [LAST]"
//   expect NAME PROP VALUE fail unless the node's property (a dump key or a key of its "extra") has VALUE
//   quit                   stop reading commands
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

    engine::LogHook m_previousHook;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
    int m_failures = 0;
    bool m_quit = false;
};
