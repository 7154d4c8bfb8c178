// The software renderer drawing 2,000 sprites from one sheet (the game's card and chip frames, some turned
// and scaled) into a 1024 x 768 offscreen canvas, against a yardstick measured in the same run: a bare
// single-threaded alpha blend of as many pixels as the frame fills, from the same sheet. Targets: 240 frames
// per second or more, and a frame in at most half the yardstick's time ("vs blend" at most 0.5).
//
// The GL backend (on EGL's surfaceless platform: Mesa's llvmpipe here, so its time is not a GPU's) draws the
// same 2,000 sprites and the six-seat table in the middle of a hand, counting the draw calls and batches
// of a frame: at most 30 draw calls for the mid-hand table frame. Skipped where there is no GL.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "engine/render/gl/GlOffscreen.h"
#include "engine/render/gl/GlRenderer.h"
#include "bench/TableStage.h"

namespace {

using Clock = std::chrono::steady_clock;

engine::Scene* spriteScene() {
    using namespace engine;
    Director::getInstance()->reset();
    Director::getInstance()->setView(new View(Size(1024, 768)));
    FileUtils::getInstance()->setSearchPaths({"game_resources", "main_resources"});
    if (!SpriteFrameCache::getInstance()->addSpriteFramesWithFile("images/game.plist")) return nullptr;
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
    return scene;
}

// The yardstick: `pixels` source-over blends on one thread, as a plain loop over rows of the canvas (1024
// pixels each) taking the sheet's rows as sources, with the same rounding as the renderer.
double bareBlendSeconds(const engine::Texture2D* sheet, uint64_t pixels) {
    const std::vector<uint8_t>& src = sheet->getPixels();
    const int sw = sheet->getPixelsWide(), sh = sheet->getPixelsHigh();
    const int run = std::min(sw, 1024);
    std::vector<uint8_t> dst(size_t(1024) * 768 * 4, 128);
    double best = 1e30;
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto start = Clock::now();
        uint64_t done = 0;
        for (int row = 0; done < pixels; ++row) {
            const uint8_t* sp = &src[size_t(row % sh) * size_t(sw) * 4];
            uint8_t* dp = &dst[size_t(row % 768) * 1024 * 4];
            const int n = int(std::min<uint64_t>(uint64_t(run), pixels - done));
            for (int x = 0; x < n; ++x, sp += 4, dp += 4) {
                int a = sp[3], ia = 255 - a;
                int r = sp[0] * a + dp[0] * ia, g = sp[1] * a + dp[1] * ia, b = sp[2] * a + dp[2] * ia,
                    al = dp[3] * ia;
                dp[0] = uint8_t((r + 1 + (r >> 8)) >> 8);
                dp[1] = uint8_t((g + 1 + (g >> 8)) >> 8);
                dp[2] = uint8_t((b + 1 + (b >> 8)) >> 8);
                dp[3] = uint8_t(a + ((al + 1 + (al >> 8)) >> 8));
            }
            done += uint64_t(n);
        }
        benchmark::DoNotOptimize(dst.data());
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

}  // namespace

// state.range(0): bands (0: as the renderer chooses, 1: the whole frame on one thread).
static void BM_Render2000Sprites(benchmark::State& state) {
    using namespace engine;
    Scene* scene = spriteScene();
    if (!scene) {
        state.SkipWithError("images/game.plist missing");
        return;
    }
    OffscreenTarget target(1024, 768);
    target.renderer().setBandCount(int(state.range(0)));
    target.render(scene);
    const uint64_t pixels = target.canvas().filledPixels();
    auto* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName("card_front.png");
    const double blend = bareBlendSeconds(frame->getTexture(), pixels);

    double seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        target.render(scene);
        benchmark::DoNotOptimize(target.canvas().data());
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double perFrame = seconds / double(state.iterations());
    state.counters["fps"] = 1 / perFrame;
    state.counters["pixels/frame"] = double(pixels);
    state.counters["blend ms"] = blend * 1000;
    state.counters["vs blend"] = perFrame / blend;
    Director::getInstance()->reset();
}
BENCHMARK(BM_Render2000Sprites)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("bands")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

namespace {

// Times frames of `scene` on the GL backend (each read back, so that the frame is finished) and reports
// the last frame's draw calls, batches and uploads.
void glFrames(benchmark::State& state, engine::Scene* scene, bool step) {
    using namespace engine;
    std::string why;
    if (!OffscreenTarget::glAvailable(&why)) {
        state.SkipWithError(("no GL here: " + why).c_str());
        return;
    }
    OffscreenTarget target(1024, 768, RenderBackend::Gl);
    target.render(scene);  // uploads the textures once
    for (auto _ : state) {
        if (step) Director::getInstance()->mainLoop(1.0f / 60);
        target.render(scene);
        benchmark::DoNotOptimize(target.canvas().data());
    }
    const GlRenderer::FrameStats& stats = gl::offscreenRenderer()->getFrameStats();
    state.counters["draw calls"] = stats.drawCalls;
    state.counters["batches"] = stats.batches;
    state.counters["uploads"] = stats.uploads;
    state.counters["polygons"] = target.activeRenderer().getPolygonCount();
    state.counters["shader blend"] = gl::offscreenRenderer()->blendsInShader() ? 1 : 0;
}

}  // namespace

static void BM_GlRender2000Sprites(benchmark::State& state) {
    engine::Scene* scene = spriteScene();
    if (!scene) {
        state.SkipWithError("images/game.plist missing");
        return;
    }
    glFrames(state, scene, false);
    engine::Director::getInstance()->reset();
}
BENCHMARK(BM_GlRender2000Sprites)->Unit(benchmark::kMillisecond)->UseRealTime();

// The table into the flop's betting, as bench_table's mid-hand frame; update and render.
static void BM_GlTableFrameMidHand(benchmark::State& state) {
    tablebench::Stage stage;
    if (!stage.table) {
        state.SkipWithError("layout/game.kel has no table controller");
        return;
    }
    std::vector<std::string> frames = tablebench::recordedHand(0);
    for (size_t i = 0; i < 60; ++i)
        stage.feed(frames[i]);
    tablebench::Stage::run(3);
    glFrames(state, nullptr, true);
}
BENCHMARK(BM_GlTableFrameMidHand)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
