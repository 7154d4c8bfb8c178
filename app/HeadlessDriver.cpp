#include "app/HeadlessDriver.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <istream>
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
    size_t i = 0;
    for (size_t k = 0; k < n; ++k) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
    }
    if (i < line.size()) ++i;  // one separator; further blanks belong to the text
    std::string rest = line.substr(std::min(i, line.size()));
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n'))
        rest.pop_back();
    return rest;
}

bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

std::string fail(const std::string& reason) {
    return "fail: " + reason;
}

engine::Scene* stageScene() {
    engine::Scene* s = engine::Director::getInstance()->getRunningScene();
    if (auto* t = dynamic_cast<engine::TransitionScene*>(s)) return t->getInScene();
    return s;
}

// Walks in drawing order; the last visible match is the one drawn on top.
void findInDrawOrder(engine::Node* node, const std::string& name, engine::Node*& found) {
    if (!node || !node->isVisible()) return;
    node->sortAllChildren();
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        findInDrawOrder(children[i], name, found);
    if (node->getName() == name) found = node;
    for (; i < children.size(); ++i)
        findInDrawOrder(children[i], name, found);
}

engine::Node* findAny(engine::Node* node, const std::string& name) {
    if (!node) return nullptr;
    if (node->getName() == name) return node;
    for (engine::Node* c : node->getChildren())
        if (engine::Node* f = findAny(c, name)) return f;
    return nullptr;
}

engine::Vec2 centreOf(engine::Node* n) {
    const engine::Size& s = n->getContentSize();
    return n->convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2));
}

std::string nodeJson(engine::Node* node) {
    rapidjson::Document doc;
    kel::LayoutDump::build(node, nullptr, doc);
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    if (doc.IsObject() && doc.HasMember("root"))
        doc["root"].Accept(w);
    else
        doc.Accept(w);
    return std::string(buf.GetString(), buf.GetSize());
}

std::string valueText(const rapidjson::Value& v) {
    if (v.IsString()) return std::string(v.GetString(), v.GetStringLength());
    if (v.IsBool()) return v.GetBool() ? "true" : "false";
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    v.Accept(w);
    return std::string(buf.GetString(), buf.GetSize());
}

bool valueMatches(const rapidjson::Value& v, const std::string& expected) {
    if (v.IsNumber()) {
        double want = 0;
        if (!parseNumber(expected, want)) return false;
        double got = v.GetDouble();
        return std::fabs(got - want) <= 1e-4 * std::max(1.0, std::fabs(want));
    }
    return valueText(v) == expected;
}

}  // namespace

HeadlessDriver::HeadlessDriver() {
    m_previousHook = engine::setLogHook([this](const std::string& line) {
        {
            std::lock_guard<std::mutex> lock(m_logMutex);
            m_log.push_back(line);
        }
        if (m_previousHook) m_previousHook(line);
    });
}

HeadlessDriver::~HeadlessDriver() {
    engine::setLogHook(m_previousHook);
}

engine::Node* HeadlessDriver::findTopmost(const std::string& name) {
    engine::Node* found = nullptr;
    findInDrawOrder(stageScene(), name, found);
    return found;
}

void HeadlessDriver::frame(float dt) {
    engine::Director::getInstance()->mainLoop(dt);
}

int HeadlessDriver::run(std::istream& in, std::ostream& out) {
    std::string line;
    while (!m_quit && std::getline(in, line)) {
        std::string answer = execute(line);
        if (!answer.empty()) out << answer << '\n' << std::flush;
    }
    return m_failures;
}

std::string HeadlessDriver::execute(const std::string& line) {
    std::vector<std::string> args = tokens(line);
    if (args.empty() || args[0][0] == '#') return "";
    std::string answer = dispatch(args, line);
    if (answer.rfind("fail", 0) == 0) ++m_failures;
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
    if (c == "quit") {
        m_quit = true;
        return "ok";
    }
    return fail("unknown command " + c);
}

std::string HeadlessDriver::cmdStep(const std::vector<std::string>& a) {
    double s = 0;
    if (a.size() != 2 || !parseNumber(a[1], s) || s < 0) return fail("usage: step SECONDS");
    long frames = std::lround(s * 60);
    for (long i = 0; i < frames; ++i)
        frame(kFrame);
    return "ok " + std::to_string(frames) + " frames";
}

std::string HeadlessDriver::cmdWait(const std::vector<std::string>& a) {
    double s = 0;
    if (a.size() != 2 || !parseNumber(a[1], s) || s < 0) return fail("usage: wait SECONDS");
    using clock = std::chrono::steady_clock;
    auto start = clock::now(), last = start;
    auto end = start + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(s));
    while (clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::duration<double>(kFrame));
        auto now = clock::now();
        frame(std::min(0.25f, std::chrono::duration<float>(now - last).count()));
        last = now;
    }
    return "ok";
}

std::string HeadlessDriver::cmdWaitLog(const std::vector<std::string>& a, const std::string& line) {
    if (a.size() < 2) return fail("usage: wait-log REGEX [SECONDS]");
    double limit = 10;
    std::string pattern = restAfter(line, 1);
    double n = 0;
    if (a.size() >= 3 && parseNumber(a.back(), n) && n >= 0) {
        limit = n;
        size_t cut = pattern.find_last_not_of(" \t");
        cut = pattern.find_last_of(" \t", cut);
        pattern = pattern.substr(0, cut);
        while (!pattern.empty() && (pattern.back() == ' ' || pattern.back() == '\t'))
            pattern.pop_back();
    }
    std::regex re;
    try {
        re = std::regex(pattern, std::regex::ECMAScript);
    } catch (const std::regex_error&) {
        return fail("bad regex " + pattern);
    }
    size_t seen;
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        seen = m_log.size();
    }
    using clock = std::chrono::steady_clock;
    auto start = clock::now(), last = start;
    auto end = start + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(limit));
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_logMutex);
            for (; seen < m_log.size(); ++seen)
                if (std::regex_search(m_log[seen], re)) return "ok";
        }
        if (clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::duration<double>(kFrame));
        auto now = clock::now();
        frame(std::min(0.25f, std::chrono::duration<float>(now - last).count()));
        last = now;
    }
    return fail("no log line matched " + pattern);
}

std::string HeadlessDriver::cmdTap(const std::vector<std::string>& a) {
    if (a.size() != 2) return fail("usage: tap NAME");
    engine::Node* n = findTopmost(a[1]);
    if (!n) return fail("no visible node " + a[1]);
    engine::Vec2 p = centreOf(n);
    auto* d = engine::Director::getInstance()->getEventDispatcher();
    d->dispatchTouch(engine::EventTouch::EventCode::BEGAN, 0, p);
    d->dispatchTouch(engine::EventTouch::EventCode::ENDED, 0, p);
    return "ok";
}

std::string HeadlessDriver::cmdTapAt(const std::vector<std::string>& a) {
    double x = 0, y = 0;
    if (a.size() != 3 || !parseNumber(a[1], x) || !parseNumber(a[2], y)) return fail("usage: tap-at X Y");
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
    d->dispatchTouch(engine::EventTouch::EventCode::BEGAN, 0, from);
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
        frame(kFrame);
        d->dispatchTouch(engine::EventTouch::EventCode::MOVED, 0,
                         from + engine::Vec2(float(dx), float(dy)) * (float(i) / steps));
    }
    d->dispatchTouch(engine::EventTouch::EventCode::ENDED, 0, from + engine::Vec2(float(dx), float(dy)));
    return "ok";
}

std::string HeadlessDriver::cmdKey(const std::vector<std::string>& a) {
    if (a.size() != 2) return fail("usage: key KEYNAME");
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
    if (!n) n = findAny(stageScene(), a[1]);
    auto* field = dynamic_cast<engine::ui::TextField*>(n);
    if (!field) return fail(n ? a[1] + " is not a text field" : "no node " + a[1]);
    // As a user does: the tap attaches the keyboard, then the characters arrive.
    if (!field->isAttachedWithIME()) field->attachWithIME();
    field->insertText(restAfter(line, 2));
    return "ok";
}

std::string HeadlessDriver::cmdDump(const std::vector<std::string>& a) {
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
    if (a.size() != 2) return fail("usage: shot FILE.png");
    if (!engine::Director::getInstance()->getRunningScene()) return fail("no running scene");
    engine::OffscreenTarget target;
    if (!target.renderToPng(a[1])) return fail("can't write " + a[1]);
    return "ok";
}

std::string HeadlessDriver::cmdCall(const std::vector<std::string>& a, const std::string& line) {
    if (a.size() < 2) return fail("usage: call NAME ARGUMENT");
    auto* f = fn::FunctionFactory::getInstance();
    if (!f->containsFunction(a[1])) return fail("no function " + a[1]);
    std::string result = f->invoke(a[1], a.size() > 2 ? restAfter(line, 2) : std::string());
    return result.empty() ? "ok" : "ok " + result;
}

std::string HeadlessDriver::cmdPlatform(const std::vector<std::string>& a, const std::string& line) {
    DesktopPlatformSide* side = DesktopPlatformSide::installed();
    if (!side) return fail("no desktop platform side");
    if (a.size() == 2 && a[1] == "opened") {
        const auto& opened = side->openedAddresses();
        return "ok " + std::to_string(opened.size()) + (opened.empty() ? "" : " " + opened.back());
    }
    DesktopPlatformSide::Script script;
    if (a.size() < 3 || !DesktopPlatformSide::parseMode(a[2], script.mode))
        return fail("usage: platform NAME answer|fail|cancel|silent [TEXT], or platform opened");
    if (!side->hasFeature(a[1])) return fail("the desktop platform has no " + a[1]);
    if (a.size() > 3) script.text = restAfter(line, 3);
    side->setScript(a[1], script);
    return "ok";
}

std::string HeadlessDriver::cmdExpect(const std::vector<std::string>& a, const std::string& line) {
    if (a.size() < 4) return fail("usage: expect NAME PROPERTY VALUE");
    engine::Node* n = findAny(stageScene(), a[1]);
    if (engine::Node* top = findTopmost(a[1])) n = top;
    if (!n) return fail("no node " + a[1]);
    rapidjson::Document doc;
    std::string json = nodeJson(n);
    doc.Parse(json.c_str(), json.size());
    if (!doc.IsObject()) return fail("can't describe " + a[1]);
    const std::string& prop = a[2];
    const rapidjson::Value* v = nullptr;
    if (prop != "children" && doc.HasMember(prop.c_str())) v = &doc[prop.c_str()];
    if (!v && doc.HasMember("extra") && doc["extra"].IsObject() && doc["extra"].HasMember(prop.c_str()))
        v = &doc["extra"][prop.c_str()];
    if (!v) return fail(a[1] + " has no property " + prop);
    std::string expected = restAfter(line, 3);
    if (!valueMatches(*v, expected))
        return fail(a[1] + " " + prop + " is " + valueText(*v) + ", not " + expected);
    return "ok";
}
