/*
 * Plays a text script against the running game, one command per line, and writes out the answers.
 * Each line is counted, handed to a handler chosen by its first word, and judged by its answer: a
 * leading "fail" is the sole mark of failure, so a handler must not begin a good answer with it.
 * Handlers look up nodes by name on the current stage, send touches, keys and text through the
 * event dispatcher, and step the director. Waiting commands share one real-time frame loop that
 * tests a condition. Log lines are collected by a hook under a mutex and feed the log waits and
 * the narrators.
 */
#include "app/HeadlessDriver.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <thread>

#include "app/DesktopPlatformSide.h"
#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionScene.h"
#include "engine/ui/TextField.h"
#include "framework/bridge/FunctionFactory.h"
#include "framework/debug/LayoutDump.h"
#include "framework/event/KelKeyCode.h"

namespace {

constexpr float kFrame = 1.0f / 60;

// Splits at runs of whitespace, so no word is empty and a blank line gives an empty list; execute
// depends on both.
std::vector<std::string> tokens(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string t;
    while (in >> t)
        out.push_back(t);
    return out;
}

// The text after the first `n` tokens (and the blanks that follow them), kept as written.
std::string restAfter(const std::string& line, size_t n) {
    // For the line "type box  hi" and n = 2, i stops just behind "box". One blank is then skipped
    // and the text is " hi", with its second blank kept.
    size_t i = 0;
    for (size_t k = 0; k < n; ++k) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
    }
    if (i < line.size()) ++i;  // one separator; further blanks belong to the text
    std::string rest = line.substr(std::min(i, line.size()));
    // getline removes only the newline, so a script with Windows line ends would otherwise leave a
    // carriage return in the text.
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n'))
        rest.pop_back();
    return rest;
}

// The whole string must be one finite number: "2.5" passes, while "2.5s", "inf" and an empty
// string do not.
bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// An ECMAScript regex from a command's text; false when the text is no regex.
bool compileRegex(const std::string& pattern, std::regex& out) {
    // std::regex reports a bad pattern by throwing; turning that into false lets a mistyped script
    // line fail as a command and not end the program.
    try {
        out = std::regex(pattern, std::regex::ECMAScript);
        return true;
    } catch (const std::regex_error&) {
        return false;
    }
}

// The prefix is exactly six characters long, and the "maybe" command cuts that many off. Change
// both together.
std::string fail(const std::string& reason) {
    return "fail: " + reason;
}

bool failed(const std::string& answer) {
    return answer.rfind("fail", 0) == 0;
}

// A static inside the function exists from its first use, so a narrator can be registered during
// static initialisation. The table is shared by all drivers.
std::map<std::string, HeadlessDriver::Narrator>& narrators() {
    static std::map<std::string, HeadlessDriver::Narrator> all;
    return all;
}

// During a transition the running scene is the transition itself, so the scene coming in is
// returned. Null when no scene runs.
engine::Scene* stageScene() {
    engine::Scene* s = engine::Director::getInstance()->getRunningScene();
    if (auto* t = dynamic_cast<engine::TransitionScene*>(s)) return t->getInScene();
    return s;
}

// A node name, or "ANCESTOR/NAME": a node of that name with an ancestor of the other name (for the rows of
// a list, whose buttons share one name).
bool nameMatches(engine::Node* node, const std::string& name) {
    // Splitting at the last slash and recursing on the rest allows longer paths: "A/B/C" needs a
    // node C somewhere below a B that is somewhere below an A. The ancestors need not be direct
    // parents.
    size_t slash = name.rfind('/');
    if (slash == std::string::npos) return node->getName() == name;
    if (node->getName().compare(0, std::string::npos, name, slash + 1, std::string::npos) != 0) return false;
    const std::string ancestor = name.substr(0, slash);
    for (engine::Node* p = node->getParent(); p; p = p->getParent())
        if (nameMatches(p, ancestor)) return true;
    return false;
}

// Walks in drawing order, collecting the visible matches; the last one is drawn on top.
void collectInDrawOrder(engine::Node* node, const std::string& name, std::vector<engine::Node*>& found) {
    // An invisible node hides its whole subtree, so a visible child of a hidden panel is not
    // found.
    if (!node || !node->isVisible()) return;
    // The child list may be out of order after a change of z-order; the split at zero below needs
    // it sorted.
    node->sortAllChildren();
    const auto& children = node->getChildren();
    size_t i = 0;
    // Children with a negative z-order are drawn before their parent, the others after it. With
    // children at -1 and 0 the order is child -1, the parent, child 0.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        collectInDrawOrder(children[i], name, found);
    if (nameMatches(node, name)) found.push_back(node);
    for (; i < children.size(); ++i)
        collectInDrawOrder(children[i], name, found);
}

// Unlike collectInDrawOrder this also finds hidden nodes and stops at the first match, parent
// before children. Callers use it where a node need not be on show.
engine::Node* findAny(engine::Node* node, const std::string& name) {
    if (!node) return nullptr;
    if (nameMatches(node, name)) return node;
    for (engine::Node* c : node->getChildren())
        if (engine::Node* f = findAny(c, name)) return f;
    return nullptr;
}

// The centre is taken in the node's own space and then converted, so the transforms of the node
// and its ancestors are included.
engine::Vec2 centreOf(engine::Node* n) {
    const engine::Size& s = n->getContentSize();
    return n->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2));
}

std::string nodeJson(engine::Node* node) {
    rapidjson::Document doc;
    kel::LayoutDump::build(node, nullptr, doc);
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    // Only the node's own object is written when the dump wraps it in "root", so that readProperty
    // finds the properties at the top level.
    if (doc.IsObject() && doc.HasMember("root"))
        doc["root"].Accept(w);
    else
        doc.Accept(w);
    return std::string(buf.GetString(), buf.GetSize());
}

// Strings lose their JSON quotes so that a script can compare them with plain words; numbers,
// arrays and objects stay JSON text.
std::string valueText(const rapidjson::Value& v) {
    if (v.IsString()) return std::string(v.GetString(), v.GetStringLength());
    if (v.IsBool()) return v.GetBool() ? "true" : "false";
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    v.Accept(w);
    return std::string(buf.GetString(), buf.GetSize());
}

}  // namespace

// The hook captures this driver and passes each line on to the hook that was there before, so
// other listeners keep working.
HeadlessDriver::HeadlessDriver() {
    m_previousHook = engine::setLogHook([this](const std::string& line) {
        {
            std::lock_guard<std::mutex> lock(m_logMutex);
            m_log.push_back(line);
        }
        // Called after the lock is released, so a slow earlier hook does not hold up those reading
        // m_log.
        if (m_previousHook) m_previousHook(line);
    });
}

// Puts the earlier hook back before the members that the lambda uses are destroyed. Drivers that
// overlap must therefore be destroyed in the reverse order of their making.
HeadlessDriver::~HeadlessDriver() {
    engine::setLogHook(m_previousHook);
}

engine::Node* HeadlessDriver::findTopmost(const std::string& name) {
    // "NAME#N": the N-th visible node of that name in drawing order (1 is drawn first: a list's first row).
    size_t hash = name.rfind('#');
    double nth = 0;
    // "row#2" picks the second match, all[1]. If the part behind the hash is not a number of at
    // least 1, the whole text is treated as a node name.
    if (hash != std::string::npos && parseNumber(name.substr(hash + 1), nth) && nth >= 1) {
        std::vector<engine::Node*> all;
        collectInDrawOrder(stageScene(), name.substr(0, hash), all);
        // Asking for more rows than there are gives null, which callers report as a missing node.
        return size_t(nth) <= all.size() ? all[size_t(nth) - 1] : nullptr;
    }
    std::vector<engine::Node*> all;
    collectInDrawOrder(stageScene(), name, all);
    return all.empty() ? nullptr : all.back();
}

void HeadlessDriver::frame(float dt) {
    engine::Director::getInstance()->mainLoop(dt);
}

// The result is the number of failed commands, so 0 means that the whole script passed.
int HeadlessDriver::run(std::istream& in, std::ostream& out) {
    std::string line;
    while (!m_quit && std::getline(in, line)) {
        std::string answer = execute(line);
        // Flushed after every answer, so a program that reads the output through a pipe can react
        // before sending its next command.
        if (!answer.empty()) out << answer << '\n' << std::flush;
    }
    return m_failures;
}

std::string HeadlessDriver::execute(const std::string& line) {
    std::vector<std::string> args = tokens(line);
    // Blank lines and comments give no answer and are not counted.
    if (args.empty() || args[0][0] == '#') return "";
    ++m_commands;
    // Counting happens here and not in dispatch, because "maybe" and "repeat-until" call dispatch
    // for their inner commands, whose failures must not add to the total.
    std::string answer = dispatch(args, line);
    if (failed(answer)) ++m_failures;
    return answer;
}

std::string HeadlessDriver::dispatch(const std::vector<std::string>& a, const std::string& line) {
    const std::string& c = a[0];
    if (c == "step") return cmdStep(a);
    if (c == "wait") return cmdWait(a);
    if (c == "wait-log") return cmdWaitLog(a, line);
    if (c == "tap") return cmdTap(a);
    if (c == "tap-at") return cmdTapAt(a);
    if (c == "drag") return cmdDrag(a);
    if (c == "key") return cmdKey(a);
    if (c == "type") return cmdType(a, line);
    if (c == "dump") return cmdDump(a);
    if (c == "shot") return cmdShot(a);
    if (c == "call") return cmdCall(a, line);
    if (c == "platform") return cmdPlatform(a, line);
    if (c == "expect") return cmdExpect(a, line);
    if (c == "wait-visible") return cmdWaitVisible(a);
    if (c == "wait-hidden") return cmdWaitHidden(a);
    if (c == "tap-first") return cmdTapFirst(a);
    if (c == "repeat-until") return cmdRepeatUntil(a, line);
    if (c == "say") return cmdSay(line);
    if (c == "maybe") {
        // A step that may not apply (a notice shown only once): its failure is an answer, not a failure.
        if (a.size() < 2 || a[1] == "maybe") return fail("usage: maybe COMMAND");
        // The words and the raw line are shortened together, since handlers count words in the
        // line: "maybe type box hi" is passed on as "type box hi", where the text still begins
        // after two words.
        std::string answer = dispatch(std::vector<std::string>(a.begin() + 1, a.end()), restAfter(line, 1));
        // "fail: no visible node ok_btn" becomes "ok not done: no visible node ok_btn".
        return failed(answer) ? "ok not done: " + answer.substr(6) : answer;
    }
    if (c == "quit") {
        // run looks at this flag before it reads the next line, so the answer is still printed.
        m_quit = true;
        return "ok";
    }
    return fail("unknown command " + c);
}

// Runs its frames back to back with a fixed time step and no sleeping, so game time passes faster
// or slower than real time. Use "wait" where something outside the game needs real time.
std::string HeadlessDriver::cmdStep(const std::vector<std::string>& a) {
    double s = 0;
    if (a.size() != 2 || !parseNumber(a[1], s) || s < 0) return fail("usage: step SECONDS");
    // Rounded to the nearest frame: 0.5 s gives 30 frames, 0.01 s gives 1, and 0.005 s gives none.
    long frames = std::lround(s * 60);
    for (long i = 0; i < frames; ++i)
        frame(kFrame);
    return "ok " + std::to_string(frames) + " frames";
}

std::string HeadlessDriver::cmdWait(const std::vector<std::string>& a) {
    double s = 0;
    if (a.size() != 2 || !parseNumber(a[1], s) || s < 0) return fail("usage: wait SECONDS");
    // The condition is never true, so this simply runs frames until the time is up.
    runPaced(s, [] { return false; });
    return "ok";
}

// Runs frames in real time until done() is true or the time is over. Answers whether the condition
// was met.
bool HeadlessDriver::runPaced(double seconds, const std::function<bool()>& done) {
    using clock = std::chrono::steady_clock;
    auto start = clock::now(), last = start;
    auto end = start + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        // Tested before the deadline, so a limit of 0 still gets one check, and the effect of the
        // last frame is seen before giving up.
        if (done()) return true;
        if (clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::duration<double>(kFrame));
        auto now = clock::now();
        // The frame gets the time that really passed, capped at a quarter of a second so that a
        // stall does not make the game leap.
        frame(std::min(0.25f, std::chrono::duration<float>(now - last).count()));
        last = now;
    }
}

size_t HeadlessDriver::logSize() {
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_log.size();
}

// seen is the caller's place in the log. It moves past each line examined, so repeated calls count
// a line once and callers do not disturb each other.
int HeadlessDriver::countLog(const std::regex& re, size_t& seen) {
    std::lock_guard<std::mutex> lock(m_logMutex);
    int n = 0;
    for (; seen < m_log.size(); ++seen)
        if (std::regex_search(m_log[seen], re)) ++n;
    return n;
}

std::string HeadlessDriver::cmdWaitLog(const std::vector<std::string>& a, const std::string& line) {
    if (a.size() < 2) return fail("usage: wait-log REGEX [SECONDS]");
    double limit = 10;
    std::string pattern = restAfter(line, 1);
    double n = 0;
    // A last word that is a number is the time limit, but only if a pattern remains before it:
    // "wait-log 200" looks for the text 200, while "wait-log result 200" looks for "result" for up
    // to 200 seconds.
    if (a.size() >= 3 && parseNumber(a.back(), n) && n >= 0) {
        limit = n;
        // Cuts the limit off the raw text, which keeps the blanks inside the pattern. For "seat
        // taken 5" the last blank before the 5 is found, leaving "seat  taken".
        size_t cut = pattern.find_last_not_of(" \t");
        cut = pattern.find_last_of(" \t", cut);
        pattern = pattern.substr(0, cut);
        while (!pattern.empty() && (pattern.back() == ' ' || pattern.back() == '\t'))
            pattern.pop_back();
    }
    std::regex re;
    if (!compileRegex(pattern, re)) return fail("bad regex " + pattern);
    // Only lines logged from here on count; a match from before the command does not satisfy it.
    size_t seen = logSize();
    if (runPaced(limit, [&] { return countLog(re, seen) > 0; })) return "ok";
    return fail("no log line matched " + pattern);
}

std::string HeadlessDriver::cmdTap(const std::vector<std::string>& a) {
    if (a.size() != 2) return fail("usage: tap NAME");
    engine::Node* n = findTopmost(a[1]);
    if (!n) return fail("no visible node " + a[1]);
    // The touch goes to a point and not to the node itself, so it takes the same route through the
    // dispatcher as a player's finger.
    engine::Vec2 p = centreOf(n);
    auto* d = engine::Director::getInstance()->getEventDispatcher();
    d->dispatchTouch(engine::EventTouch::EventCode::BEGAN, 0, p);
    d->dispatchTouch(engine::EventTouch::EventCode::ENDED, 0, p);
    return "ok";
}

std::string HeadlessDriver::cmdTapAt(const std::vector<std::string>& a) {
    double x = 0, y = 0;
    if (a.size() != 3 || !parseNumber(a[1], x) || !parseNumber(a[2], y)) return fail("usage: tap-at X Y");
    // The same design coordinates that the window's mouse events are converted to, with y growing
    // upwards.
    engine::Vec2 p{float(x), float(y)};
    auto* d = engine::Director::getInstance()->getEventDispatcher();
    d->dispatchTouch(engine::EventTouch::EventCode::BEGAN, 0, p);
    d->dispatchTouch(engine::EventTouch::EventCode::ENDED, 0, p);
    return "ok";
}

std::string HeadlessDriver::cmdDrag(const std::vector<std::string>& a) {
    double dx = 0, dy = 0;
    if (a.size() != 4 || !parseNumber(a[2], dx) || !parseNumber(a[3], dy))
        return fail("usage: drag NAME DX DY");
    engine::Node* n = findTopmost(a[1]);
    if (!n) return fail("no visible node " + a[1]);
    engine::Vec2 from = centreOf(n);
    auto* d = engine::Director::getInstance()->getEventDispatcher();
    // No frame has run since the node was looked up, so the position is still right. Nothing after
    // this line uses the node, which a later frame might remove.
    d->dispatchTouch(engine::EventTouch::EventCode::BEGAN, 0, from);
    const int steps = 10;
    // Ten even moves with one frame before each, so that scrolling code sees a movement and not a
    // jump. A DX of 100 gives moves to 10, 20 and so on up to 100.
    for (int i = 1; i <= steps; ++i) {
        frame(kFrame);
        d->dispatchTouch(engine::EventTouch::EventCode::MOVED, 0,
                         from + engine::Vec2(float(dx), float(dy)) * (float(i) / steps));
    }
    // Released exactly where the last move ended.
    d->dispatchTouch(engine::EventTouch::EventCode::ENDED, 0, from + engine::Vec2(float(dx), float(dy)));
    return "ok";
}

std::string HeadlessDriver::cmdKey(const std::vector<std::string>& a) {
    if (a.size() != 2) return fail("usage: key KEYNAME");
    // Takes the layout files' names, such as KEY_ESCAPE; 0 means that there is no such name.
    int code = kel::getKeyCode(a[1]);
    if (code == 0) return fail("unknown key " + a[1]);
    auto* d = engine::Director::getInstance()->getEventDispatcher();
    d->dispatchKeyboard(code, true);
    d->dispatchKeyboard(code, false);
    return "ok";
}

std::string HeadlessDriver::cmdType(const std::vector<std::string>& a, const std::string& line) {
    if (a.size() < 2) return fail("usage: type NAME TEXT");
    engine::Node* n = findTopmost(a[1]);
    // Falls back to hidden fields, so text can be entered into one that is not on show.
    if (!n) n = findAny(stageScene(), a[1]);
    // The cast gives null both for a missing node and for one of another type; n tells the two
    // apart in the message below.
    auto* field = dynamic_cast<engine::ui::TextField*>(n);
    if (!field) return fail(n ? a[1] + " is not a text field" : "no node " + a[1]);
    // As a user does: the tap attaches the keyboard, then the characters arrive.
    if (!field->isAttachedWithIME()) field->attachWithIME();
    // Taken from the raw line, so blanks within the text survive. Without any text an empty string
    // is inserted.
    field->insertText(restAfter(line, 2));
    return "ok";
}

std::string HeadlessDriver::cmdDump(const std::vector<std::string>& a) {
    // Without a name the whole stage is described. With one, the topmost visible match is
    // preferred to a hidden one.
    engine::Node* n = stageScene();
    if (a.size() >= 2) {
        n = findTopmost(a[1]);
        if (!n) n = findAny(stageScene(), a[1]);
        if (!n) return fail("no node " + a[1]);
    }
    if (!n) return fail("no running scene");
    return nodeJson(n);
}

std::string HeadlessDriver::cmdShot(const std::vector<std::string>& a) {
    engine::RenderBackend backend = engine::OffscreenTarget::defaultBackend();
    // The default backend stands unless a third word names another; an unknown word is a usage
    // error.
    if ((a.size() != 2 && a.size() != 3) || (a.size() == 3 && !engine::parseRenderBackend(a[2], backend)))
        return fail("usage: shot FILE.png [software|gl]");
    if (!engine::Director::getInstance()->getRunningScene()) return fail("no running scene");
    const engine::Size frame = engine::Director::getInstance()->getFrameSize();
    // At least one pixel each way, so a frame size of zero does not ask for an empty target.
    engine::OffscreenTarget target(int(std::lround(std::max(1.f, frame.width))),
                                   int(std::lround(std::max(1.f, frame.height))), backend);
    if (!target.renderToPng(a[1])) return fail("can't write " + a[1]);
    return "ok";
}

std::string HeadlessDriver::cmdCall(const std::vector<std::string>& a, const std::string& line) {
    if (a.size() < 2) return fail("usage: call NAME ARGUMENT");
    auto* f = fn::FunctionFactory::getInstance();
    // Checked first, so a mistyped name is reported as a failure and not called.
    if (!f->containsFunction(a[1])) return fail("no function " + a[1]);
    std::string result = f->invoke(a[1], a.size() > 2 ? restAfter(line, 2) : std::string());
    return result.empty() ? "ok" : "ok " + result;
}

std::string HeadlessDriver::cmdPlatform(const std::vector<std::string>& a, const std::string& line) {
    DesktopPlatformSide* side = DesktopPlatformSide::installed();
    if (!side) return fail("no desktop platform side");
    if (a.size() == 2 && a[1] == "opened") {
        // Answers with the number of addresses opened so far and the latest one, such as "ok 2
        // ADDRESS", or "ok 0" when there are none.
        const auto& opened = side->openedAddresses();
        return "ok " + std::to_string(opened.size()) + (opened.empty() ? "" : " " + opened.back());
    }
    DesktopPlatformSide::Script script;
    if (a.size() < 3 || !DesktopPlatformSide::parseMode(a[2], script.mode))
        return fail("usage: platform NAME answer|fail|cancel|silent [TEXT], or platform opened");
    // Without this check a script for a mistyped name would be stored and never have an effect.
    if (!side->hasFeature(a[1])) return fail("the desktop platform has no " + a[1]);
    // With no text given it stays empty, which means the default answer.
    if (a.size() > 3) script.text = restAfter(line, 3);
    side->setScript(a[1], script);
    return "ok";
}

// The node's property as `expect` compares it; false with a reason in `value` when there is none.
bool HeadlessDriver::readProperty(const std::string& name, const std::string& prop, std::string& value,
                                  bool& number, double& numeric) {
    engine::Node* n = findAny(stageScene(), name);
    // A visible match wins over the first one found in the tree. Names with "#N" are understood by
    // findTopmost alone.
    if (engine::Node* top = findTopmost(name)) n = top;
    if (!n) {
        value = "no node " + name;
        return false;
    }
    rapidjson::Document doc;
    std::string json = nodeJson(n);
    doc.Parse(json.c_str(), json.size());
    if (!doc.IsObject()) {
        value = "can't describe " + name;
        return false;
    }
    const rapidjson::Value* v = nullptr;
    // "children" is passed over at the top level, where it would be the nested nodes; a value of
    // that name under "extra" can still be read.
    if (prop != "children" && doc.HasMember(prop.c_str())) v = &doc[prop.c_str()];
    // Looked up only when the top level has no such property, so a common property hides an extra
    // one of the same name.
    if (!v && doc.HasMember("extra") && doc["extra"].IsObject() && doc["extra"].HasMember(prop.c_str()))
        v = &doc["extra"][prop.c_str()];
    if (!v) {
        value = name + " has no property " + prop;
        return false;
    }
    value = valueText(*v);
    // Set only on success; the callers give both outputs a starting value.
    number = v->IsNumber();
    numeric = number ? v->GetDouble() : 0;
    return true;
}

std::string HeadlessDriver::cmdExpect(const std::vector<std::string>& a, const std::string& line) {
    if (a.size() < 4) return fail("usage: expect NAME PROPERTY VALUE");
    std::string value;
    bool number = false;
    double got = 0;
    if (!readProperty(a[1], a[2], value, number, got)) return fail(value);
    std::string expected = restAfter(line, 3);
    bool same = value == expected;
    // Numbers are compared by value, so "1" matches 1.0. The tolerance is one part in ten
    // thousand, but not below 0.0001: 500 allows 0.05 either way and 0.5 allows 0.0001. An
    // expected text that is no number does not match.
    if (number) {
        double want = 0;
        same = parseNumber(expected, want) && std::fabs(got - want) <= 1e-4 * std::max(1.0, std::fabs(want));
    }
    if (!same) return fail(a[1] + " " + a[2] + " is " + value + ", not " + expected);
    return "ok";
}

std::string HeadlessDriver::cmdWaitVisible(const std::vector<std::string>& a) {
    double limit = 10;
    std::vector<std::string> names(a.begin() + 1, a.end());
    if (names.size() >= 2 && parseNumber(names.back(), limit)) names.pop_back();
    if (names.empty() || limit < 0) return fail("usage: wait-visible NAME... [SECONDS]");
    // Touches wait for a scene transition to end, so a node only counts once its scene is on the stage.
    auto onStage = [] {
        return !dynamic_cast<engine::TransitionScene*>(engine::Director::getInstance()->getRunningScene());
    };
    std::string seen;
    bool found = runPaced(limit, [&] {
        if (!onStage()) return false;
        // One visible name is enough. When several are up, the one given first wins.
        for (const auto& n : names)
            if (findTopmost(n)) {
                seen = n;
                return true;
            }
        return false;
    });
    // With several names the answer says which was found, so the script's reader knows which way
    // the game went.
    if (found) return names.size() > 1 ? "ok " + seen : "ok";
    std::string list;
    for (const auto& n : names)
        list += (list.empty() ? "" : " or ") + n;
    return fail(list + " not visible after " + std::to_string(int(std::lround(limit))) + " s");
}

std::string HeadlessDriver::cmdWaitHidden(const std::vector<std::string>& a) {
    double limit = 10;
    std::vector<std::string> names(a.begin() + 1, a.end());
    if (names.size() >= 2 && parseNumber(names.back(), limit)) names.pop_back();
    if (names.empty() || limit < 0) return fail("usage: wait-hidden NAME... [SECONDS]");
    std::string still;
    // The opposite rule to wait-visible: all the names must be gone at the same check. still keeps
    // the one that was in the way last, for the message.
    bool gone = runPaced(limit, [&] {
        for (const auto& n : names)
            if (findTopmost(n)) {
                still = n;
                return false;
            }
        return true;
    });
    if (gone) return "ok";
    return fail(still + " still visible after " + std::to_string(int(std::lround(limit))) + " s");
}

std::string HeadlessDriver::cmdTapFirst(const std::vector<std::string>& a) {
    if (a.size() < 2) return fail("usage: tap-first NAME...");
    // The names are tried in the order given and not by what is drawn on top, so the preferred
    // button goes first.
    for (size_t i = 1; i < a.size(); ++i)
        if (findTopmost(a[i])) {
            std::string answer = cmdTap({"tap", a[i]});
            return failed(answer) ? answer : "ok " + a[i];
        }
    std::string names;
    for (size_t i = 1; i < a.size(); ++i)
        names += (i > 1 ? " " : "") + a[i];
    return fail("none visible of " + names);
}

std::string HeadlessDriver::cmdRepeatUntil(const std::vector<std::string>& a, const std::string& line) {
    double times = 0, limit = 0;
    if (a.size() < 4 || !parseNumber(a[1], times) || times < 1 || !parseNumber(a[2], limit) || limit < 0)
        return fail("usage: repeat-until TIMES SECONDS REGEX [do COMMAND]");
    std::string pattern = restAfter(line, 3), command;
    // The first " do " separates the pattern from the command, so the pattern can't contain it.
    // "dealt do tap ready" waits for "dealt" and taps "ready".
    size_t cut = pattern.find(" do ");
    if (cut != std::string::npos) {
        command = pattern.substr(cut + 4);
        pattern.erase(cut);
    }
    std::vector<std::string> inner = tokens(command);
    // A nested repeat would run its whole wait inside a single check of this one.
    if (!inner.empty() && (inner[0] == "repeat-until" || inner[0] == "quit" || inner[0] == "say"))
        return fail(inner[0] + " can't be repeated");
    std::regex re;
    if (!compileRegex(pattern, re)) return fail("bad regex " + pattern);
    // Taken before the first attempt, so lines which that attempt causes are counted.
    size_t seen = logSize();
    int matched = 0, succeeded = 0;
    bool done = runPaced(limit, [&] {
        // Counted before the command is tried, so once enough lines have arrived no further
        // attempt is made. Several lines in one frame can take the count above the target.
        matched += countLog(re, seen);
        if (matched >= times) return true;
        // The command is an attempt each frame (a button that is not up yet is no failure).
        if (!inner.empty() && !failed(dispatch(inner, command))) ++succeeded;
        return false;
    });
    std::string counts = std::to_string(matched) + " of " + std::to_string(int(times)) + " matched";
    if (!inner.empty()) counts += ", " + inner[0] + " done " + std::to_string(succeeded) + " times";
    return done ? "ok " + counts : fail(counts + " in " + std::to_string(int(std::lround(limit))) + " s");
}

// A name already in use gets the new narrator, and an empty function removes it.
void HeadlessDriver::addNarrator(const std::string& name, Narrator narrator) {
    if (narrator)
        narrators()[name] = std::move(narrator);
    else
        narrators().erase(name);
}

// "{NAME.PROPERTY}" a node's property, "{@NARRATOR ARGUMENT}" a narrator's sentence; "{{" a brace.
std::string HeadlessDriver::cmdSay(const std::string& line) {
    const std::string text = restAfter(line, 1);
    std::vector<std::string> recent;
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        // Copied under the lock and used after it, so a narrator may log: the hook takes the same
        // mutex, which can't be locked twice by one thread.
        recent.assign(m_log.begin() + long(std::min(m_saidUpTo, m_log.size())), m_log.end());
        // Moved on even if the sentence fails further down, so each "say" hands its narrators only
        // the lines logged since the one before.
        m_saidUpTo = m_log.size();
    }
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') {
            out += text[i];
            continue;
        }
        // Only the opening brace needs doubling; a closing brace outside an expression is copied
        // as it stands.
        if (i + 1 < text.size() && text[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        size_t close = text.find('}', i);
        if (close == std::string::npos) return fail("unclosed { in say");
        std::string expr = text.substr(i + 1, close - i - 1);
        i = close;
        if (!expr.empty() && expr[0] == '@') {
            size_t space = expr.find(' ');
            // For "{@seats table 1}" the name is "seats" and the argument "table 1". The count is
            // space - 1 because the @ at the front is left out.
            std::string name = expr.substr(1, space == std::string::npos ? std::string::npos : space - 1);
            std::string arg = space == std::string::npos ? std::string() : expr.substr(space + 1);
            // Built in and checked first, so a registered narrator of this name would not be
            // reached. The number of commands includes this "say", which execute has already
            // counted.
            if (name == "driver") {
                out += std::to_string(m_commands) + " commands, " + std::to_string(m_failures) + " failed";
                continue;
            }
            auto it = narrators().find(name);
            if (it == narrators().end()) return fail("no narrator " + name);
            out += it->second(arg, recent);
            continue;
        }
        // Splits at the last dot, so a node's name may contain dots but a property's may not.
        size_t dot = expr.rfind('.');
        if (dot == std::string::npos)
            return fail("say: {" + expr + "} is neither {NAME.PROPERTY} nor {@NARRATOR}");
        std::string value;
        bool number = false;
        double numeric = 0;
        // On failure value holds the reason and not a property.
        if (!readProperty(expr.substr(0, dot), expr.substr(dot + 1), value, number, numeric))
            return fail(value);
        out += value;
    }
    // A said line is never taken for a failure, whatever it starts with.
    return failed(out) ? "  " + out : out;
}
