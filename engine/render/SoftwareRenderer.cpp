#include "engine/render/SoftwareRenderer.h"

#include <algorithm>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/render/RasterPool.h"
#include "engine/scene/Scene.h"

namespace engine {

AffineTransform SoftwareRenderer::designToPixels() const {
    AffineTransform t;
    float cw = m_canvas ? float(m_canvas->width()) : 0, ch = m_canvas ? float(m_canvas->height()) : 0;
    View* view = Director::getInstance()->getView();
    if (!view || view->getFrameSize().width <= 0 || view->getFrameSize().height <= 0) {
        t.d = -1;
        t.ty = ch;
        return t;
    }
    // The canvas may differ from the frame (a window of another size): scale the frame onto it.
    float fx = cw / view->getFrameSize().width, fy = ch / view->getFrameSize().height;
    Rect vp = view->getViewportRect();
    t.a = view->getScaleX() * fx;
    t.d = -view->getScaleY() * fy;
    t.tx = vp.origin.x * fx;
    t.ty = ch - vp.origin.y * fy;
    return t;
}

void SoftwareRenderer::render(Scene* scene) {
    if (!m_canvas) return;
    ++m_frames;
    // Record: one visit of the scene graph. The glyph cache is trimmed before, never while commands
    // point into it.
    m_glyphs.trim();
    m_commands.clear();
    DrawRecorder recorder(m_commands, m_glyphs, m_canvas->width(), m_canvas->height());
    if (scene) scene->recordFrame(recorder, designToPixels());
    m_polygons = recorder.polygonCount();
    m_nodes = recorder.nodeCount();

    // Raster: bands of rows on the pool's threads. Profiling showed nine tenths of a frame in the span
    // loops, which do not share a pixel between bands, so the bands scale with the cores. Twice as many
    // bands as threads (of at least 16 rows) keep the threads busy when the picture is uneven.
    RasterPool& pool = RasterPool::shared();
    const int height = m_canvas->height();
    int bands = m_bandCount > 0 ? m_bandCount : pool.threadCount() * 2;
    bands = std::clamp(std::min(bands, (height + 15) / 16), 1, std::max(1, height));
    std::vector<uint64_t> filled(size_t(bands), 0);
    pool.run(bands, [&](int i) {
        Canvas band(*m_canvas, int(int64_t(height) * i / bands), int(int64_t(height) * (i + 1) / bands));
        band.clear(m_clearColor);
        m_commands.replay(band);
        filled[size_t(i)] = band.filledPixels();
    });
    uint64_t total = 0;
    for (uint64_t n : filled)
        total += n;
    m_canvas->setFilledPixels(total);
}

}  // namespace engine
