// Every screen of the game, dialogs included, at the frame shapes of phones and desktops: fitted the way
// the loading screen fits the view, run for a moment, rendered, and then every named button must lie
// wholly inside the frame, and a scene's picture must reach both side edges and the top and bottom
// (no cut edge, no band on one side).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"
#include "framework/KelDirector.h"
#include "framework/animation/KelScriptDump.h"
#include "framework/reader/KelReader.h"
#include "lobby/loading/LoadingController.h"

namespace {

// The layouts that are screens or dialogs; the rest of the pack are pieces that screens place
// themselves (list rows, seats, cards, chips) or include (the lobby's bottom bar).
const char* const kScreens[] = {"activity",  "browser", "charge", "chat",          "confirm",     "dailygift",
                                "game",      "loading", "login",  "login_account", "login_phone", "main",
                                "message",   "notice",  "option", "playerinfo",    "recommend",   "tip",
                                "turntable", "user",    "zone",   "zonefriend",    "zonematch"};

struct Shape {
    int w, h;
};
const Shape kShapes[] = {{1024, 768}, {1280, 720}, {1334, 750}, {1920, 1080}, {2400, 1080}, {800, 480}};

struct Case {
    std::string layout;
    Shape shape;
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.layout << " at " << c.shape.w << "x" << c.shape.h;
}

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const char* layout : kScreens)
        for (const Shape& s : kShapes)
            out.push_back({layout, s});
    return out;
}

bool tappable(engine::Ref* ref) {
    return dynamic_cast<engine::ui::Widget*>(ref) || dynamic_cast<engine::MenuItem*>(ref);
}

// Shown: itself and every ancestor visible, and on the running scene.
bool shown(engine::Node* node) {
    if (!node || !node->isRunning()) return false;
    for (engine::Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// The node's rectangle in window points.
engine::Rect worldRect(engine::Node* node) {
    const engine::Size& s = node->getContentSize();
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const engine::Vec2& corner : {engine::Vec2(0, 0), engine::Vec2(s.width, 0),
                                       engine::Vec2(0, s.height), engine::Vec2(s.width, s.height)}) {
        const engine::Vec2 p = node->convertToWorldSpace(corner);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return engine::Rect(x0, y0, x1 - x0, y1 - y0);
}

// Nothing is drawn where the canvas keeps its clear colour, an unmistakable magenta here.
const engine::Color4B kClear(255, 0, 255, 255);
// The pixels of the frame that nothing was drawn on.
int barePixels(const engine::Canvas& c, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (c.pixel(x, y) == kClear) ++n;
    return n;
}

// What every screen of these tests runs in: requests and picture downloads go to a closed local port
// (nothing leaves the machine or waits), settings and writable files of its own, silent audio, no log.
class ScreenSandbox {
  public:
    void enter(const std::string& name) {
        for (const char* var : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY"})
            setenv(var, "http://127.0.0.1:9", 1);
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");
        kel::KelDirector::getInstance()->setHttpBaseUrl("http://127.0.0.1:9/");
        auto* files = engine::FileUtils::getInstance();
        files->setResourceRoot(KEL_RESOURCE_DIR);
        files->setSearchPaths({"game_resources", "main_resources"});
        const std::string tag = std::to_string(getpid()) + "-" + name;
        files->setWritablePath(std::string(KEL_TEST_BINARY_DIR) + "/shapes-writable-" + tag + "/");
        m_store = std::string(KEL_TEST_BINARY_DIR) + "/shapes-" + tag + ".sqlite";
        unlink(m_store.c_str());
        engine::UserDefault::setStorePath(m_store);
        engine::AudioEngine::setBackend(std::make_unique<engine::NullAudioBackend>());
        m_previousHook = engine::setLogHook([](const std::string&) {});
        engine::setLogToStderr(false);
    }
    void leave() {
        engine::Director::getInstance()->reset();
        engine::AudioEngine::setBackend(nullptr);
        engine::UserDefault::setStorePath("");
        unlink(m_store.c_str());
        std::error_code ec;
        std::filesystem::remove_all(engine::FileUtils::getInstance()->getWritablePath(), ec);
        engine::setLogHook(m_previousHook);
        engine::setLogToStderr(true);
    }

  private:
    std::string m_store;
    engine::LogHook m_previousHook;
};

class FrameShapes : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        auto* d = engine::Director::getInstance();
        d->reset();
        const Shape& s = GetParam().shape;
        d->setView(new engine::View(engine::Size(float(s.w), float(s.h))));
        kel::LoadingController::applyFitMode("1");
        m_sandbox.enter(GetParam().layout);
    }
    void TearDown() override { m_sandbox.leave(); }

  private:
    ScreenSandbox m_sandbox;
};

TEST_P(FrameShapes, EveryNamedButtonLiesInsideTheFrameAndTheSceneFillsIt) {
    const Case& c = GetParam();
    const std::string path = "layout/" + c.layout + ".kel";
    const kel::KelScriptDump::Run run = kel::KelScriptDump::loadAndRun(path, 1.0f);
    ASSERT_NE(run.root, nullptr) << path;
    ASSERT_TRUE(run.reader) << path;
    const bool isScene = dynamic_cast<engine::Scene*>(run.root.get()) != nullptr;
    const engine::Size win = engine::Director::getInstance()->getWinSize();

    engine::OffscreenTarget target;
    target.renderer().setClearColor(kClear);
    target.render();
    if (::getenv("KEL_SHAPES_SAVE"))
        target.renderToPng(std::string(KEL_TEST_BINARY_DIR) + "/shapes-" + c.layout + "-" +
                           std::to_string(c.shape.w) + "x" + std::to_string(c.shape.h) + ".png");

    // Every named button on show, and every other named part smaller than the window (backgrounds,
    // shades and bars may reach past the frame's edges, as wide screens need), lies inside the window.
    int buttons = 0;
    for (const auto& [name, ref] : run.reader->m_names) {
        auto* node = dynamic_cast<engine::Node*>(ref.get());
        if (!shown(node)) continue;
        const engine::Rect r = worldRect(node);
        if (tappable(ref.get()))
            ++buttons;
        else if (r.size.width >= win.width || r.size.height >= win.height)
            continue;
        EXPECT_GE(r.getMinX(), -0.5f) << name << " is cut at the left";
        EXPECT_GE(r.getMinY(), -0.5f) << name << " is cut at the bottom";
        EXPECT_LE(r.getMaxX(), win.width + 0.5f) << name << " is cut at the right";
        EXPECT_LE(r.getMaxY(), win.height + 0.5f) << name << " is cut at the top";
    }
    // The screens offer something to press (the loading screen and the passing dialogs excepted).
    static const char* const kNoButtons[] = {"loading", "message", "tip", "dailygift", "playerinfo"};
    if (std::find(std::begin(kNoButtons), std::end(kNoButtons), c.layout) == std::end(kNoButtons)) {
        EXPECT_GT(buttons, 0) << "no named button on show";
    }

    // A scene covers the whole frame: no band at either side, above or below.
    if (isScene) {
        const engine::Canvas& canvas = target.canvas();
        const int w = canvas.width(), h = canvas.height();
        EXPECT_EQ(barePixels(canvas, 0, 0, 1, h), 0) << "a band at the left";
        EXPECT_EQ(barePixels(canvas, w - 1, 0, w, h), 0) << "a band at the right";
        EXPECT_EQ(barePixels(canvas, 0, 0, w, 1), 0) << "a band at the top";
        EXPECT_EQ(barePixels(canvas, 0, h - 1, w, h), 0) << "a band at the bottom";
        EXPECT_EQ(barePixels(canvas, 0, 0, w, h), 0) << "pixels that nothing covers";
    }
}

// A window resized from one shape to another lays its screen out as that screen opens at the new shape:
// every named part on show in both stands at the same place, and the frame is covered.
struct Resize {
    std::string layout;
    Shape from, to;
};
void PrintTo(const Resize& r, std::ostream* os) {
    *os << r.layout << " from " << r.from.w << "x" << r.from.h << " to " << r.to.w << "x" << r.to.h;
}

class ResizedScreens : public ::testing::TestWithParam<Resize> {
  protected:
    void SetUp() override { m_sandbox.enter("resize-" + GetParam().layout); }
    void TearDown() override { m_sandbox.leave(); }

    // The world rectangles of the named parts on show, after the layout ran for a second, at `open`
    // and, when `resizeTo` is given, half a second before the end resized to it.
    std::map<std::string, engine::Rect> placesOf(const Shape& open, const Shape* resizeTo) {
        auto* d = engine::Director::getInstance();
        d->reset();
        d->setView(new engine::View(engine::Size(float(open.w), float(open.h))));
        kel::LoadingController::applyFitMode("1");
        const kel::KelScriptDump::Run run =
            kel::KelScriptDump::loadAndRun("layout/" + GetParam().layout + ".kel", 0.5f);
        std::map<std::string, engine::Rect> places;
        if (!run.reader) return places;
        if (resizeTo)
            kel::LoadingController::followFrame(engine::Size(float(resizeTo->w), float(resizeTo->h)));
        for (int i = 0; i < 30; ++i)
            d->mainLoop(1.0f / 60);
        for (const auto& [name, ref] : run.reader->m_names) {
            auto* node = dynamic_cast<engine::Node*>(ref.get());
            if (shown(node)) places[name] = worldRect(node);
        }
        engine::OffscreenTarget target;
        target.renderer().setClearColor(kClear);
        target.render();
        m_bare = barePixels(target.canvas(), 0, 0, target.canvas().width(), target.canvas().height());
        return places;
    }
    int m_bare = 0;

  private:
    ScreenSandbox m_sandbox;
};

TEST_P(ResizedScreens, StandAsTheScreenOpenedAtTheNewShape) {
    const Resize& r = GetParam();
    const auto fresh = placesOf(r.to, nullptr);
    const auto resized = placesOf(r.from, &r.to);
    EXPECT_EQ(m_bare, 0) << "pixels that nothing covers after the resize";
    ASSERT_FALSE(fresh.empty());
    int compared = 0;
    for (const auto& [name, rect] : fresh) {
        auto it = resized.find(name);
        if (it == resized.end()) continue;
        ++compared;
        EXPECT_NEAR(it->second.getMinX(), rect.getMinX(), 0.5f) << name;
        EXPECT_NEAR(it->second.getMinY(), rect.getMinY(), 0.5f) << name;
        EXPECT_NEAR(it->second.size.width, rect.size.width, 0.5f) << name;
        EXPECT_NEAR(it->second.size.height, rect.size.height, 0.5f) << name;
    }
    EXPECT_GT(compared, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ResizedScreens,
    ::testing::Values(Resize{"main", {1024, 768}, {2400, 1080}}, Resize{"zone", {2400, 1080}, {800, 480}},
                      Resize{"game", {1280, 720}, {2400, 1080}}, Resize{"login", {1024, 768}, {1920, 1080}},
                      Resize{"charge", {2400, 1080}, {1024, 768}}, Resize{"user", {1024, 768}, {2400, 1080}}),
    [](const ::testing::TestParamInfo<Resize>& info) { return info.param.layout; });

INSTANTIATE_TEST_SUITE_P(Screens, FrameShapes, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string n = info.param.layout + "_" + std::to_string(info.param.shape.w) +
                                             "x" + std::to_string(info.param.shape.h);
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

}  // namespace
