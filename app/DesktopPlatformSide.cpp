/*
 * Answers named bridge calls from a table of features and records each answered call.
 * callLocalString finds the feature, passes it the argument with the script set for that name, and
 * returns its immediate result. What a phone would report afterwards goes through Request::later,
 * which queues a call of a native function on the scheduler. Addresses pass the scheme check in
 * openAddress before they reach the opener, which by default opens nothing.
 */
#include "app/DesktopPlatformSide.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"

// posix_spawnp needs the environment passed to it, and POSIX leaves the declaration of this
// variable to the program.
extern char** environ;

namespace {

// Without a space find gives npos and substr takes the whole text: "sendSession 1" gives
// "sendSession", "login" gives "login".
std::string firstWord(const std::string& text) {
    return text.substr(0, text.find(' '));
}

// "weixin": whether WeChat is there, a login, or a share (any other request, "sendSession ..." say).
std::string weixin(const DesktopPlatformSide::Request& r) {
    using Mode = DesktopPlatformSide::Mode;
    const std::string word = firstWord(r.argument);
    // Any scripted refusal means WeChat is not there; an answer's text is the login code.
    if (word == "checkInstalled") return r.script.mode == Mode::Answer ? "true" : "false";
    const bool login = word == "login";
    switch (r.script.mode) {
        case Mode::Answer:
            if (login) {
                // With no script text the report reads "weixinLoginSuccess wxdev-desktop".
                std::string code =
                    r.script.text.empty() ? DesktopPlatformSide::kDefaultWeixinCode : r.script.text;
                r.later("weixin_callback", "weixinLoginSuccess " + code);
            } else {
                r.later("weixin_callback", "weixinShareSuccess");
            }
            break;
        case Mode::Fail:
            r.later("weixin_callback", login ? "weixinLoginFault" : "weixinShareFault");
            break;
        case Mode::Cancel:
            r.later("weixin_callback", login ? "weixinLoginCancel" : "weixinShareCancel");
            break;
        // No report is queued, so the caller is left waiting as it would be for a phone that does
        // not answer.
        case Mode::Silent:
            break;
    }
    return std::string();
}

}  // namespace

// Only the first word of the text is logged, which leaves the login code or receipt after it out
// of the log.
void DesktopPlatformSide::Request::later(const std::string& function, const std::string& text) const {
    engine::log("desktop platform: %s answers later on %s %s", name.c_str(), function.c_str(),
                firstWord(text).c_str());
    // The lambda holds copies of both strings, because the request is a local of callLocalString
    // and is gone when the scheduler runs it.
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [function, text] { fn::FunctionFactory::getInstance()->invoke(function, text); });
}

DesktopPlatformSide::DesktopPlatformSide() {
    m_opener = [](const std::string&) { return true; };
    addStandardFeatures();
}

void DesktopPlatformSide::addStandardFeatures() {
    addFeature("platform", [](const Request& r) {
        // A question other than "channel", or a scripted refusal, gets an empty result.
        if (r.argument != "channel" || r.script.mode != Mode::Answer) return std::string();
        return r.script.text.empty() ? std::string(kChannel) : r.script.text;
    });
    addFeature("weixin", weixin);
    addFeature("openUrl", [](const Request& r) {
        // In the other modes the address is neither opened nor recorded. The result is empty in
        // both cases, so the caller cannot tell them apart.
        if (r.script.mode == Mode::Answer) r.side->openAddress(r.argument);
        return std::string();
    });
}

void DesktopPlatformSide::addFeature(const std::string& name, Feature feature) {
    m_features[name] = std::move(feature);
}

void DesktopPlatformSide::setScript(const std::string& name, Script script) {
    m_scripts[name] = std::move(script);
}

// Returns a copy, so a script changed during a call does not affect the request in progress. An
// unknown name gets the default script, which answers.
DesktopPlatformSide::Script DesktopPlatformSide::scriptFor(const std::string& name) const {
    auto it = m_scripts.find(name);
    return it == m_scripts.end() ? Script() : it->second;
}

// On an unknown word the result is false and mode keeps its value.
bool DesktopPlatformSide::parseMode(const std::string& word, Mode& mode) {
    static const std::map<std::string, Mode> kModes{
        {"answer", Mode::Answer}, {"fail", Mode::Fail}, {"cancel", Mode::Cancel}, {"silent", Mode::Silent}};
    auto it = kModes.find(word);
    if (it == kModes.end()) return false;
    mode = it->second;
    return true;
}

bool DesktopPlatformSide::openAddress(const std::string& address) {
    // Addresses come from the lobby server; only web pages go to the desktop's opener, never a local file or
    // a program's own scheme.
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
        engine::log("desktop platform: refused to open %s", address.c_str());
        return false;
    }
    // Recorded before the opener is called, so an address whose opening fails is still in the
    // list.
    m_opened.push_back(address);
    engine::log("desktop platform: open %s", address.c_str());
    return m_opener && m_opener(address);
}

// True means that the program was started, not that a page was opened: its exit status is dropped.
bool DesktopPlatformSide::openWithXdgOpen(const std::string& address) {
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        engine::log("desktop platform: xdg-open could not be started");
        return false;
    }
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();  // reaps it without blocking the game
    return true;
}

void DesktopPlatformSide::clearRecords() {
    m_calls.clear();
    m_opened.clear();
}

DesktopPlatformSide* DesktopPlatformSide::installed() {
    return dynamic_cast<DesktopPlatformSide*>(fn::FunctionFactory::getInstance()->getJavaSide());
}

DesktopPlatformSide* DesktopPlatformSide::installUnlessJavaSide() {
    auto* bridge = fn::FunctionFactory::getInstance();
    if (auto* side = installed()) return side;
    // Just the placeholder for an absent Java side is replaced; for another real side the answer
    // is null and the bridge stays as it was.
    if (!dynamic_cast<fn::AbsentJavaSide*>(bridge->getJavaSide())) return nullptr;
    auto side = std::make_unique<DesktopPlatformSide>();
    // Taken before the move, after which the bridge owns the object.
    DesktopPlatformSide* raw = side.get();
    bridge->setJavaSide(std::move(side));
    return raw;
}

bool DesktopPlatformSide::containsFunction(const std::string& name) {
    return hasFeature(name);
}

bool DesktopPlatformSide::callLocalString(const std::string& name, const std::string& argument,
                                          std::string& result) {
    auto it = m_features.find(name);
    // False tells the bridge that the name is not known here; result is untouched and nothing is
    // recorded.
    if (it == m_features.end()) return false;
    Feature feature = it->second;  // a feature may replace its own entry
    Request request{name, argument, scriptFor(name), this};
    result = feature(request);
    // Recorded after the feature has returned, so a call that a feature makes itself is listed
    // before its own.
    m_calls.push_back({name, argument, result});
    return true;
}
