/*
 * Turns geometry given in a body's local space into Chipmunk collision pieces. The create
 * functions only record points, sizes and a cleaned material; pieces exist from build, called when
 * a body takes the shape, until unbuild. Area and moment come from the stored geometry, so they
 * can be read before any body owns the shape. PhysicsBody::addShape builds first, then sets the
 * filter and hands the pieces to its world; on removal the pieces must leave the world before
 * unbuild frees them.
 */
#include "engine/physics/PhysicsShape.h"

#include <chipmunk/chipmunk.h>

#include <cmath>

#include "engine/base/Log.h"
#include "engine/physics/PhysicsBody.h"

namespace engine {

namespace {

cpVect cp(const Vec2& v) {
    return cpv(v.x, v.y);
}

// Corners run counter-clockwise from the lower left, so neighbours in the list share a side, which
// the edge box relies on. Size 4 x 2 at offset (1, 0) gives (-1, -1), (3, -1), (3, 1), (-1, 1).
std::vector<Vec2> boxCorners(const Size& size, const Vec2& offset) {
    float w = size.width / 2, h = size.height / 2;
    return {offset + Vec2(-w, -h), offset + Vec2(w, -h), offset + Vec2(w, h), offset + Vec2(-w, h)};
}

// Chipmunk aborts on a negative (or not finite) friction or restitution; such a value counts as 0.
float material(float value, const char* what) {
    // NaN fails the first comparison and infinity the second, so both end up as 0.
    if (value >= 0 && std::isfinite(value)) return value;
    log("PhysicsShape: %s %g refused, it must be a number not below 0; 0 is used", what, double(value));
    return 0;
}

PhysicsMaterial sane(const PhysicsMaterial& m) {
    return {std::isfinite(m.density) ? m.density : 0, material(m.restitution, "restitution"),
            material(m.friction, "friction")};
}

}  // namespace

PhysicsShape::PhysicsShape(Kind kind, const PhysicsMaterial& material) : m_kind(kind), m_material(sane(material)) {}

PhysicsShape::~PhysicsShape() {
    unbuild();
}

std::vector<Vec2> PhysicsShape::capped(std::vector<Vec2> points, const char* what) {
    if (points.size() > kMaxPoints) {
        log("PhysicsShape: %s with %zu points keeps the first %zu", what, points.size(), kMaxPoints);
        // Cuts the tail and keeps the order; a shortened edge polygon then closes from its last
        // kept point to the first.
        points.resize(kMaxPoints);
    }
    return points;
}

PhysicsShape* PhysicsShape::createCircle(float radius, const PhysicsMaterial& material, const Vec2& offset) {
    auto* s = new PhysicsShape(Kind::Circle, material);
    s->m_radius = radius < 0 ? 0 : radius;
    s->m_offset = offset;
    return autoreleased(s);
}

PhysicsShape* PhysicsShape::createBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
    auto* s = new PhysicsShape(Kind::Box, material);
    s->m_size = size;
    s->m_offset = offset;
    // The offset is already in the points, so build and getMoment must not add it again.
    s->m_points = boxCorners(size, offset);
    return autoreleased(s);
}

PhysicsShape* PhysicsShape::createPolygon(std::vector<Vec2> points, const PhysicsMaterial& material,
                                          const Vec2& offset) {
    if (points.size() < 3) {
        log("PhysicsShape: a polygon needs at least 3 points, %zu given", points.size());
        return nullptr;
    }
    auto* s = new PhysicsShape(Kind::Polygon, material);
    s->m_offset = offset;
    s->m_points = capped(std::move(points), "polygon");
    for (Vec2& p : s->m_points)
        p += offset;
    return autoreleased(s);
}

PhysicsShape* PhysicsShape::createEdgeBox(const Size& size, const PhysicsMaterial& material, float border) {
    auto* s = new PhysicsShape(Kind::EdgeBox, material);
    s->m_size = size;
    // The comparison is false for NaN too, which therefore becomes 0.
    s->m_border = border > 0 ? border : 0;
    s->m_points = boxCorners(size, Vec2());
    return autoreleased(s);
}

PhysicsShape* PhysicsShape::createEdgePolygon(std::vector<Vec2> points, const PhysicsMaterial& material,
                                              float border) {
    if (points.size() < 2) {
        log("PhysicsShape: an edge polygon needs at least 2 points, %zu given", points.size());
        return nullptr;
    }
    auto* s = new PhysicsShape(Kind::EdgePolygon, material);
    s->m_border = border > 0 ? border : 0;
    s->m_points = capped(std::move(points), "edge polygon");
    return autoreleased(s);
}

PhysicsShape* PhysicsShape::createEdgeChain(std::vector<Vec2> points, const PhysicsMaterial& material,
                                            float border) {
    if (points.size() < 2) {
        log("PhysicsShape: an edge chain needs at least 2 points, %zu given", points.size());
        return nullptr;
    }
    auto* s = new PhysicsShape(Kind::EdgeChain, material);
    s->m_border = border > 0 ? border : 0;
    s->m_points = capped(std::move(points), "edge chain");
    return autoreleased(s);
}

PhysicsShape* PhysicsShape::createEdgeSegment(const Vec2& from, const Vec2& to,
                                              const PhysicsMaterial& material, float border) {
    auto* s = new PhysicsShape(Kind::EdgeSegment, material);
    s->m_border = border > 0 ? border : 0;
    // Two points make build's chain loop produce exactly one segment.
    s->m_points = {from, to};
    return autoreleased(s);
}

void PhysicsShape::setMaterial(const PhysicsMaterial& material) {
    m_material = sane(material);
    // Updates pieces that are already built; without any, build applies the stored material later.
    // The owner's mass and moment are not recomputed.
    applyMaterial();
}

float PhysicsShape::getArea() const {
    switch (m_kind) {
        case Kind::Circle:
            return float(cpAreaForCircle(0, m_radius));
        case Kind::Box:
            return m_size.width * m_size.height;
        case Kind::Polygon: {
            // The hull is what collides, so its area is the shape's.
            std::vector<cpVect> in, hull(m_points.size());
            for (const Vec2& p : m_points)
                in.push_back(cp(p));
            int n = cpConvexHull(int(in.size()), in.data(), hull.data(), nullptr, 0);
            // Points on one line give a hull of fewer than 3 points, which encloses nothing.
            return n >= 3 ? float(cpAreaForPoly(n, hull.data(), 0)) : 0.f;
        }
        default:
            return 0;
    }
}

float PhysicsShape::getMoment() const {
    float m = getMass();
    switch (m_kind) {
        case Kind::Circle:
            // The moment is about the body's origin, so the offset adds mass times distance
            // squared: mass 2, radius 1, offset (3, 0) gives 2 x (0.5 + 9) = 19.
            return float(cpMomentForCircle(m, 0, m_radius, cp(m_offset)));
        case Kind::Box:
        case Kind::Polygon: {
            std::vector<cpVect> in, hull(m_points.size());
            for (const Vec2& p : m_points)
                in.push_back(cp(p));
            int n = cpConvexHull(int(in.size()), in.data(), hull.data(), nullptr, 0);
            return n >= 3 ? float(cpMomentForPoly(m, n, hull.data(), cpvzero, 0)) : 0.f;
        }
        // Edge shapes give 0, which PhysicsBody::addShape skips, so they leave the body's moment
        // as it was.
        default:
            return 0;
    }
}

void PhysicsShape::build(PhysicsBody* owner, cpBody* body) {
    // Must come before m_body is set, because unbuild clears it; it also keeps a second build from
    // leaking the earlier pieces.
    unbuild();
    m_body = owner;
    auto segment = [&](const Vec2& a, const Vec2& b) {
        // The border is the full thickness while Chipmunk takes a radius: border 4 gives radius 2.
        m_pieces.push_back(cpSegmentShapeNew(body, cp(a), cp(b), m_border / 2));
    };
    switch (m_kind) {
        case Kind::Circle:
            m_pieces.push_back(cpCircleShapeNew(body, m_radius, cp(m_offset)));
            break;
        case Kind::Box:
        case Kind::Polygon: {
            std::vector<cpVect> verts;
            for (const Vec2& p : m_points)
                verts.push_back(cp(p));
            // Chipmunk builds the convex hull itself, so the points may come in any order and
            // dents are filled in.
            m_pieces.push_back(cpPolyShapeNew(body, int(verts.size()), verts.data(), cpTransformIdentity, 0));
            break;
        }
        case Kind::EdgeBox:
        case Kind::EdgePolygon:
            // The modulo closes the outline: 4 points give 0-1, 1-2, 2-3 and 3-0.
            for (size_t i = 0; i < m_points.size(); ++i)
                segment(m_points[i], m_points[(i + 1) % m_points.size()]);
            break;
        case Kind::EdgeChain:
        case Kind::EdgeSegment:
            // An open line: n points give n - 1 segments. Writing i + 1 < size avoids the unsigned
            // wrap of size - 1 on an empty list.
            for (size_t i = 0; i + 1 < m_points.size(); ++i)
                segment(m_points[i], m_points[i + 1]);
            break;
    }
    for (cpShape* piece : m_pieces)
        cpShapeSetUserData(piece, this);
    // New Chipmunk shapes start with no friction or elasticity, so each build has to set them
    // again.
    applyMaterial();
}

// Frees the pieces without taking them out of a space, so the world must have dropped them
// already. Clearing the list makes a repeated call harmless, as when the destructor follows
// removeShape.
void PhysicsShape::unbuild() {
    for (cpShape* piece : m_pieces)
        cpShapeFree(piece);
    m_pieces.clear();
    m_body = nullptr;
}

void PhysicsShape::applyMaterial() {
    for (cpShape* piece : m_pieces) {
        cpShapeSetElasticity(piece, m_material.restitution);
        cpShapeSetFriction(piece, m_material.friction);
    }
}

}  // namespace engine
