#pragma once

#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

struct cpBody;
struct cpShape;

namespace engine {

class PhysicsBody;

// Surface of a shape: density (mass per square point), restitution (bounce) and friction.
struct PhysicsMaterial {
    float density = 0;
    float restitution = 0;
    float friction = 0;
};

// A collision shape in the local space of its body (the body sits at its node's anchor point). Solid
// kinds (circle, box, polygon) enclose an area; edge kinds are chains of segments "border" thick. One
// shape may stand for several collision pieces (the four sides of an edge box). A shape belongs to at
// most one body, which keeps it alive.
class PhysicsShape : public Ref {
  public:
    enum class Kind { Circle, Box, Polygon, EdgeBox, EdgePolygon, EdgeChain, EdgeSegment };
    // Shapes with more points keep the first kMaxPoints (and say so in the log).
    static constexpr size_t kMaxPoints = 1000;

    static PhysicsShape* createCircle(float radius, const PhysicsMaterial& material, const Vec2& offset);
    static PhysicsShape* createBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset);
    // The convex hull of the points, moved by the offset. Null (logged) for fewer than three points.
    static PhysicsShape* createPolygon(std::vector<Vec2> points, const PhysicsMaterial& material,
                                       const Vec2& offset);
    static PhysicsShape* createEdgeBox(const Size& size, const PhysicsMaterial& material, float border);
    // A closed loop / an open chain of edges; null (logged) for fewer than two points.
    static PhysicsShape* createEdgePolygon(std::vector<Vec2> points, const PhysicsMaterial& material,
                                           float border);
    static PhysicsShape* createEdgeChain(std::vector<Vec2> points, const PhysicsMaterial& material,
                                         float border);
    static PhysicsShape* createEdgeSegment(const Vec2& from, const Vec2& to, const PhysicsMaterial& material,
                                           float border);
    ~PhysicsShape() override;

    Kind getKind() const { return m_kind; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const PhysicsMaterial& getMaterial() const { return m_material; }
    void setMaterial(const PhysicsMaterial& material);
    float getRadius() const { return m_radius; }        // circle
    const Size& getSize() const { return m_size; }      // box, edge box
    const Vec2& getOffset() const { return m_offset; }  // circle, box
    float getBorder() const { return m_border; }        // edge kinds
    // Polygon and edge points in body space (offset applied); segment ends for an edge segment.
    const std::vector<Vec2>& getPoints() const { return m_points; }
    PhysicsBody* getBody() const { return m_body; }

    // Area (solid kinds; 0 for edges) and the mass and moment about the body's origin that the density
    // gives.
    float getArea() const;
    float getMass() const { return m_material.density * getArea(); }
    float getMoment() const;

  private:
    friend class PhysicsBody;
    friend class PhysicsWorld;
    PhysicsShape(Kind kind, const PhysicsMaterial& material);
    static std::vector<Vec2> capped(std::vector<Vec2> points, const char* what);
    // Makes the collision pieces on `body` (replacing earlier ones) / frees them.
    void build(PhysicsBody* owner, cpBody* body);
    void unbuild();
    void applyMaterial();
    const std::vector<cpShape*>& pieces() const { return m_pieces; }

    Kind m_kind;
    int m_tag = 0;
    PhysicsMaterial m_material;
    float m_radius = 0;
    Size m_size;
    Vec2 m_offset;
    float m_border = 1;
    std::vector<Vec2> m_points;
    PhysicsBody* m_body = nullptr;
    std::vector<cpShape*> m_pieces;
};

}  // namespace engine
