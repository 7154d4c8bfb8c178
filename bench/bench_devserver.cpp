// Dev server throughput: hands a six-bot table plays without delays, and hand evaluations.
#include <benchmark/benchmark.h>

#include <map>
#include <random>

#include "HandEvaluator.h"
#include "Table.h"
#include "VirtualClock.h"

namespace {

// Runs the table's timers in order of their due time, without waiting.
class InstantHost : public devserver::TableHost {
  public:
    // Raised by handFinished and read by the benchmark loop to tell when a hand has ended.
    int64_t hands = 0;
    void sendTo(int, const std::string&) override {}
    int64_t accountChips(int) override { return 0; }
    bool claimSeat(int) override { return true; }
    void releaseSeat(int) override {}
    uint64_t schedule(double seconds, std::function<void()> fn) override {
        return clock_.schedule(seconds, std::move(fn));
    }
    void cancel(uint64_t id) override { clock_.cancel(id); }
    void log(const std::string&) override {}
    void handFinished() override { ++hands; }
    bool runOne() { return clock_.runNext(); }

  private:
    devserver::VirtualClock clock_;
};

void BM_TableHandsSixBots(benchmark::State& state) {
    InstantHost host;
    devserver::TableSettings s;
    s.smallBlind = 5;
    s.bigBlind = 10;
    s.maxBuyIn = 2000;
    s.turnSeconds = 40;
    s.botDelay = s.handPause = s.dealPause = s.resultPause = 0;
    s.seed = 12345;
    s.botsPlayAlone = true;
    // Declared after the host, so it is destroyed first, while the host it was given still exists.
    devserver::Table table(s, host);
    for (int i = 0; i < devserver::Table::kSeats; ++i) {
        devserver::PlayerProfile p;
        p.id = 100 + i;
        p.name = p.nickname = "bot" + std::to_string(i);
        // The style cycles through 0, 1, 2 by seat, so seats 0 and 3 get the same one.
        table.addBot(p, static_cast<devserver::BotStyle>(i % 3));
    }
    for (auto _ : state) {
        // One iteration runs timers until one more hand has finished. It also ends when runOne
        // returns false, so the totals below use the hands counted, not the iterations.
        int64_t target = host.hands + 1;
        while (host.hands < target && host.runOne()) {
        }
    }
    state.SetItemsProcessed(host.hands);
    state.counters["hands/s"] =
        benchmark::Counter(static_cast<double>(host.hands), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TableHandsSixBots);

void BM_HandEvaluatorSevenCards(benchmark::State& state) {
    // The fixed seed gives each run of the same build the same hands.
    std::mt19937 rng(99);
    std::vector<std::array<int, 7>> hands(4096);
    for (auto& h : hands) {
        std::vector<int> deck(52);
        for (int i = 0; i < 52; ++i)
            deck[i] = i;
        // Dealing the first seven cards of a shuffled full deck means no card repeats within a
        // hand.
        std::shuffle(deck.begin(), deck.end(), rng);
        std::copy(deck.begin(), deck.begin() + 7, h.begin());
    }
    size_t i = 0;
    for (auto _ : state) {
        auto v = devserver::HandEvaluator::evaluate(hands[i].data(), 7);
        benchmark::DoNotOptimize(v);
        // Wraps from 4095 to 0 without a division. The mask works because the number of hands,
        // 4096, is a power of two, so both must change together.
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandEvaluatorSevenCards);

}  // namespace

BENCHMARK_MAIN();
