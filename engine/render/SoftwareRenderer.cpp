#include "engine/render/SoftwareRenderer.h"

#include <algorithm>
#include <vector>

#include "engine/render/RasterPool.h"

namespace engine {

bool SoftwareRenderer::targetSize(int& width, int& height) const {
    if (!m_canvas) return false;
    width = m_canvas->width();
    height = m_canvas->height();
    return true;
}

void SoftwareRenderer::drawFrame(const CommandList& commands) {
    // Raster: bands of rows on the pool's threads. Profiling showed nine tenths of a frame in the span
    // loops, which do not share a pixel between bands, so the bands scale with the cores. Twice as many
    // bands as threads (of at least 16 rows) keep the threads busy when the picture is uneven.
    RasterPool& pool = RasterPool::shared();
    const int height = m_canvas->height();
    int bands = m_bandCount > 0 ? m_bandCount : pool.threadCount() * 2;
    bands = std::clamp(std::min(bands, (height + 15) / 16), 1, std::max(1, height));
    std::vector<uint64_t> filled(size_t(bands), 0);
    const Color4B clear = getClearColor();
    pool.run(bands, [&](int i) {
        Canvas band(*m_canvas, int(int64_t(height) * i / bands), int(int64_t(height) * (i + 1) / bands));
        band.clear(clear);
        commands.replay(band);
        filled[size_t(i)] = band.filledPixels();
    });
    uint64_t total = 0;
    for (uint64_t n : filled)
        total += n;
    m_canvas->setFilledPixels(total);
}

}  // namespace engine
