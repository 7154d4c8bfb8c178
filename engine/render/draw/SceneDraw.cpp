// Drawing hooks of scenes (the frame of a running scene, a physics scene's debug view) and of the web view.
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/DrawRecorder.h"
#include "engine/render/draw/DrawGeometry.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Scene.h"
#include "engine/ui/WebView.h"

namespace engine {

void Scene::recordFrame(DrawRecorder& r, const AffineTransform& base) {
    r.visit(this, base, DrawTint());
}

void Scene::recordOverlay(DrawRecorder& r, const DrawState& state) {
    if (!m_physicsWorld) return;
    DrawNode* debug = m_physicsWorld->updateDebugDraw();
    if (!debug) return;
    // Drawn in the scene's own space, faded only by the tint.
    DrawState overlay;
    overlay.m = state.m;
    overlay.tint = state.tint;
    overlay.color = Color4F(1, 1, 1, state.tint.opacity);
    debug->recordDraw(r, overlay);
}

namespace ui {

void WebView::recordDraw(DrawRecorder& r, const DrawState& state) {
    // No browser engine on the desktop: the page area shows as a plain white panel.
    Size cs = getContentSize();
    std::vector<Vec2> quad = draw::rectPoly(Rect(0, 0, cs.width, cs.height));
    r.fillNodePolygon(quad.data(), 4, state.m, Color4F(1, 1, 1, state.color.a));
}

}  // namespace ui
}  // namespace engine
