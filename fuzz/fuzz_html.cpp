// Bytes -> a web page through the page renderer with its limits: the HTML is cut, parsed, laid out at two
// widths (the second after its pictures "arrived" with sizes taken from the input) and recorded; then once
// more with a time budget that runs out part way (the page thread's abandoned layout: the parse stops
// reading text, or the layout unwinds out of litehtml, and the page shows its message).
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/core/Director.h"
#include "engine/web/PageRenderer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    engine::Director::getInstance()->setView(new engine::View(engine::Size(960, 640)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string html(reinterpret_cast<const char*>(data), size);
    auto renderer = engine::web::PageRenderer::create();
    renderer->setPage(html, "http://127.0.0.1:8090/pages/index.html");
    engine::web::PageModel first = renderer->layout(400, 300);
    // Picture sizes from the input's first bytes, as a hostile server would choose them.
    for (size_t i = 0; i < first.images.size(); ++i) {
        float w = float(size > 0 ? data[i % size] : 1) * 16 + 1;
        float h = float(size > 1 ? data[(i + 1) % size] : 1) * 16 + 1;
        renderer->setImageSize(first.images[i], engine::Size(w, h));
    }
    engine::web::PageModel second = renderer->layout(1024, 768);
    size_t glyphs = 0;
    for (const engine::web::PageItem& item : second.items)
        glyphs += item.glyphs.size();
    (void)second.linkAt(10, 10);
    (void)glyphs;

    auto cut = engine::web::PageRenderer::create();
    int asks = size > 0 ? data[size - 1] % 24 : 0;  // the renderer asks every 64th measure or word
    cut->setBudget([&asks] { return asks-- <= 0; });
    cut->setLogSink([](const std::string&) {});
    cut->setPage(html, "http://127.0.0.1:8090/pages/index.html");
    engine::web::PageModel abandoned = cut->layout(400, 300);
    (void)abandoned.linkAt(10, 10);
    return 0;
}
