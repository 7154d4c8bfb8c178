// The poker table under a recorded six-player hand: microseconds per inbound message (parse, dispatch,
// node updates, actions started), the cost of one mid-hand frame (update and software render at
// 1024 x 768), and what is left over after 1,000 hands in a row (nodes, listeners, running actions,
// timers, resident memory). Targets: under 10 us per message; under 2 ms per frame; no growth.
// BM_RecordedSession replays bench/table_session.jsonl, a session recorded against the development server
// (kelpoker --record, driven by bench/table_session.script), frame by frame at its recorded times.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/TableSession.h"
#include "bench/TableStage.h"
#include "bench/GrowthCounts.h"
#include "bench/SilentAudio.h"
#include "data/KelManager.h"
#include "engine/action/ActionManager.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/io/FileUtils.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/scene/Scene.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "table/GameNormalController.h"

namespace {

using tablebench::recordedHand;
using tablebench::Stage;
using bench::countNodes;
using bench::residentKb;

}  // namespace

static void BM_TableMessage(benchmark::State& state) {
    Stage stage;
    if (!stage.table) {
        state.SkipWithError("layout/game.kel has no table controller");
        return;
    }
    int hand = 0;
    int64_t messages = 0;
    for (auto _ : state) {
        // Building the strings stays outside the measured time, which leaves parsing and the
        // table's own work.
        state.PauseTiming();
        std::vector<std::string> frames = recordedHand(hand++);
        state.ResumeTiming();
        for (const std::string& f : frames)
            stage.feed(f);
        messages += int64_t(frames.size());
        state.PauseTiming();
        Stage::run(4);  // the hand's animations finish between hands
        state.ResumeTiming();
    }
    state.counters["messages/hand"] = double(recordedHand(0).size());
    // An inverted rate is time divided by the value, and the value is in millions of messages, so
    // the result is in microseconds: 157 messages in 1.57 ms give 10.
    state.counters["us/message"] =
        benchmark::Counter(double(messages) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TableMessage)->Unit(benchmark::kMillisecond);

static void BM_TableFrameMidHand(benchmark::State& state) {
    Stage stage;
    if (!stage.table) {
        state.SkipWithError("layout/game.kel has no table controller");
        return;
    }
    std::vector<std::string> frames = recordedHand(0);
    // The first 39 frames cover the opening and street 0, and the next lays the flop. The
    // remaining 20 are ten pairs, ending with player 504 in the second round.
    for (size_t i = 0; i < 60; ++i)
        stage.feed(frames[i]);  // into the flop's betting
    // What those 60 frames set off gets 180 untimed frames to play before measuring starts.
    Stage::run(3);
    // Created once, outside the loop, so that setting up the canvas is not part of the frame time.
    engine::OffscreenTarget target(1024, 768);
    for (auto _ : state) {
        engine::Director::getInstance()->mainLoop(1.0f / 60);
        target.render();
    }
}
BENCHMARK(BM_TableFrameMidHand)->Unit(benchmark::kMillisecond);

static void BM_ThousandHands(benchmark::State& state) {
    for (auto _ : state) {
        Stage stage;
        if (!stage.table) {
            state.SkipWithError("layout/game.kel has no table controller");
            return;
        }
        auto* d = engine::Director::getInstance();
        auto measure = [&](double* nodes, double* listeners, double* actions, double* timers) {
            *nodes = double(countNodes(d->getRunningScene()));
            *listeners = double(d->getEventDispatcher()->getListenerCount());
            *actions = double(d->getActionManager()->getNumberOfRunningActions());
            *timers = double(d->getScheduler()->timerCount());
        };
        for (int h = 0; h < 10; ++h) {
            for (const std::string& f : recordedHand(h))
                stage.feed(f);
            Stage::run(8);
        }
        double n0, l0, a0, t0, n1, l1, a1, t1;
        measure(&n0, &l0, &a0, &t0);
        const long rss0 = residentKb();
        for (int h = 10; h < 1010; ++h) {
            for (const std::string& f : recordedHand(h))
                stage.feed(f);
            Stage::run(8);
        }
        measure(&n1, &l1, &a1, &t1);
        state.counters["node growth"] = n1 - n0;
        state.counters["listener growth"] = l1 - l0;
        state.counters["action growth"] = a1 - a0;
        state.counters["timer growth"] = t1 - t0;
        state.counters["rss growth kB"] = double(residentKb() - rss0);
        state.counters["nodes"] = n1;
        state.counters["timers"] = t1;
    }
}
BENCHMARK(BM_ThousandHands)->Unit(benchmark::kSecond)->Iterations(1);
// The recorded session: its inbound frames fed to a staged table at their times, frames run between them;
// the time per inbound frame covers the table's work and the frames in between.
static void BM_RecordedSession(benchmark::State& state) {
    std::vector<SessionFrame> frames;
    std::string error;
    if (!readSession(std::string(KEL_SOURCE_DIR) + "/bench/table_session.jsonl", frames, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    size_t inbound = 0;
    for (const SessionFrame& f : frames)
        if (f.dir == "in") ++inbound;
    Stage stage;  // the view, search paths and audio of the other benchmarks
    int64_t fed = 0;
    for (auto _ : state) {
        TableReplay replay(frames);
        if (!replay.stage()) {
            state.SkipWithError("layout/game.kel has no table controller");
            return;
        }
        replay.runTo(replay.end());
        fed += int64_t(inbound);
    }
    state.counters["frames in"] = double(inbound);
    state.counters["us/frame in"] =
        benchmark::Counter(double(fed) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecordedSession)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
