// Drawing hooks of scenes: the frame of a running scene and a physics scene's debug view.
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/DrawRecorder.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Scene.h"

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

}  // namespace engine
