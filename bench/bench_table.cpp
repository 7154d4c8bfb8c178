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

#include "app/GameClasses.h"
#include "app/TableSession.h"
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
#include "table/TableEntry.h"

namespace {

std::string num(int v) {
    return std::to_string(v);
}

// One hand at a full table: the viewer 501 at seat 1 and five others, blinds, four streets of betting,
// pots, results and the end; about 150 frames.
std::vector<std::string> recordedHand(int hand) {
    std::vector<std::string> f;
    const int dealer = 1 + hand % 6;
    f.push_back("{\"7\":4,\"1\":1,\"5\":1,\"32\":" + num(dealer) + "}");
    f.push_back("{\"7\":14,\"1\":2,\"26\":[" + num(hand % 52) + "," + num((hand + 17) % 52) +
                "],\"32\":" + num(dealer) + ",\"10\":20000}");
    int seq = 3, pot = 0;
    for (int street = 0; street < 4; ++street) {
        if (street > 0) {
            std::string cards = street == 1 ? "[3,16,29]" : street == 2 ? "[42]" : "[7]";
            f.push_back("{\"7\":15,\"1\":" + num(seq++) + ",\"36\":" + num(street) + ",\"26\":" + cards +
                        ",\"29\":9,\"11\":[" + num(pot) + "]}");
        }
        for (int round = 0; round < 3; ++round)
            for (int p = 0; p < 6; ++p) {
                const int id = 501 + p;
                const int bet = 100 * (round + 1);
                f.push_back("{\"7\":1,\"1\":" + num(seq++) + ",\"2\":" + num(id) +
                            ",\"10\":20000,\"22\":" + num(bet - 100) + ",\"23\":" + num(bet) +
                            ",\"21\":[200,400,800,1600],\"20\":false}");
                f.push_back("{\"7\":3,\"1\":" + num(seq++) + ",\"2\":" + num(id) +
                            ",\"10\":" + num(20000 - bet) + ",\"22\":" + num(bet) + ",\"23\":" + num(bet) +
                            ",\"18\":" + num(round == 0 ? 0 : 1) + ",\"11\":[" + num(pot + 100 * p) + "]}");
                if (p == 5 && round == 2) pot += 6 * bet;
            }
        if (street == 1) f.push_back("{\"7\":20,\"1\":" + num(seq++) + ",\"11\":[" + num(pot) + ",600]}");
        f.push_back("{\"7\":21,\"1\":" + num(seq++) + "}");
    }
    f.push_back(
        "{\"7\":17,\"1\":" + num(seq++) + ",\"11\":[" + num(pot) +
        ",600],\"37\":[[{\"2\":501,\"30\":" + num(pot) +
        ",\"10\":22000,\"25\":[1,2],\"29\":9,\"26\":[1,2,3,16,29]},{\"2\":502,\"30\":0,\"10\":19000,"
        "\"25\":[5,6],\"29\":10}],[{\"2\":503,\"30\":600,\"10\":20600,\"25\":[8,9],\"29\":8,\"26\":[8,9,3,"
        "16,29]}]]}");
    f.push_back("{\"7\":7,\"1\":" + num(seq++) + ",\"100\":0,\"101\":502,\"102\":-1,\"103\":3}");
    f.push_back("{\"7\":16,\"1\":" + num(seq++) + "}");
    return f;
}

std::string snapshot() {
    std::string players;
    for (int p = 1; p < 6; ++p) {
        if (!players.empty()) players += ",";
        players += "{\"2\":" + num(501 + p) + ",\"15\":\"p\",\"16\":\"玩家" + num(p) +
                   "\",\"4\":" + num(p + 1) + ",\"10\":20000,\"22\":0,\"17\":" + num(p % 2) + ",\"6\":0}";
    }
    return "{\"7\":19,\"1\":0,\"4\":1,\"5\":0,\"32\":1,\"33\":5,\"34\":20,\"9\":[" + players + "]}";
}

struct Stage {
    table::GameNormalController* table = nullptr;
    kel::Zone zone;

    Stage() {
        registerGameClasses();
        auto* d = engine::Director::getInstance();
        d->reset();
        d->setView(new engine::View(engine::Size(1024, 768)));
        d->getView()->setDesignResolutionSize(1024, 768, engine::ResolutionPolicy::SHOW_ALL);
        engine::FileUtils::getInstance()->setResourceRoot(KEL_RESOURCE_DIR);
        engine::FileUtils::getInstance()->setSearchPaths({"game_resources", "main_resources"});
        engine::AudioEngine::setBackend(std::make_unique<SilentAudio>());
        engine::setLogToStderr(false);
        kel::User* user = kel::KelManager::getInstance()->getUser();
        user->id = 501;
        user->realName = "我";
        zone.id = 1;
        table = table::openTable(&zone, 1, "");  // no server: frames are fed straight to the table
        if (!table) return;
        d->mainLoop(1.0f / 60);
        feed(snapshot());
    }
    ~Stage() {
        engine::Director::getInstance()->reset();
        engine::setLogToStderr(true);
    }
    void feed(const std::string& text) {
        rapidjson::Document doc;
        kel::JsonUtil::parse(doc, text.c_str(), text.size());
        table->onMessage(doc);
    }
    static void run(float seconds) {
        for (int i = 0; i < int(seconds * 60); ++i)
            engine::Director::getInstance()->mainLoop(1.0f / 60);
    }
};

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
    for (size_t i = 0; i < 60; ++i)
        stage.feed(frames[i]);  // into the flop's betting
    Stage::run(3);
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
