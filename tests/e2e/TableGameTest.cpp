// The real table screen against the real development server: a guest enters zone 1 through the table
// layout as the zone entry opens it, sits down, plays several whole hands with bots by tapping the
// action buttons, tips the dealer and leaves.
#include <algorithm>

#include "ClientServerFixture.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListener.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"
#include "table/GameNormalController.h"
#include "table/TableEntry.h"

using kel::KelManager;

namespace {

engine::ui::Widget* findWidget(engine::Node* root, const std::string& name) {
    if (!root) return nullptr;
    auto* w = dynamic_cast<engine::ui::Widget*>(root);
    if (w && root->getName() == name) return w;
    for (engine::Node* c : root->getChildren())
        if (engine::ui::Widget* hit = findWidget(c, name)) return hit;
    return nullptr;
}

engine::Node* findNode(engine::Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->getName() == name) return root;
    for (engine::Node* c : root->getChildren())
        if (engine::Node* hit = findNode(c, name)) return hit;
    return nullptr;
}

// Visible together with all its parents.
bool shown(engine::Node* n) {
    for (; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

void tap(engine::Node* n) {
    engine::Vec2 p =
        n->convertToWorldSpace(engine::Vec2(n->getContentSize().width / 2, n->getContentSize().height / 2));
    auto* d = engine::Director::getInstance()->getEventDispatcher();
    d->dispatchTouch(engine::EventTouch::EventCode::BEGAN, 0, p);
    d->dispatchTouch(engine::EventTouch::EventCode::ENDED, 0, p);
}

class TableGame : public e2e::ClientServerFixture {
  protected:
    void SetUp() override {
        ClientServerFixture::SetUp();
        engine::Director::getInstance()->setView(new engine::View(engine::Size(1024, 768)));
        engine::Director::getInstance()->getView()->setDesignResolutionSize(
            1024, 768, engine::ResolutionPolicy::SHOW_ALL);
        engine::FileUtils::getInstance()->setResourceRoot(KEL_RESOURCE_DIR);
        engine::FileUtils::getInstance()->setSearchPaths({"game_resources", "main_resources"});
        engine::AudioEngine::setBackend(std::make_unique<engine::NullAudioBackend>());
    }
};

}  // namespace

TEST_F(TableGame, AGuestSitsPlaysSeveralHandsWithBotsTipsAndLeaves) {
    devserver::ServerConfig config = quickConfig();
    config.bots = 3;
    config.botDelay = 0.05;
    startServer(config);
    loginGuest();
    ASSERT_TRUE(loadGameData());
    kel::Zone* zone = KelManager::getInstance()->getZone(1);
    ASSERT_TRUE(zone && !zone->address.empty());

    // Entered as the zone entry enters a table.
    engine::Scene* scene = nullptr;
    auto* table = table::openTable(zone, zone->id, zone->address, &scene);
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return table->getPlayers().size() >= 4; }, std::chrono::seconds(10)));

    // Not seated: the sit tab is offered; a tap takes a seat.
    engine::ui::Widget* sit = findWidget(scene, "sit");
    ASSERT_TRUE(test::pumpUntil([&] { return shown(sit); }));
    tap(sit);
    ASSERT_TRUE(test::pumpUntil([&] { return table->Self()->position > 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(table->Self()->chair, 0);

    // A tip to the dealer from the fresh stack: the server takes it and announces the new stack.
    bool tipShown = false;
    int ended = 0;
    // Several frames may arrive in one engine frame: watch the tip's log line, not only the notice.
    const std::string tipLine = "onRewardDealer userId==" + std::to_string(table->Self()->id) + ",";
    engine::LogHook previous;
    previous = engine::setLogHook([&](const std::string& line) {
        if (line.rfind(tipLine, 0) == 0) tipShown = true;
        if (line.size() > 11 && line.compare(line.size() - 11, 11, "type == end") == 0) ++ended;
        if (previous) previous(line);
    });
    tap(findWidget(scene, "reward"));
    EXPECT_TRUE(test::pumpUntil([&] { return tipShown; }, std::chrono::seconds(10)));

    // Play: check when allowed, else call (all in when that is all there is); count the hands that end.
    int turns = 0;
    const char* buttons[] = {"check", "call", "allin"};
    bool ok = test::pumpUntil(
        [&] {
            if (shown(findNode(scene, "actionTab"))) {
                for (const char* name : buttons) {
                    engine::ui::Widget* b = findWidget(scene, name);
                    if (shown(b)) {
                        tap(b);
                        ++turns;
                        break;
                    }
                }
            }
            return ended >= 3;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(ok) << "hands ended: " << ended << ", turns: " << turns;
    EXPECT_GT(turns, 0);
    engine::setLogHook(previous);
    EXPECT_FALSE(logged("show message 抱歉，服务器出现异常，请确认网络正常连接！"));

    // Leaving: the socket closes, later frames reach nothing.
    engine::WeakPtr<table::GameNormalController> weak(table);
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    test::pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(weak.get(), nullptr);
}
