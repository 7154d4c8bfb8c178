// Layout reading: KelReader::readFromString on generated layouts of 2,000 elements, against parsing the
// same bytes with tinyxml2 alone, each read timed next to a bare parse. The reader's counter
// "x_bare_parse" is its time over the bare parse.
// Two layouts: plain nodes with every common attribute, and mixed display objects and widgets (sprites
// from a sheet, labels, buttons, list views with items) whose textures and sheet are cached beforehand.
#include <unistd.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "framework/reader/KelReader.h"

namespace {

// The null entry is a case of its own: the element is then written without a positionType
// attribute. With it the table has 11 entries, which the modulo in makeLayout() relies on.
const char* const kPositionTypes[] = {"LeftTop",     "LeftCenter",    "LeftBottom", "CenterTop",
                                      "Center",      "CenterBottom",  "RightTop",   "RightCenter",
                                      "RightBottom", "VisibleOrigin", nullptr};

// 2,000 elements: nested nodes with names, tags, every position type and unit, sizes, colours, and
// properties and lists.
std::string makeLayout() {
    std::string s = "<Node name=\"root\" width=\"960\" height=\"640\">\n";
    // Starts at 1 for the root. A full round adds 9 elements (a group, seven items, a property),
    // so 222 rounds reach 1 + 222 * 9 = 1999, and a last empty group makes exactly 2000.
    int elements = 1;
    int i = 0;
    while (elements < 2000) {
        s += "  <Node name=\"group" + std::to_string(i) + "\" tag=\"" + std::to_string(i + 1) +
             "\" width=\"0.5\" height=\"0.25\" sizeType=\"Percent\" positionX=\"0.1\" positionY=\"10\" "
             "positionUnit=\"Percent\" positionType=\"Center\">\n";
        ++elements;
        // Both counters advance together. The limit of 1998 leaves room for the property that
        // follows the group.
        for (int k = 0; k < 7 && elements < 1998; ++k, ++elements) {
            // Adding the group number shifts the sequence, so the seven items of successive groups
            // start at different position types.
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
    // Built on the first call and kept for the whole process, so the benchmarks that use it work
    // on the same bytes. Callers fetch it before their timed loop, which keeps the building out of
    // the measurement.
    static const std::string text = makeLayout();
    return text;
}

void parseOnce(const std::string& text) {
    // The document is local, so each run pays for creating and destroying the tree as well as for
    // parsing it.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    doc.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(doc.FirstChildElement());
}

void ensureView() {
    auto* director = engine::Director::getInstance();
    // Benchmarks in one process share the director, so a view that is already set stays in place.
    if (!director->hasView()) director->setView(new engine::View(engine::Size(960, 640)));
}

// Reads `text` once per iteration, each read next to a bare parse of the same bytes, so that both figures
// see the same state of the machine (measured apart, in two loops, the ratio drifted by a fifth from run
// to run). The tree is released outside the timing.
void readLayout(benchmark::State& state, const std::string& text) {
    for (int i = 0; i < 5; ++i)
        parseOnce(text);
    double bare = 0, total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        parseOnce(text);
        auto parsed = std::chrono::steady_clock::now();
        engine::RefPtr<kel::KelReader> reader = kel::KelReader::create();
        engine::RefPtr<engine::Ref> root = reader->readFromString(nullptr, text);
        benchmark::DoNotOptimize(root.get());
        auto read = std::chrono::steady_clock::now();
        bare += std::chrono::duration<double>(parsed - start).count();
        total += std::chrono::duration<double>(read - parsed).count();
        state.PauseTiming();
        root = nullptr;
        reader = nullptr;
        engine::AutoreleasePool::getInstance()->clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["bare_parse_us"] = bare / double(state.iterations()) * 1e6;
    state.counters["read_us"] = total / double(state.iterations()) * 1e6;
    state.counters["x_bare_parse"] = total / bare;
}

void BM_Tinyxml2Parse(benchmark::State& state) {
    const std::string& text = layout();
    for (auto _ : state)
        parseOnce(text);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Tinyxml2Parse)->Unit(benchmark::kMicrosecond);

void BM_KelReaderRead(benchmark::State& state) {
    ensureView();
    readLayout(state, layout());
}
BENCHMARK(BM_KelReaderRead)->Unit(benchmark::kMicrosecond);

// ---- mixed display objects and widgets ----

const int kFrames = 16;  // 32 x 32 cells of a 128 x 128 sheet

// A resource directory of this process: the sheet, an image, a digit strip.
std::string resourceDir() {
    // The lambda runs once per process, so the files are written a single time. The process id in
    // the directory name keeps benchmarks running side by side from overwriting each other's
    // files.
    static const std::string dir = [] {
        std::string d =
            (std::filesystem::temp_directory_path() / ("bench_reader_res-" + std::to_string(getpid())))
                .string() +
            "/";
        std::filesystem::create_directories(d);
        auto png = [&](const char* name, int w, int h) {
            // Four bytes per pixel, all 200: a uniform, partly transparent grey. The last argument
            // of stbi_write_png is the row length in bytes, hence w * 4.
            std::vector<unsigned char> px(size_t(w) * size_t(h) * 4, 200);
            stbi_write_png((d + name).c_str(), w, h, 4, px.data(), w * 4);
        };
        png("sheet.png", 128, 128);
        png("panel.png", 64, 64);
        // Ten cells of 20 x 30, one per digit, matching the charWidth, charHeight and firstChar of
        // the character-map label in makeMixedLayout().
        png("digits.png", 200, 30);
        std::string plist =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>frames</key>\n"
            "<dict>\n";
        // Frames fill the sheet row by row, four to a row. Frame 6 is in column 6 % 4 = 2 and row
        // 6 / 4 = 1, so its rectangle starts at 64,32.
        for (int i = 0; i < kFrames; ++i) {
            char frame[512];
            std::snprintf(frame, sizeof frame,
                          "<key>f%d.png</key><dict><key>frame</key><string>{{%d,%d},{32,32}}</string>"
                          "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                          "<key>sourceColorRect</key><string>{{0,0},{32,32}}</string>"
                          "<key>sourceSize</key><string>{32,32}</string></dict>\n",
                          i, (i % 4) * 32, (i / 4) * 32);
            plist += frame;
        }
        plist +=
            "</dict>\n<key>metadata</key><dict><key>format</key><integer>2</integer><key>size</key>"
            "<string>{128,128}</string><key>textureFileName</key><string>sheet.png</string></dict>\n"
            "</dict>\n</plist>\n";
        if (FILE* f = std::fopen((d + "ui.plist").c_str(), "wb")) {
            std::fwrite(plist.data(), 1, plist.size(), f);
            std::fclose(f);
        }
        return d;
    }();
    return dir;
}

std::string frameRef(int i) {
    // Indexes past the last frame wrap round, so callers may pass any non-negative number: 18
    // gives ui.plist/f2.png.
    return "ui.plist/f" + std::to_string(i % kFrames) + ".png";
}

// 2,000 elements in panels of 20: sheet sprites, an image sprite, a nine-patch, system-font labels, a
// character-map label, buttons with titles, an image view, a loading bar and a list view of four items.
std::string makeMixedLayout() {
    std::string s = "<Node name=\"root\" width=\"960\" height=\"640\">\n";
    int elements = 1;
    // The limit is tested only between panels, so the last panel is always complete. Each one adds
    // 21 elements, itself and the 20 inside it, so 96 panels bring the count to 1 + 96 * 21 =
    // 2017.
    for (int i = 0; elements < 2000; ++i) {
        const std::string n = std::to_string(i);
        s += "  <Layout name=\"panel" + n + "\" type=\"Absolute\" width=\"0.5\" height=\"0.2\" " +
             "sizeType=\"Percent\" positionX=\"" + std::to_string(i % 40) + "\" positionY=\"10\">\n";
        ++elements;
        // Neighbouring icons, and the same icon in the next panel, take different frames, so
        // lookups are spread over the whole sheet.
        for (int k = 0; k < 4; ++k)
            s += "    <Sprite name=\"icon" + n + "_" + std::to_string(k) + "\" src=\"" + frameRef(i + k) +
                 "\" positionX=\"" + std::to_string(k * 40) + "\" positionY=\"20\" scaleX=\"0.8\"/>\n";
        s += "    <Sprite src=\"panel.png\" positionType=\"Center\" opacity=\"180\"/>\n";
        s += "    <Scale9Sprite src=\"" + frameRef(i) +
             "\" preferredWidth=\"120\" preferredHeight=\"40\" positionX=\"60\"/>\n";
        s += "    <Label name=\"title" + n + "\" text=\"Table " + n +
             "\" fontSize=\"24\" color=\"#FFD040\" positionX=\"10\" positionY=\"80\"/>\n";
        s += "    <Label text=\"Blinds 50/100\" fontName=\"arial\" fontSize=\"18\" positionX=\"10\" "
             "positionY=\"60\"/>\n";
        // The text differs from panel to panel and uses digits alone, the characters the strip has
        // cells for.
        s += "    <Label texture=\"digits.png\" charWidth=\"20\" charHeight=\"30\" firstChar=\"0\" text=\"" +
             std::to_string(1000 + i) + "\"/>\n";
        s += "    <Button name=\"join" + n + "\" textureNormal=\"" + frameRef(i + 1) +
             "\" texturePressed=\"" + frameRef(i + 2) +
             "\" text=\"Join\" fontSize=\"20\" textColor=\"#FFFFFF\" positionX=\"200\"/>\n";
        s += "    <Button textureNormal=\"panel.png\" text=\"Watch\" fontSize=\"20\" positionX=\"260\"/>\n";
        s += "    <ImageView texture=\"" + frameRef(i + 3) + "\" positionX=\"300\"/>\n";
        s += "    <LoadingBar texture=\"panel.png\" percent=\"40\" direction=\"LEFT\"/>\n";
        s += "    <ListView name=\"list" + n +
             "\" direction=\"Vertical\" width=\"200\" height=\"100\" innerHeight=\"160\">\n";
        // The list's items are buttons of their own and count as four elements.
        for (int k = 0; k < 4; ++k)
            s += "      <Button textureNormal=\"" + frameRef(i + k) + "\" text=\"Seat " + std::to_string(k) +
                 "\" fontSize=\"16\"/>\n";
        s += "    </ListView>\n";
        s += "    <Sprite src=\"" + frameRef(i + 5) + "\" flipX=\"true\"/>\n";
        s += "    <Sprite src=\"" + frameRef(i + 6) + "\" zorder=\"2\"/>\n";
        s += "  </Layout>\n";
        elements += 4 + 2 + 3 + 2 + 2 + 1 + 4 + 2;  // 20 per panel
    }
    s += "</Node>\n";
    return s;
}

const std::string& mixedLayout() {
    static const std::string text = makeMixedLayout();
    return text;
}

// Textures, the sheet and the fonts are loaded before timing, as on a screen built after the loading screen.
void warmCaches() {
    ensureView();
    engine::setLogToStderr(false);
    // This has to come before the loads below, which name their files without a directory. The
    // first call to resourceDir() also writes those files.
    engine::FileUtils::getInstance()->setSearchPaths({resourceDir()});
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("ui.plist");
    for (const char* image : {"sheet.png", "panel.png", "digits.png"})
        engine::TextureCache::getInstance()->addImage(image);
    // One untimed read of the very layout to be measured fills whatever the explicit loads above
    // don't reach, such as the label fonts. Its tree is then released and the pool cleared, so the
    // first timed read starts without leftovers.
    engine::RefPtr<kel::KelReader> reader = kel::KelReader::create();
    engine::RefPtr<engine::Ref> root = reader->readFromString(nullptr, mixedLayout());
    root = nullptr;
    reader = nullptr;
    engine::AutoreleasePool::getInstance()->clear();
}

void BM_Tinyxml2ParseMixed(benchmark::State& state) {
    const std::string& text = mixedLayout();
    for (auto _ : state)
        parseOnce(text);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Tinyxml2ParseMixed)->Unit(benchmark::kMicrosecond);

void BM_KelReaderReadMixed(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count, so
    // the warm-up can repeat. It stays outside the timed loop, and the files and the layout text
    // are not built again.
    warmCaches();
    readLayout(state, mixedLayout());
}
BENCHMARK(BM_KelReaderReadMixed)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
