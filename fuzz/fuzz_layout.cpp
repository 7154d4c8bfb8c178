// Layout text -> KelReader, then a few frames on a running scene so that animations and "onEnter"
// actions run, with the tree pulled apart between frames as screens do (named nodes removed or emptied,
// named widgets tapped, the scene replaced), then a full director reset. The choices come from a hash of
// the input, so a crash reproduces from its input alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/WeakPtr.h"
#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/scene/Scene.h"
#include "framework/reader/KelReader.h"
#include "lobby/LobbyClasses.h"
#include "table/TableClasses.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    // Layouts name the game's controllers ("Component").
    kel::registerLobbyClasses();
    table::registerTableClasses();
    // Web views and remote images fetch their addresses: send every request to a closed local port,
    // so that no input reaches the network or waits on a name lookup.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY"})
        setenv(name, "http://127.0.0.1:9", 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    engine::FileUtils::getInstance()->setSearchPaths({std::string(KEL_RESOURCE_DIR) + "/main_resources",
                                                      std::string(KEL_RESOURCE_DIR) + "/game_resources",
                                                      std::string(KEL_RESOURCE_DIR)});
    engine::FileUtils::getInstance()->setWritablePath(fuzz::scratchDir());
    engine::UserDefault::setStorePath(":memory:");
    engine::AudioEngine::setBackend(std::make_unique<engine::NullAudioBackend>());
    return 0;
}

namespace {

// A small generator seeded from the input (FNV-1a of its bytes).
struct Choices {
    uint64_t state;
    Choices(const uint8_t* data, size_t size) : state(1469598103934665603ull) {
        for (size_t i = 0; i < size; ++i)
            state = (state ^ data[i]) * 1099511628211ull;
    }
    unsigned next(unsigned n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return n ? unsigned((state >> 33) % n) : 0;
    }
};

// One change to the tree between two frames.
void disturb(Choices& choices, const engine::WeakPtr<kel::KelReader>& layout) {
    kel::KelReader* reader = layout.get();
    if (!reader || reader->m_names.empty()) return;
    auto it = reader->m_names.begin();
    std::advance(it, choices.next(unsigned(reader->m_names.size())));
    auto* node = dynamic_cast<engine::Node*>(it->second.get());
    switch (choices.next(5)) {
        case 0:
            if (node) node->removeFromParent();
            break;
        case 1:
            if (node) node->removeAllChildren();
            break;
        case 2:
            if (node && node->isRunning()) {
                const engine::Vec2 p = node->convertToWorldSpace(
                    engine::Vec2(node->getContentSize().width / 2, node->getContentSize().height / 2));
                auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
                dispatcher->dispatchTouch(engine::EventTouch::EventCode::BEGAN, 0, p);
                dispatcher->dispatchTouch(engine::EventTouch::EventCode::ENDED, 0, p);
            }
            break;
        case 3:
            engine::Director::getInstance()->replaceScene(engine::Scene::create());
            break;
        default:
            break;  // a quiet frame
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* director = engine::Director::getInstance();
    director->reset();
    director->setView(new engine::View(engine::Size(960, 640)));
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    director->mainLoop(0);  // the scene enters the stage

    std::string text(reinterpret_cast<const char*>(data), size);
    kel::KelReader* reader = kel::KelReader::create();
    // Weak: the frame's release pool and the changes below may free the layout.
    const engine::WeakPtr<kel::KelReader> layout(reader);
    engine::Ref* result = reader->readFromString(nullptr, text);
    if (auto* node = dynamic_cast<engine::Node*>(result)) {
        if (!node->getParent()) scene->addChild(node);
    }
    for (int i = 0; i < 8; ++i)
        director->mainLoop(1.0f / 60);
    Choices choices(data, size);
    for (int i = 0; i < 12; ++i) {
        disturb(choices, layout);
        for (int f = 0; f < 5; ++f)
            director->mainLoop(1.0f / 60);
    }
    director->reset();
    return 0;
}
