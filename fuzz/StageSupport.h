#pragma once
// Set-up shared by the fuzz targets that run real screens: the resource pack, a scratch writable folder,
// null audio, a fresh stage per input, and input helpers that press what is on the screen.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/event/EventDispatcher.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"
#include "lobby/LobbyClasses.h"
#include "table/TableClasses.h"

namespace fuzz {

// The controllers the game's layouts name, as the application registers them.
inline void registerScreens() {
    kel::registerLobbyClasses();
    table::registerTableClasses();
}

inline void initStage() {
    quietLog();
    registerScreens();
    // The bridge prints the names it is asked for on standard output; libFuzzer reports on standard error.
    if (!std::getenv("KEL_FUZZ_LOG") && !std::freopen("/dev/null", "w", stdout)) std::abort();
    auto* files = engine::FileUtils::getInstance();
    files->setResourceRoot(KEL_RESOURCE_DIR);
    files->setSearchPaths({"game_resources", "main_resources"});
    files->setWritablePath(scratchDir());
    engine::UserDefault::setStorePath(":memory:");
    engine::AudioEngine::setBackend(std::make_unique<engine::NullAudioBackend>());
}

// A clean director with the game's design size, and fresh null audio (it records every play and looks
// them up one by one: kept across inputs, it made each input slower than the last).
inline void resetStage() {
    auto* d = engine::Director::getInstance();
    d->reset();
    engine::AudioEngine::setBackend(std::make_unique<engine::NullAudioBackend>());
    d->setView(new engine::View(engine::Size(1024, 768)));
    d->getView()->setDesignResolutionSize(1024, 768, engine::ResolutionPolicy::SHOW_ALL);
}

inline void frames(int n) {
    for (int i = 0; i < n; ++i)
        engine::Director::getInstance()->mainLoop(1.0f / 60);
}

inline void collectPressable(engine::Node* node, std::vector<engine::ui::Widget*>& out) {
    if (!node || !node->isVisible()) return;
    auto* w = dynamic_cast<engine::ui::Widget*>(node);
    if (w && w->isTouchEnabled() && w->isEnabled()) out.push_back(w);
    for (engine::Node* c : node->getChildren())
        collectPressable(c, out);
}

// Taps the `pick`-th pressable widget of the running scene (dialogs included), modulo their number.
inline void tapWidget(unsigned pick) {
    std::vector<engine::ui::Widget*> all;
    collectPressable(engine::Director::getInstance()->getRunningScene(), all);
    if (all.empty()) return;
    engine::ui::Widget* w = all[pick % all.size()];
    engine::Vec2 p =
        w->convertToWorldSpace(engine::Vec2(w->getContentSize().width / 2, w->getContentSize().height / 2));
    auto* d = engine::Director::getInstance()->getEventDispatcher();
    d->dispatchTouch(engine::EventTouch::EventCode::BEGAN, 0, p);
    d->dispatchTouch(engine::EventTouch::EventCode::ENDED, 0, p);
}

inline void pressBack() {
    auto* d = engine::Director::getInstance()->getEventDispatcher();
    const engine::KeyCode back = 6;  // KEY_BACK in layout files
    d->dispatchKeyboard(back, true);
    d->dispatchKeyboard(back, false);
}

// A loopback port that takes TCP connections into its backlog and never answers them: a game server
// that never completes the upgrade, so a socket stays connecting and every frame comes from the input.
inline int silentPort() {
    static const int port = [] {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4096) != 0)
            return 9;
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        return int(ntohs(a.sin_port));
    }();
    return port;
}

}  // namespace fuzz
