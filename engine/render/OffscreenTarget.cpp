/*
 * Sizes a canvas, points a software renderer at it and saves the drawn result as a PNG.
 */
#include "engine/render/OffscreenTarget.h"

#include <cmath>

#include "engine/core/Director.h"
#include "engine/render/PngWriter.h"

namespace engine {

namespace {
Size frameSize() {
    Size s = Director::getInstance()->getFrameSize();
    // One side below 1 replaces the whole size, so 0.6 x 400 becomes 1 x 1 and the canvas has at
    // least one pixel.
    if (s.width < 1 || s.height < 1) return Size(1, 1);
    return s;
}
}  // namespace

OffscreenTarget::OffscreenTarget()
    : m_canvas(int(std::lround(frameSize().width)), int(std::lround(frameSize().height))),
      m_renderer(&m_canvas) {}

OffscreenTarget::OffscreenTarget(int width, int height) : m_canvas(width, height), m_renderer(&m_canvas) {}

void OffscreenTarget::render(Scene* scene) {
    if (!scene) scene = Director::getInstance()->getRunningScene();
    m_renderer.render(scene);
}

bool OffscreenTarget::renderToPng(const std::string& path, Scene* scene) {
    render(scene);
    return savePng(m_canvas, path);
}

}  // namespace engine
