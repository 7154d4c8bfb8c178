// WebSocket table messages through loopback: a local game server sends small JSON frames, the main loop
// is pumped at a fixed step and KelDirector hands every parsed frame to the message callback.
// Reported: frames per second end to end and the latency from the server's write to the callback,
// against rapidjson parsing the same frames alone.

#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <algorithm>
#include <atomic>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "framework/KelDirector.h"

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// A table message of the usual size, stamped with its send time.
std::string tableFrame(size_t i, int64_t stamp) {
    return "{\"1\":\"beted\",\"2\":{\"seat\":" + std::to_string(i % 6) +
           ",\"chips\":12000,\"bet\":200,\"type\":1,\"pot\":[400,1200]},\"3\":" + std::to_string(i) +
           ",\"t\":" + std::to_string(stamp) + "}";
}

// One-connection game server: accepts, then writes `count` frames, `gapUs` microseconds apart (0: flat out).
class Sender {
  public:
    Sender(size_t count, int gapUs)
        : m_acceptor(m_ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        m_port = m_acceptor.local_endpoint().port();
        m_thread = std::thread([this, count, gapUs] {
            beast::error_code ec;
            tcp::socket socket(m_ioc);
            m_acceptor.accept(socket, ec);
            if (ec) return;
            websocket::stream<tcp::socket> ws(std::move(socket));
            ws.accept(ec);
            if (ec) return;
            ws.text(true);
            ws.auto_fragment(false);
            for (size_t i = 0; i < count && !ec; ++i) {
                if (gapUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(gapUs));
                std::string f = tableFrame(i, nowNs());
                ws.write(asio::buffer(f), ec);
            }
            // Wait for the client to close.
            beast::flat_buffer buf;
            while (!ec)
                ws.read(buf, ec), buf.consume(buf.size());
        });
    }
    ~Sender() { m_thread.join(); }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(m_port) + "/bench"; }

  private:
    asio::io_context m_ioc;
    tcp::acceptor m_acceptor;
    int m_port = 0;
    std::thread m_thread;
};

struct Run {
    size_t received = 0;
    std::vector<double> latencyMs;
    double seconds = 0;
};

// Connects, pumps mainLoop(1/60) until `count` frames reached the callback. `paced`: one main-loop frame
// every 1/60 s of real time, as on a device; otherwise back to back.
Run receive(size_t count, int gapUs, bool paced) {
    engine::Director::getInstance()->reset();
    Sender sender(count, gapUs);
    Run run;
    run.latencyMs.reserve(count);
    auto* director = kel::KelDirector::getInstance();
    bool closed = false;
    std::unique_ptr<engine::WebSocket> ws(director->initWebsocket(
        sender.url(), [&](int state, engine::WebSocket*) { closed = closed || state == 2 || state == 3; },
        [&](rapidjson::Document& doc) {
            ++run.received;
            auto it = doc.FindMember("t");
            if (it != doc.MemberEnd() && it->value.IsInt64())
                run.latencyMs.push_back((nowNs() - it->value.GetInt64()) / 1e6);
        }));
    auto start = Clock::now();
    auto next = start;
    const auto step = std::chrono::microseconds(16667);
    while (run.received < count && !closed && Clock::now() - start < std::chrono::seconds(60)) {
        engine::Director::getInstance()->mainLoop(1.0f / 60);
        if (paced) {
            next += step;
            std::this_thread::sleep_until(next);
        }
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ws->close();
    while (!closed)
        engine::Director::getInstance()->mainLoop(1.0f / 60);
    return run;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * (v.size() - 1))];
}

void report(benchmark::State& state, const std::vector<Run>& runs) {
    size_t frames = 0;
    double seconds = 0;
    std::vector<double> lat;
    for (auto& r : runs) {
        frames += r.received;
        seconds += r.seconds;
        lat.insert(lat.end(), r.latencyMs.begin(), r.latencyMs.end());
    }
    state.counters["frames_per_s"] = seconds > 0 ? frames / seconds : 0;
    state.counters["latency_median_ms"] = percentile(lat, 0.5);
    state.counters["latency_p99_ms"] = percentile(lat, 0.99);
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}

void quiet() {
    engine::setLogToStderr(false);  // every frame is logged; keep the terminal out of the measurement
    if (!engine::Director::getInstance()->hasView())
        engine::Director::getInstance()->setView(new engine::View(engine::Size(960, 640)));
}

// Flat-out server, main loop paced at 60 Hz: end-to-end capacity as on a device.
void BM_WebSocketFramesPaced60Hz(benchmark::State& state) {
    quiet();
    std::vector<Run> runs;
    for (auto _ : state)
        runs.push_back(receive(static_cast<size_t>(state.range(0)), 0, true));
    report(state, runs);
}
BENCHMARK(BM_WebSocketFramesPaced60Hz)
    ->Arg(50000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Flat-out server, main loop back to back (fixed 1/60 step): the ceiling of the receive path.
void BM_WebSocketFramesBackToBack(benchmark::State& state) {
    quiet();
    std::vector<Run> runs;
    for (auto _ : state)
        runs.push_back(receive(static_cast<size_t>(state.range(0)), 0, false));
    report(state, runs);
}
BENCHMARK(BM_WebSocketFramesBackToBack)
    ->Arg(50000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A frame every 2 ms (no backlog), main loop paced at 60 Hz: the latency a single table message sees.
void BM_WebSocketLatencyPaced60Hz(benchmark::State& state) {
    quiet();
    std::vector<Run> runs;
    for (auto _ : state)
        runs.push_back(receive(static_cast<size_t>(state.range(0)), 2000, true));
    report(state, runs);
}
BENCHMARK(BM_WebSocketLatencyPaced60Hz)
    ->Arg(1000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// rapidjson alone on the same frames.
void BM_RapidjsonParseOnly(benchmark::State& state) {
    std::vector<std::string> frames;
    for (size_t i = 0; i < 1000; ++i)
        frames.push_back(tableFrame(i, nowNs()));
    size_t i = 0;
    for (auto _ : state) {
        rapidjson::Document doc;
        const std::string& f = frames[i++ % frames.size()];
        doc.Parse(f.c_str(), f.size());
        benchmark::DoNotOptimize(doc.IsObject());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RapidjsonParseOnly);

}  // namespace

BENCHMARK_MAIN();
