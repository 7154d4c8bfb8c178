#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/bridge/FunctionFactory.h"

// The desktop's stand-in for the phone's Java side of the bridge: the names the native code does not have
// itself ("platform", "weixin", "openUrl", and later payments and advertisements) are answered here, so the
// whole game runs without a phone.
//
// A name's immediate result is returned at once (a query such as "weixin" "checkInstalled"); everything the
// phone reports afterwards (a WeChat login code, a finished share) arrives as a call of a native function
// ("weixin_callback") on the main thread in a later frame, never inside the call that asked for it.
//
// Tests and the headless driver script each name: answer (the default, optionally with a text of their
// own), fail, cancel, or stay silent. Each feature decides what these mean for its requests.
class DesktopPlatformSide : public fn::JavaSide {
  public:
    enum class Mode { Answer, Fail, Cancel, Silent };
    struct Script {
        Mode mode = Mode::Answer;
        std::string text;  // replaces the default answer when not empty
    };
    // One call of a name, as the feature sees it.
    struct Request {
        std::string name;
        std::string argument;
        Script script;
        DesktopPlatformSide* side;
        // Calls the native function `function` with `text` in a later frame.
        void later(const std::string& function, const std::string& text) const;
    };
    // Returns the immediate result of the call.
    using Feature = std::function<std::string(const Request&)>;
    // Opens an address outside the game; false when it could not.
    using Opener = std::function<bool(const std::string& address)>;

    struct Call {
        std::string name;
        std::string argument;
        std::string result;
    };

    // Channel "desktop", WeChat login and share, opening addresses (recorded, not opened).
    DesktopPlatformSide();

    // Adds or replaces what a name does (the shop adds its payment methods and advertisement types here).
    void addFeature(const std::string& name, Feature feature);
    bool hasFeature(const std::string& name) const { return m_features.count(name) != 0; }

    void setScript(const std::string& name, Script script);
    Script scriptFor(const std::string& name) const;
    void clearScripts() { m_scripts.clear(); }
    // "answer", "fail", "cancel", "silent".
    static bool parseMode(const std::string& word, Mode& mode);

    // Hands http and https addresses to the opener and records them; other schemes are refused.
    bool openAddress(const std::string& address);
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    // `xdg-open ADDRESS`, started without a shell and not waited for.
    static bool openWithXdgOpen(const std::string& address);

    const std::vector<Call>& calls() const { return m_calls; }
    const std::vector<std::string>& openedAddresses() const { return m_opened; }
    void clearRecords();

    // The side installed on the bridge, or null when the bridge talks to another one (a phone's JVM).
    static DesktopPlatformSide* installed();
    // Installs a new desktop side unless a real Java side is already there. Returns the installed side.
    static DesktopPlatformSide* installUnlessJavaSide();

    // The WeChat code a desktop login answers with: the development server's form "wxdev-<openid>".
    static constexpr const char* kDefaultWeixinCode = "wxdev-desktop";
    static constexpr const char* kChannel = "desktop";

    bool containsFunction(const std::string& name) override;
    bool callLocalString(const std::string& name, const std::string& argument, std::string& result) override;

  private:
    void addStandardFeatures();

    std::map<std::string, Feature> m_features;
    std::map<std::string, Script> m_scripts;
    std::vector<Call> m_calls;
    std::vector<std::string> m_opened;
    Opener m_opener;
};
