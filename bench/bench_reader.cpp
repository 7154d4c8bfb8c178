// Layout reading: KelReader::readFromString on a generated layout of 2,000 elements, against parsing the
// same bytes with tinyxml2 alone. The reader's counter "x_bare_parse" is its time over the bare parse.
#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <chrono>
#include <string>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Director.h"
#include "framework/reader/KelReader.h"

namespace {

const char* const kPositionTypes[] = {"LeftTop",     "LeftCenter",    "LeftBottom", "CenterTop",
                                      "Center",      "CenterBottom",  "RightTop",   "RightCenter",
                                      "RightBottom", "VisibleOrigin", nullptr};

// 2,000 elements: nested nodes with names, tags, every position type and unit, sizes, colours, and
// properties and lists.
std::string makeLayout() {
    std::string s = "<Node name=\"root\" width=\"960\" height=\"640\">\n";
    int elements = 1;
    int i = 0;
    while (elements < 2000) {
        s += "  <Node name=\"group" + std::to_string(i) + "\" tag=\"" + std::to_string(i + 1) +
             "\" width=\"0.5\" height=\"0.25\" sizeType=\"Percent\" positionX=\"0.1\" positionY=\"10\" "
             "positionUnit=\"Percent\" positionType=\"Center\">\n";
        ++elements;
        for (int k = 0; k < 7 && elements < 1998; ++k, ++elements) {
            const char* type = kPositionTypes[(i + k) % 11];
            s += "    <Node name=\"item" + std::to_string(i) + "_" + std::to_string(k) + "\" positionX=\"" +
                 std::to_string(k * 3) + "\" positionY=\"" + std::to_string(k * 5) + "\"";
            if (type) s += std::string(" positionType=\"") + type + "\"";
            if (k % 3 == 0) s += " positionUnit=\"Percent\"";
            s += " anchorPointX=\"0.5\" anchorPointY=\"0.5\" opacity=\"200\" color=\"#FF8040\" zorder=\"" +
                 std::to_string(k) + "\" scaleX=\"1.5\" visible=\"true\"/>\n";
        }
        s += "  </Node>\n";
        if (elements < 2000) {
            s += "  <Property key=\"key" + std::to_string(i) + "\" value=\"value" + std::to_string(i) +
                 "\"/>\n";
            ++elements;
        }
        ++i;
    }
    s += "</Node>\n";
    return s;
}

const std::string& layout() {
    static const std::string text = makeLayout();
    return text;
}

void parseOnce(const std::string& text) {
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    doc.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(doc.FirstChildElement());
}

double bareParseSeconds() {
    const std::string& text = layout();
    for (int i = 0; i < 20; ++i)
        parseOnce(text);
    const int runs = 200;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        parseOnce(text);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

void BM_Tinyxml2Parse(benchmark::State& state) {
    const std::string& text = layout();
    for (auto _ : state)
        parseOnce(text);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Tinyxml2Parse)->Unit(benchmark::kMicrosecond);

void BM_KelReaderRead(benchmark::State& state) {
    auto* director = engine::Director::getInstance();
    if (!director->hasView()) director->setView(new engine::View(engine::Size(960, 640)));
    const std::string& text = layout();
    const double bare = bareParseSeconds();
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        engine::RefPtr<kel::KelReader> reader = kel::KelReader::create();
        engine::RefPtr<engine::Ref> root = reader->readFromString(nullptr, text);
        benchmark::DoNotOptimize(root.get());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        root = nullptr;
        reader = nullptr;
        engine::AutoreleasePool::getInstance()->clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["bare_parse_us"] = bare * 1e6;
    state.counters["x_bare_parse"] = total / double(state.iterations()) / bare;
}
BENCHMARK(BM_KelReaderRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
