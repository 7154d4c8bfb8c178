// Frames per second of the software renderer drawing 2,000 sprites from one sheet (the game's card and chip
// frames, some turned and scaled) into a 1024 x 768 offscreen canvas. Target: 60 frames per second.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"

static void BM_Render2000Sprites(benchmark::State& state) {
    using namespace engine;
    Director::getInstance()->reset();
    Director::getInstance()->setView(new View(Size(1024, 768)));
    FileUtils::getInstance()->setSearchPaths({"game_resources", "main_resources"});
    if (!SpriteFrameCache::getInstance()->addSpriteFramesWithFile("images/game.plist")) {
        state.SkipWithError("images/game.plist missing");
        return;
    }
    const char* names[] = {"card_back_2.png",     "card_front.png",        "icon_chip01.png",
                           "icon_chip02.png",     "card_suit_spade_k.png", "card_rank_a_black.png",
                           "icon_status_call.png"};
    auto* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(10, 60, 40, 255)));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(0, 1024), y(0, 768), r(-30, 30);
    for (int i = 0; i < 2000; ++i) {
        auto* s = Sprite::createWithSpriteFrameName(names[i % 7]);
        s->setPosition(x(rng), y(rng));
        if (i % 4 == 0) s->setRotation(r(rng));
        if (i % 5 == 0) s->setScale(1.25f);
        scene->addChild(s);
    }
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->mainLoop(1.0f / 60);
    OffscreenTarget target(1024, 768);
    for (auto _ : state) {
        target.render(scene);
        benchmark::DoNotOptimize(target.canvas().data());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pixels/frame"] = double(target.canvas().filledPixels());
    Director::getInstance()->reset();
}
BENCHMARK(BM_Render2000Sprites)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
