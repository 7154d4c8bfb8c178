// Layout text -> KelReader, then a few frames on a running scene so that animations and "onEnter"
// actions run, then a full director reset.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/scene/Scene.h"
#include "framework/reader/KelReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* director = engine::Director::getInstance();
    director->reset();
    director->setView(new engine::View(engine::Size(960, 640)));
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    director->mainLoop(0);  // the scene enters the stage

    std::string text(reinterpret_cast<const char*>(data), size);
    kel::KelReader* reader = kel::KelReader::create();
    engine::Ref* result = reader->readFromString(nullptr, text);
    if (auto* node = dynamic_cast<engine::Node*>(result)) {
        if (!node->getParent()) scene->addChild(node);
    }
    for (int i = 0; i < 8; ++i)
        director->mainLoop(1.0f / 60);
    director->reset();
    return 0;
}
