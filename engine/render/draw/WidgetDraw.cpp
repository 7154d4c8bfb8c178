// Drawing hooks of widgets that draw something of their own (most widgets are made of display parts,
// ordinary nodes, which draw themselves). A widget type adds its hook here.
#include "engine/render/DrawRecorder.h"
#include "engine/render/draw/DrawGeometry.h"
#include "engine/ui/WebView.h"

namespace engine {

namespace ui {

void WebView::recordDraw(DrawRecorder& r, const DrawState& state) {
    // No browser engine on the desktop: the page area shows as a plain white panel.
    Size cs = getContentSize();
    std::vector<Vec2> quad = draw::rectPoly(Rect(0, 0, cs.width, cs.height));
    r.fillNodePolygon(quad.data(), 4, state.m, Color4F(1, 1, 1, state.color.a));
}

}  // namespace ui

}  // namespace engine
