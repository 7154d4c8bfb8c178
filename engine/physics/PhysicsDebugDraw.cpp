// The debug view of a physics world: Chipmunk describes its shapes, joints and contact points, and they
// become drawing primitives of a DrawNode in scene space, which the renderer draws over the scene.
#include <chipmunk/chipmunk.h>

#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/DrawNode.h"

namespace engine {

namespace {

constexpr cpSpaceDebugColor kDynamic = {0.95f, 0.35f, 0.30f, 1};
constexpr cpSpaceDebugColor kSleeping = {0.60f, 0.60f, 0.60f, 1};
constexpr cpSpaceDebugColor kStatic = {0.35f, 0.75f, 0.95f, 1};
constexpr cpSpaceDebugColor kJoint = {0.40f, 1.00f, 0.40f, 1};
constexpr cpSpaceDebugColor kContact = {1.00f, 0.90f, 0.20f, 1};
// With 24 segments, each step around the circle is 15 degrees.
constexpr unsigned kCircleSegments = 24;

Vec2 v(cpVect p) {
    return Vec2(float(p.x), float(p.y));
}

Color4F c(cpSpaceDebugColor color, float alpha = 1) {
    return Color4F(color.r, color.g, color.b, color.a * alpha);
}

DrawNode* target(cpDataPointer data) {
    return static_cast<DrawNode*>(data);
}

void drawCircle(cpVect pos, cpFloat angle, cpFloat radius, cpSpaceDebugColor, cpSpaceDebugColor fill,
                cpDataPointer data) {
    // The line to the centre shows how far the body has turned.
    target(data)->drawCircle(v(pos), float(radius), float(angle), kCircleSegments, true, c(fill));
}

void drawSegment(cpVect a, cpVect b, cpSpaceDebugColor color, cpDataPointer data) {
    target(data)->drawLine(v(a), v(b), c(color));
}

void drawFatSegment(cpVect a, cpVect b, cpFloat radius, cpSpaceDebugColor, cpSpaceDebugColor fill,
                    cpDataPointer data) {
    // The thick part is translucent so that the centre line stays visible over it; a radius of 1
    // or less gets the line alone.
    if (radius > 1) target(data)->drawSegment(v(a), v(b), float(radius), c(fill, 0.35f));
    target(data)->drawLine(v(a), v(b), c(fill));
}

// Draws the outline in the fill colour, since that is the one colorForShape() varies. The index
// wraps: with 4 vertices, i = 3 joins vertex 3 to vertex 0.
void drawPolygon(int count, const cpVect* verts, cpFloat, cpSpaceDebugColor, cpSpaceDebugColor fill,
                 cpDataPointer data) {
    for (int i = 0; i < count; ++i)
        target(data)->drawLine(v(verts[i]), v(verts[(i + 1) % count]), c(fill));
}

void drawDot(cpFloat size, cpVect pos, cpSpaceDebugColor color, cpDataPointer data) {
    target(data)->drawDot(v(pos), float(size) / 2, c(color));
}

// Kinematic bodies share the static colour. The type is tested first, so the sleeping colour is
// left to dynamic bodies.
cpSpaceDebugColor colorForShape(cpShape* shape, cpDataPointer) {
    cpBody* body = cpShapeGetBody(shape);
    if (cpBodyGetType(body) != CP_BODY_TYPE_DYNAMIC) return kStatic;
    return cpBodyIsSleeping(body) ? kSleeping : kDynamic;
}

}  // namespace

// Returns null while the mask is NONE; otherwise rebuilds the view from the space as it is now.
// The node is made on first use, then cleared and reused, and m_debugNode keeps its reference to
// what is returned.
DrawNode* PhysicsWorld::updateDebugDraw() {
    if (m_debugDrawMask == NONE) return nullptr;
    if (!m_debugNode) m_debugNode = DrawNode::create(1.5f);
    m_debugNode->clear();
    unsigned flags = 0;
    // The mask bits are translated to Chipmunk's own flags: SHAPE with CONTACT draws shapes and
    // collision points but no constraints.
    if (m_debugDrawMask & SHAPE) flags |= CP_SPACE_DEBUG_DRAW_SHAPES;
    if (m_debugDrawMask & JOINT) flags |= CP_SPACE_DEBUG_DRAW_CONSTRAINTS;
    if (m_debugDrawMask & CONTACT) flags |= CP_SPACE_DEBUG_DRAW_COLLISION_POINTS;
    cpSpaceDebugDrawOptions options = {};
    options.drawCircle = drawCircle;
    options.drawSegment = drawSegment;
    options.drawFatSegment = drawFatSegment;
    options.drawPolygon = drawPolygon;
    options.drawDot = drawDot;
    options.flags = cpSpaceDebugDrawFlags(flags);
    options.shapeOutlineColor = kDynamic;
    options.colorForShape = colorForShape;
    options.constraintColor = kJoint;
    options.collisionPointColor = kContact;
    // Chipmunk hands this pointer back to the draw callbacks, where target() casts it to DrawNode.
    options.data = m_debugNode.get();
    cpSpaceDebugDraw(m_space, &options);
    return m_debugNode.get();
}

}  // namespace engine
