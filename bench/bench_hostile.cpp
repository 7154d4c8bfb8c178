// Hostile content, each input's main-thread time and memory: pages cut to the renderer's limits and laid
// out (on the page thread in the game: the BM_*Page* figures are that thread's time), the frames of a web
// view while a 1 MB page lays out, GIF files at and over the pixel budget, the
// picture decoder (on its own thread in the game), and a physics scene whose body runs away. The target
// is 100 ms of one frame and 256 MB for any of them; "peak_MB" is the process's peak resident size after
// the benchmark (it only grows, so a benchmark that exceeded 256 MB shows it).
#include <sys/resource.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/GifDecoder.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/scene/GifSprite.h"
#include "engine/scene/Scene.h"
#include "engine/ui/WebView.h"
#include "engine/web/PageRenderer.h"
#include "engine/web/PictureDecoder.h"
#include "framework/reader/KelReader.h"

namespace {

void setUp() {
    static bool done = [] {
        engine::setLogToStderr(false);
        engine::setLogHook([](const std::string&) {});
        engine::Director::getInstance()->setView(new engine::View(engine::Size(960, 640)));
        return true;
    }();
    (void)done;
}

void peak(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// A page of about 1 MB: paragraphs, tables and lists of mixed Chinese and Latin text, and 64 pictures.
std::string megabytePage() {
    std::string page = "<html><body><style>p{margin:4px} td{border:1px solid #ccc}</style>";
    int i = 0;
    while (page.size() < (1 << 20) - 4096) {
        page += "<p>第" + std::to_string(i) + "段 这是一段中文文字，用来测试排版。Some words in Latin letters too.</p>";
        if (i % 40 == 0) page += "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>";
        if (i % 50 == 0) page += "<ul><li>one</li><li>two</li></ul>";
        if (i % 100 == 0 && i / 100 < 64) page += "<img src='p" + std::to_string(i / 100) + ".png'>";
        ++i;
    }
    return page + "</body></html>";
}

void layoutPage(benchmark::State& state, const std::string& html) {
    setUp();
    for (auto _ : state) {
        auto renderer = engine::web::PageRenderer::create();
        renderer->setPage(html, "http://127.0.0.1/page.html");
        engine::web::PageModel model = renderer->layout(960, 640);
        benchmark::DoNotOptimize(model.items.size());
    }
    peak(state);
}

void BM_NestedTables128(benchmark::State& state) {
    layoutPage(state, repeat("<table><tr><td>", 128) + "cell");
}
BENCHMARK(BM_NestedTables128)->Unit(benchmark::kMillisecond);

void BM_StrayClosingTags19000(benchmark::State& state) {
    layoutPage(state, repeat("<div></b>", 19000) + "end");
}
BENCHMARK(BM_StrayClosingTags19000)->Unit(benchmark::kMillisecond);

void BM_MegabytePage(benchmark::State& state) {
    layoutPage(state, megabytePage());
}
BENCHMARK(BM_MegabytePage)->Unit(benchmark::kMillisecond);

// What a layout of the page once pictures arrived costs the page thread: one layout with their sizes.
void BM_MegabytePagePicturesArrive(benchmark::State& state) {
    setUp();
    auto renderer = engine::web::PageRenderer::create();
    renderer->setPage(megabytePage(), "http://127.0.0.1/page.html");
    engine::web::PageModel first = renderer->layout(960, 640);
    int n = 0;
    for (auto _ : state) {
        for (const std::string& url : first.images)
            renderer->setImageSize(url, engine::Size(float(100 + n % 7), 80));
        ++n;
        engine::web::PageModel model = renderer->layout(960, 640);
        benchmark::DoNotOptimize(model.items.size());
    }
    peak(state);
}
BENCHMARK(BM_MegabytePagePicturesArrive)->Unit(benchmark::kMillisecond);

class BenchWebView : public engine::ui::WebView {
  public:
    using WebView::showPage;
};

// A web view given the 1 MB page, frames at 60 a second until its layout is in, then made narrower (a
// relayout, the old page shown meanwhile and dropped when the new one is in). The main thread's time in
// each frame: "frame_max_ms" is the longest frame of all (the one that hands the page over and those that
// take the layouts in included), "first_layout_ms" the time from the page's arrival to its layout shown,
// "relayout_ms" that of the narrower layout; "draw_ms" is the software drawing of a frame of the laid-out
// page scrolled halfway (headless frames draw nothing).
void BM_MegabytePageInAView(benchmark::State& state) {
    setUp();
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    auto* director = engine::Director::getInstance();
    director->runWithScene(engine::Scene::create());
    director->mainLoop(0);
    const std::string html = megabytePage();
    double frameMax = 0, firstLayout = 0, relayout = 0, frames = 0, draw = 0;
    engine::OffscreenTarget target(960, 640);
    // Runs frames until the view's layout is in; returns the time that took.
    auto framesUntilLaidOut = [&](BenchWebView* view, Clock::time_point since) {
        while (view->isLayingOut()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            auto t0 = Clock::now();
            director->mainLoop(1.0f / 60);
            frameMax = std::max(frameMax, ms(Clock::now() - t0));
            ++frames;
        }
        return ms(Clock::now() - since);
    };
    for (auto _ : state) {
        engine::RefPtr<BenchWebView> view = engine::adopt(new BenchWebView());
        view->setContentSize(engine::Size(960, 640));
        director->getRunningScene()->addChild(view.get());
        // Its pictures are file addresses: logged and left out, nothing is fetched.
        auto t0 = Clock::now();
        view->showPage("file:///bench/page.html", html);
        director->mainLoop(1.0f / 60);
        frameMax = std::max(frameMax, ms(Clock::now() - t0));
        firstLayout += framesUntilLaidOut(view.get(), t0);
        view->setScrollY(view->getMaxScrollY() / 2);
        t0 = Clock::now();
        target.render();
        draw += ms(Clock::now() - t0);
        t0 = Clock::now();
        view->setContentSize(engine::Size(800, 640));
        director->mainLoop(1.0f / 60);
        frameMax = std::max(frameMax, ms(Clock::now() - t0));
        relayout += framesUntilLaidOut(view.get(), t0);
        view->removeFromParent();
    }
    double n = double(state.iterations());
    state.counters["frame_max_ms"] = frameMax;
    state.counters["first_layout_ms"] = firstLayout / n;
    state.counters["relayout_ms"] = relayout / n;
    state.counters["frames"] = frames / n;
    state.counters["draw_ms"] = draw / n;
    peak(state);
}
BENCHMARK(BM_MegabytePageInAView)->Unit(benchmark::kMillisecond)->Iterations(3);

std::vector<unsigned char> screenGif(int width, int height, int frames) {
    std::vector<unsigned char> g = {'G', 'I', 'F', '8', '9', 'a', (unsigned char)(width & 0xFF),
                                    (unsigned char)(width >> 8), (unsigned char)(height & 0xFF),
                                    (unsigned char)(height >> 8), 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF};
    for (int i = 0; i < frames; ++i) {
        g.insert(g.end(), {0x21, 0xF9, 4, 0x04, 10, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0});
        g.insert(g.end(), {2, 2, (unsigned char)(i % 2 ? 0x4C : 0x44), 0x01, 0});
    }
    g.push_back(0x3B);
    return g;
}

void gifSprite(benchmark::State& state, const std::vector<unsigned char>& bytes) {
    setUp();
    for (auto _ : state) {
        engine::GifSprite* gif = engine::GifSprite::createWithData(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(gif);
        engine::Director::getInstance()->mainLoop(0);  // drains the autorelease pool
    }
    peak(state);
}

// The largest GIF the budget takes: 128 frames of 256 x 256 (8 M pixels), as a sprite.
void BM_GifAtTheBudget(benchmark::State& state) {
    gifSprite(state, screenGif(256, 256, 128));
}
BENCHMARK(BM_GifAtTheBudget)->Unit(benchmark::kMillisecond);

void BM_GifOverTheBudget600Frames(benchmark::State& state) {
    gifSprite(state, screenGif(1024, 1024, 600));
}
BENCHMARK(BM_GifOverTheBudget600Frames)->Unit(benchmark::kMicrosecond);

// The picture decoder's work for a 4096 x 4096 PNG kept at 960 pixels wide (off the main thread in game).
void BM_PictureDecode4096(benchmark::State& state) {
    setUp();
    std::vector<unsigned char> pixels(size_t(4096) * 4096 * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = pixels[i + 3] = 255;
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(pixels.data(), 4096 * 4, 4096, 4096, 4, &length);
    pixels = {};
    for (auto _ : state) {
        engine::web::DecodedPicture picture = engine::web::decodePicture(png, size_t(length), 960);
        benchmark::DoNotOptimize(picture.width);
    }
    STBIW_FREE(png);
    peak(state);
}
BENCHMARK(BM_PictureDecode4096)->Unit(benchmark::kMillisecond);

// A frame of a physics scene whose spring blows up (one frame's steps, the freeze included).
void BM_RunawaySpringFrame(benchmark::State& state) {
    setUp();
    const char* layout = R"(<Scene physicsWorld="true">
      <Node name="hook" positionX="480" positionY="600"><PhysicsBody tag="1" dynamic="false"/></Node>
      <Node name="box" positionX="480" positionY="400"><PhysicsBody tag="2"><BoxShape width="60" height="60"/></PhysicsBody></Node>
      <JointSpring tagA="1" tagB="2" stiffness="20000" damping="0"/></Scene>)";
    auto* director = engine::Director::getInstance();
    engine::RefPtr<kel::KelReader> reader = kel::KelReader::create();
    auto* scene = dynamic_cast<engine::Scene*>(reader->readFromString(nullptr, layout));
    director->runWithScene(scene);
    director->mainLoop(0);
    for (auto _ : state)
        director->mainLoop(1.0f / 60);
    peak(state);
}
BENCHMARK(BM_RunawaySpringFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
