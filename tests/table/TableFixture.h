#pragma once
// A table screen entered the way the zone entry enters it ("layout/game.kel" loaded, the controller
// found on "visibleLayer", onInitData, then the scene runs), connected to the loopback game peer, with the
// real layouts, null audio and a fixed frame step.
#include <gtest/gtest.h>
#include <unistd.h>
#include "support/SceneQuery.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "data/KelManager.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListener.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/platform/Device.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Widget.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "support/GamePeer.h"
#include "table/GameNormalController.h"
#include "table/TableEntry.h"

namespace tabletest {

// Opens "layout/game.kel" for `zone` as the zone entry does; null when the layout has no table controller.
inline table::GameNormalController* enterTable(kel::Zone* zone, int roomId, const std::string& address,
                                               engine::Scene** sceneOut = nullptr) {
    return table::openTable(zone, roomId, address, sceneOut);
}

class TableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* d = engine::Director::getInstance();
        d->reset();
        d->setView(new engine::View(engine::Size(1024, 768)));
        d->getView()->setDesignResolutionSize(1024, 768, engine::ResolutionPolicy::SHOW_ALL);
        auto* files = engine::FileUtils::getInstance();
        files->setResourceRoot(KEL_RESOURCE_DIR);
        files->setWritablePath(std::string(KEL_TEST_BINARY_DIR) + "/table-writable-" +
                               std::to_string(getpid()) + "/");
        files->setSearchPaths({"game_resources", "main_resources"});
        store = std::string(KEL_TEST_BINARY_DIR) + "/table-" + std::to_string(getpid()) + ".sqlite";
        unlink(store.c_str());
        engine::UserDefault::setStorePath(store);
        auto backend = std::make_unique<engine::NullAudioBackend>();
        audio = backend.get();
        engine::AudioEngine::setBackend(std::move(backend));
        engine::Device::resetRecords();
        previousHook = engine::setLogHook([this](const std::string& line) { logLines.push_back(line); });
        engine::setLogToStderr(false);

        kel::User* user = kel::KelManager::getInstance()->getUser();
        user->id = 501;
        user->name = "viewer";
        user->realName = "我自己";
        user->gender = 0;
        user->token = "TOKEN1";
        user->levelName = "新手";
        user->count1 = 3;
        user->count2 = 1;
        user->count3 = 12;
        zone.id = 1;
        zone.mode = 0;
    }

    void TearDown() override {
        engine::Director::getInstance()->reset();
        engine::setLogHook(previousHook);
        engine::setLogToStderr(true);
        engine::UserDefault::setStorePath("");
        unlink(store.c_str());
    }

    // Enters the table and waits for the connection.
    void open() {
        controller = enterTable(&zone, zone.id, peer.url("/GameTolvSocketBean/1"), &scene);
        ASSERT_NE(controller, nullptr);
        frames(1);
        ASSERT_TRUE(pumpUntil([&] { return peer.openConnections() == 1; }));
        // The client's side opens when its state arrives on the main thread, which on a loaded machine can
        // be later than the peer's accept: frames sent before that are not sent at all.
        ASSERT_TRUE(pumpUntil([&] { return logged("onInitWebSocket status 1"); }));
        frames(2);
    }

    // Sends one frame and runs frames until the table has acknowledged it (every message carries its own
    // sequence number "1").
    void deliver(const std::string& text) {
        rapidjson::Document d;
        d.Parse(text.c_str());
        ASSERT_TRUE(d.IsObject()) << text;
        const int id = ++sequence;
        d.RemoveMember("1");
        d.AddMember("1", id, d.GetAllocator());
        peer.send(kel::JsonUtil::docToString(d));
        const std::string ack = "{\"7\":22,\"1\":" + std::to_string(id) + "}";
        ASSERT_TRUE(pumpUntil([&] { return hasFrame(ack); })) << "no acknowledgement of " << text;
    }

    // Runs frames until done() (network arrivals need real time between frames).
    bool pumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            engine::Director::getInstance()->mainLoop(1.0f / 60);
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static void frames(int n) { test::runFrames(n); }
    static void seconds(float s) { frames(int(s * 60 + 0.5f)); }

    bool hasFrame(const std::string& text) const {
        auto all = peer.frames();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // Frames sent by the table other than acknowledgements.
    std::vector<std::string> sentFrames() const {
        std::vector<std::string> out;
        for (const auto& f : peer.frames())
            if (f.rfind("{\"7\":22,", 0) != 0) out.push_back(f);
        return out;
    }
    bool logged(const std::string& line) const {
        return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
    }
    int loggedCount(const std::string& line) const {
        return int(std::count(logLines.begin(), logLines.end(), line));
    }
    int played(const std::string& path) const {
        int n = 0;
        for (const auto& p : audio->plays())
            if (p.path.size() >= path.size() &&
                p.path.compare(p.path.size() - path.size(), path.size(), path) == 0)
                ++n;
        return n;
    }

    engine::Node* find(const std::string& name, engine::Node* root = nullptr) const {
        return test::findNamed(root ? root : engine::Director::getInstance()->getRunningScene(), name);
    }
    bool visible(const std::string& name) const {
        engine::Node* n = widget(name);
        if (!n) n = find(name);
        return n && n->isVisible();
    }
    std::string text(const std::string& name, engine::Node* root = nullptr) const {
        auto* l = dynamic_cast<engine::Label*>(find(name, root));
        return l ? l->getString() : "<none>";
    }
    // The first widget of that name (a sprite may share it).
    engine::ui::Widget* widget(const std::string& name, engine::Node* root = nullptr) const {
        if (!root) root = engine::Director::getInstance()->getRunningScene();
        if (!root) return nullptr;
        auto* w = dynamic_cast<engine::ui::Widget*>(root);
        if (w && root->getName() == name) return w;
        for (engine::Node* c : root->getChildren())
            if (engine::ui::Widget* hit = widget(name, c)) return hit;
        return nullptr;
    }
    void click(const std::string& name) {
        auto* w = widget(name);
        ASSERT_NE(w, nullptr) << name;
        tapAt(w->convertToWorldSpace(
            engine::Vec2(w->getContentSize().width / 2, w->getContentSize().height / 2)));
    }
    static void tapAt(engine::Vec2 p) {
        auto* d = engine::Director::getInstance()->getEventDispatcher();
        d->dispatchTouch(engine::EventTouch::EventCode::BEGAN, 0, p);
        d->dispatchTouch(engine::EventTouch::EventCode::ENDED, 0, p);
    }
    // Whether the sprite shows the frame of that name.
    static bool shows(engine::Node* node, const std::string& frame) {
        auto* sprite = dynamic_cast<engine::Sprite*>(node);
        return sprite && sprite->getSpriteFrame() &&
               sprite->getSpriteFrame() ==
                   engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    }
    table::PlayerInfo* player(int id) const {
        for (const auto& p : controller->getPlayers())
            if (p->id == id) return p.get();
        return nullptr;
    }
    // Children of the table node with that tag.
    int tagged(int tag) const {
        int n = 0;
        for (engine::Node* c : controller->getTableNode()->getChildren())
            if (c->getTag() == tag) ++n;
        return n;
    }

    // A snapshot: the viewer at `selfPosition`, `others` as player objects, hand state as given.
    // Six players in the middle of a hand: blinds and calls posted, the flop out, two bets on it; the
    // viewer (501, seat 2) holds 38 and 51 and is next to act. The pictures and the reference frame start
    // from here.
    void stageMidHand() {
        receiveTimeout = 100;
        open();
        deliver(info(2,
                     playerObject(502, 3, 18450, 1) + "," + playerObject(503, 4, 7320) + "," +
                         playerObject(504, 5, 25600, 1) + "," + playerObject(505, 6, 960) + "," +
                         playerObject(506, 1, 12000),
                     0, 0));
        deliver(R"({"7":4,"5":1,"32":4})");
        deliver(R"({"7":14,"26":[38,51],"32":4,"10":9800})");
        seconds(1.5f);
        deliver(R"({"7":3,"2":505,"10":0,"22":0,"23":0,"18":4})");
        deliver(R"({"7":3,"2":506,"10":11800,"22":200,"23":200,"18":0})");
        deliver(R"({"7":3,"2":502,"10":18250,"22":200,"23":200,"18":1})");
        deliver(R"({"7":3,"2":503,"10":7120,"22":200,"23":200,"18":1})");
        deliver(R"({"7":3,"2":504,"10":25400,"22":200,"23":200,"18":1})");
        deliver(R"({"7":3,"2":501,"10":9600,"22":200,"23":200,"18":1})");
        seconds(0.5f);
        deliver(R"({"7":15,"36":1,"26":[12,25,3],"29":9,"11":[1200]})");
        // Past the flop's turning over (3.6 s): a turn that came sooner would wait for the board, so the
        // frame a test sees the viewer's buttons in would hang on how fast the frames below arrive.
        seconds(4.0f);
        deliver(R"({"7":3,"2":506,"10":11400,"22":400,"23":400,"18":0})");
        deliver(R"({"7":3,"2":502,"10":17850,"22":400,"23":400,"18":1})");
    }

    std::string info(int selfPosition, const std::string& others, int gameStatus = 0, int dealer = 0,
                     const std::string& extra = "") const {
        return "{\"7\":19,\"4\":" + std::to_string(selfPosition) + ",\"5\":" + std::to_string(gameStatus) +
               ",\"32\":" + std::to_string(dealer) + ",\"33\":5,\"34\":" + std::to_string(receiveTimeout) +
               ",\"9\":[" + others + "]" + extra + "}";
    }
    static std::string playerObject(int id, int position, int chips = 1000, int gender = 0,
                                    int roundBet = 0) {
        return "{\"2\":" + std::to_string(id) + ",\"15\":\"p" + std::to_string(id) + "\",\"16\":\"玩家" +
               std::to_string(id) + "\",\"4\":" + std::to_string(position) +
               ",\"10\":" + std::to_string(chips) + ",\"22\":" + std::to_string(roundBet) +
               ",\"17\":" + std::to_string(gender) + ",\"6\":0}";
    }

    test::GamePeer peer;
    kel::Zone zone;
    table::GameNormalController* controller = nullptr;
    engine::Scene* scene = nullptr;
    engine::NullAudioBackend* audio = nullptr;
    std::vector<std::string> logLines;
    engine::LogHook previousHook;
    std::string store;
    int sequence = 0;
    int receiveTimeout = 20;  // sent in the snapshot
};

}  // namespace tabletest
