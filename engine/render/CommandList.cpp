/*
 * Records a frame as plain data and plays it back into a canvas. Fill vertices go into one shared
 * array and each command refers to them by index, so growth of the array cannot leave a command
 * dangling. Replay walks the commands in recorded order, because clip levels and scissors act on
 * the fills after them. It only reads the list, so several threads may replay it into different
 * bands at once, provided nobody records or clears meanwhile.
 */
#include "engine/render/CommandList.h"

#include <algorithm>
#include <cmath>

namespace engine {

void CommandList::clear() {
    m_commands.clear();
    m_vertices.clear();
}

void CommandList::fill(const RasterVertex* v, int n, const ImageView* texture, const PixelRect* clamp,
                       bool additive) {
    if (n < 3) return;
    float miny = v[0].y, maxy = v[0].y;
    for (int i = 1; i < n; ++i) {
        miny = std::min(miny, v[i].y);
        maxy = std::max(maxy, v[i].y);
    }
    // A polygon with no height (or not a number) fills nothing: the rasteriser would skip it too.
    if (!(maxy > miny)) return;
    DrawCommand c;
    c.kind = DrawCommand::Kind::Fill;
    c.additive = additive;
    // Both pointers are needed for a textured fill; with just one of them the polygon is recorded
    // as a plain colour fill.
    c.textured = texture && clamp;
    if (c.textured) {
        c.texture = *texture;
        c.rect = *clamp;
    }
    c.first = uint32_t(m_vertices.size());
    c.count = uint32_t(n);
    // The rows the span loop would visit (pixel centres inside [miny, maxy)), kept within int range.
    constexpr float kLimit = 1 << 30;
    // A row counts when its centre, row + 0.5, lies in the span. For miny 2.3 and maxy 5.5 this
    // gives ceil(1.8) = 2 and ceil(5.0) = 5, so rows 2, 3 and 4; row 5 has its centre exactly on
    // maxy and is left out.
    c.rowBegin = int(std::ceil(std::clamp(miny, -kLimit, kLimit) - 0.5f));
    c.rowEnd = int(std::ceil(std::clamp(maxy, -kLimit, kLimit) - 0.5f));
    m_vertices.insert(m_vertices.end(), v, v + n);
    m_commands.push_back(c);
}

void CommandList::beginClip(bool inverted, int threshold) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::BeginClip;
    c.inverted = inverted;
    c.threshold = threshold;
    m_commands.push_back(c);
}

void CommandList::endClipShape() {
    DrawCommand c;
    c.kind = DrawCommand::Kind::EndClipShape;
    m_commands.push_back(c);
}

void CommandList::popClip() {
    DrawCommand c;
    c.kind = DrawCommand::Kind::PopClip;
    m_commands.push_back(c);
}

void CommandList::setScissor(const PixelRect& rect) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::SetScissor;
    c.rect = rect;
    m_commands.push_back(c);
}

void CommandList::replay(Canvas& canvas) const {
    const int top = canvas.bounds().y0, bottom = canvas.bounds().y1;
    // Only fills are culled. Clip and scissor commands go to every band, since each band canvas
    // tracks its own clip level and scissor and would otherwise fall out of step with the
    // recording.
    for (const DrawCommand& c : m_commands) {
        switch (c.kind) {
            case DrawCommand::Kind::Fill:
                // Band culling: a fill only ever touches its own rows.
                if (c.rowEnd <= top || c.rowBegin >= bottom) break;
                canvas.fillPolygon(&m_vertices[c.first], int(c.count), c.textured ? &c.texture : nullptr,
                                   c.textured ? &c.rect : nullptr, c.additive);
                break;
            case DrawCommand::Kind::BeginClip:
                canvas.setStencilAlphaThreshold(c.threshold);
                canvas.beginClip(c.inverted);
                break;
            case DrawCommand::Kind::EndClipShape:
                canvas.endClipShape();
                break;
            case DrawCommand::Kind::PopClip:
                canvas.popClip();
                break;
            case DrawCommand::Kind::SetScissor:
                canvas.setScissor(c.rect);
                break;
        }
    }
}

}  // namespace engine
