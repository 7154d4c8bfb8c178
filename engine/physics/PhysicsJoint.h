#pragma once

#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

struct cpConstraint;

namespace engine {

class PhysicsBody;
class PhysicsWorld;

// A joint between two bodies. It acts once added to the world of its bodies (PhysicsWorld::addJoint), which
// keeps it alive. Anchors named "on A" or "on B" are in that body's local space; a pivot or a fixed
// anchor is a point of the scene, taken where the bodies are when the joint is made. A joint whose body
// goes away leaves its world and joins nothing from then on.
class PhysicsJoint : public Ref {
  public:
    enum class Kind {
        Distance,
        Fixed,
        Gear,
        Groove,
        Limit,
        Motor,
        Pin,
        Ratchet,
        RotaryLimit,
        RotarySpring,
        Spring
    };

    // Each gives null when a body is missing or both are the same body (logged).
    // Keeps the anchors at a fixed distance (setDistance; the anchors' current distance at first).
    static PhysicsJoint* createDistance(PhysicsBody* a, PhysicsBody* b, const Vec2& anchorA,
                                        const Vec2& anchorB);
    // Welds the bodies together at the anchor.
    static PhysicsJoint* createFixed(PhysicsBody* a, PhysicsBody* b, const Vec2& anchor);
    // Keeps ratio x angle(b) - angle(a) at phase (angles in radians, counter-clockwise).
    static PhysicsJoint* createGear(PhysicsBody* a, PhysicsBody* b, float phase, float ratio);
    // B's anchor slides along the groove from grooveA to grooveB on A.
    static PhysicsJoint* createGroove(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA,
                                      const Vec2& grooveB, const Vec2& anchorB);
    // Keeps the anchors' distance within [min, max] (setMin / setMax; 0 and 0 at first).
    static PhysicsJoint* createLimit(PhysicsBody* a, PhysicsBody* b, const Vec2& anchorA,
                                     const Vec2& anchorB);
    // Drives the relative angular velocity to `rate` radians per second.
    static PhysicsJoint* createMotor(PhysicsBody* a, PhysicsBody* b, float rate);
    // Pins the bodies together at the pivot; they may turn about it.
    static PhysicsJoint* createPin(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot);
    // Lets the relative angle move one way only, in steps of `ratchet` from `phase`.
    static PhysicsJoint* createRatchet(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet);
    // Keeps the relative angle (radians) within [min, max].
    static PhysicsJoint* createRotaryLimit(PhysicsBody* a, PhysicsBody* b, float min, float max);
    // A torsion spring about the relative angle the bodies have when it is made.
    static PhysicsJoint* createRotarySpring(PhysicsBody* a, PhysicsBody* b, float stiffness, float damping);
    // A spring between the anchors, at rest at their current distance.
    static PhysicsJoint* createSpring(PhysicsBody* a, PhysicsBody* b, const Vec2& anchorA,
                                      const Vec2& anchorB, float stiffness, float damping);
    ~PhysicsJoint() override;

    Kind getKind() const { return m_kind; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // Null once a body has gone away.
    PhysicsBody* getBodyA() const { return m_a; }
    PhysicsBody* getBodyB() const { return m_b; }
    PhysicsWorld* getWorld() const { return m_world; }

    // The parameters the joint was made with (those its kind has; others read 0).
    const Vec2& getAnchorA() const { return m_anchorA; }
    const Vec2& getAnchorB() const { return m_anchorB; }
    const Vec2& getAnchor() const { return m_anchor; }  // fixed anchor, pin pivot
    const Vec2& getGrooveA() const { return m_grooveA; }
    const Vec2& getGrooveB() const { return m_grooveB; }
    float getPhase() const { return m_phase; }
    float getRatio() const { return m_ratio; }
    float getRate() const { return m_rate; }
    float getRatchet() const { return m_ratchet; }
    float getStiffness() const { return m_stiffness; }
    float getDamping() const { return m_damping; }
    // Distance joint.
    void setDistance(float distance);
    float getDistance() const { return m_distance; }
    // Limit joint (distances) and rotary limit joint (angles).
    void setMin(float min);
    float getMin() const { return m_min; }
    void setMax(float max);
    float getMax() const { return m_max; }

  private:
    friend class PhysicsWorld;
    friend class PhysicsBody;
    PhysicsJoint(Kind kind, PhysicsBody* a, PhysicsBody* b);
    static PhysicsJoint* make(Kind kind, PhysicsBody* a, PhysicsBody* b);
    static bool refused(bool bad, const char* why);
    void add(cpConstraint* constraint, bool angular = false);
    // Whether constraint `index` can be solved now: both bodies simulated, and for a linear one a dynamic
    // body, for an angular one a dynamic body that may rotate (the solver divides by the bodies' summed
    // inverse mass or moment).
    bool canSolve(size_t index) const;
    // Leaves the world, frees the constraints and forgets the bodies.
    void invalidate();
    const std::vector<cpConstraint*>& constraints() const { return m_constraints; }

    Kind m_kind;
    int m_tag = 0;
    PhysicsBody* m_a;
    PhysicsBody* m_b;
    PhysicsWorld* m_world = nullptr;
    std::vector<cpConstraint*> m_constraints;
    std::vector<bool> m_angular;
    Vec2 m_anchorA, m_anchorB, m_anchor, m_grooveA, m_grooveB;
    float m_phase = 0, m_ratio = 0, m_rate = 0, m_ratchet = 0, m_stiffness = 0, m_damping = 0;
    float m_distance = 0, m_min = 0, m_max = 0;
};

}  // namespace engine
