#include "engine/render/FrameRenderer.h"

#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/scene/Scene.h"

namespace engine {

AffineTransform FrameRenderer::designToPixels() const {
    AffineTransform t;
    int w = 0, h = 0;
    if (!targetSize(w, h)) w = h = 0;
    const float cw = float(w), ch = float(h);
    View* view = Director::getInstance()->getView();
    if (!view || view->getFrameSize().width <= 0 || view->getFrameSize().height <= 0) {
        t.d = -1;
        t.ty = ch;
        return t;
    }
    // The target may differ from the frame (a window of another size): scale the frame onto it.
    float fx = cw / view->getFrameSize().width, fy = ch / view->getFrameSize().height;
    Rect vp = view->getViewportRect();
    t.a = view->getScaleX() * fx;
    t.d = -view->getScaleY() * fy;
    t.tx = vp.origin.x * fx;
    t.ty = ch - vp.origin.y * fy;
    return t;
}

void FrameRenderer::render(Scene* scene) {
    int width = 0, height = 0;
    if (!targetSize(width, height)) return;
    ++m_frames;
    // Record: one visit of the scene graph. The glyph cache is trimmed before, never while commands
    // point into it.
    m_glyphs.trim();
    m_commands.clear();
    DrawRecorder recorder(m_commands, m_glyphs, width, height);
    if (scene) scene->recordFrame(recorder, designToPixels());
    m_polygons = recorder.polygonCount();
    m_nodes = recorder.nodeCount();
    drawFrame(m_commands);
}

}  // namespace engine
