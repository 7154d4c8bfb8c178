// The lobby's scenes replaced one by another 1,000 times (login, main and zone in turn, with the game's
// slide transition): what is left over afterwards (nodes, event listeners, running actions, timers,
// objects in the autorelease pool, queued main-thread work, memory allocated and resident) against the
// same counts after a first round. Target: no growth. The lobby's requests go to a closed loopback port
// and fail at once, as they do offline. BENCH_CHANGES sets another number of changes (a leak grows with
// it; the few kB of container capacity the allocator figures show do not); BENCH_LOG shows the log.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app/GameClasses.h"
#include "bench/GrowthCounts.h"
#include "bench/SilentAudio.h"
#include "data/KelManager.h"
#include "engine/action/ActionManager.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/event/EventDispatcher.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/scene/Scene.h"
#include "framework/KelDirector.h"

namespace {

const int kChanges = getenv("BENCH_CHANGES") ? atoi(getenv("BENCH_CHANGES")) : 1000;

const char* const kScreens[] = {"layout/login.kel", "layout/main.kel", "layout/zone.kel", "layout/main.kel"};

const char* kZones = R"({"zones":[
    {"id":1,"name":"新手场","type":1,"minScore":100,"maxScore":5000,"betScore":5,"players":12,
     "maxLoseDesc":"2千","description":"携带100以上","address":"ws://127.0.0.1:1/GameTolvSocketBean/1"},
    {"id":2,"name":"初级场","type":1,"minScore":1000,"maxScore":0,"betScore":50,"players":3,
     "maxLoseDesc":"2万","description":"携带1000以上","address":""}]})";

using bench::countNodes;
using bench::residentKb;

struct Counts {
    double nodes, listeners, actions, timers, pooled, queued, heapBytes;
    long rssKb;
};

Counts measure() {
    auto* d = engine::Director::getInstance();
    return {double(countNodes(d->getRunningScene())),
            double(d->getEventDispatcher()->getListenerCount()),
            double(d->getActionManager()->getNumberOfRunningActions()),
            double(d->getScheduler()->timerCount()),
            double(engine::AutoreleasePool::getInstance()->size()),
            double(d->getScheduler()->pendingMainThreadFunctions()),
            double(mallinfo2().uordblks),
            residentKb()};
}

void frames(int n) {
    for (int i = 0; i < n; ++i)
        engine::Director::getInstance()->mainLoop(1.0f / 60);
}

// One change: the next screen slides in (0.2 s) and settles.
void change(int i) {
    kel::KelDirector::getInstance()->replaceScene(kScreens[i % 4], "TransitionMoveInL", 0.2f);
    frames(20);
}

// Frames for a tenth of a second of wall time: the failed requests' replies come in and go.
void settle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < end) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

static void BM_ThousandScreenChanges(benchmark::State& state) {
    const std::string dir = "/tmp/bench_screens-" + std::to_string(::getpid()) + "/";
    registerGameClasses();
    for (auto _ : state) {
        auto* d = engine::Director::getInstance();
        d->reset();
        d->setView(new engine::View(engine::Size(1024, 768)));
        d->getView()->setDesignResolutionSize(1024, 768, engine::ResolutionPolicy::SHOW_ALL);
        auto* files = engine::FileUtils::getInstance();
        files->setResourceRoot(KEL_RESOURCE_DIR);
        files->setSearchPaths({"game_resources", "main_resources"});
        files->setWritablePath(dir);
        engine::UserDefault::setStorePath(dir + "settings.sqlite");
        engine::AudioEngine::setBackend(std::make_unique<SilentAudio>());
        engine::setLogToStderr(getenv("BENCH_LOG") != nullptr);
        kel::KelDirector::getInstance()->setHttpBaseUrl("http://127.0.0.1:1");
        rapidjson::Document doc;
        doc.Parse(kZones);
        kel::KelManager::getInstance()->readGameData(doc);
        d->runWithScene(engine::Scene::create());
        frames(1);

        for (int i = 0; i < 8; ++i)  // two rounds: caches filled, every screen seen twice
            change(i);
        settle();
        const Counts before = measure();
        for (int i = 8; i < 8 + kChanges; ++i)
            change(i);
        settle();
        const Counts after = measure();

        state.counters["node growth"] = after.nodes - before.nodes;
        state.counters["listener growth"] = after.listeners - before.listeners;
        state.counters["action growth"] = after.actions - before.actions;
        state.counters["timer growth"] = after.timers - before.timers;
        state.counters["pool growth"] = after.pooled - before.pooled;
        state.counters["queued growth"] = after.queued - before.queued;
        state.counters["heap growth B"] = after.heapBytes - before.heapBytes;
        state.counters["rss growth kB"] = double(after.rssKb - before.rssKb);
        state.counters["nodes"] = after.nodes;
        state.counters["timers"] = after.timers;
        d->reset();
        engine::UserDefault::setStorePath("");
        engine::setLogToStderr(true);
    }
}
BENCHMARK(BM_ThousandScreenChanges)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_MAIN();
