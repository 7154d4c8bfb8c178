#pragma once

#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"
#include "engine/physics/PhysicsShape.h"

struct cpBody;

namespace engine {

class Node;
class PhysicsJoint;
class PhysicsWorld;

// A rigid body. Its node keeps it alive (Node::setPhysicsBody) and it keeps its shapes alive. It may stay
// on its own, or be simulated by the physics world of a scene: then it follows its node (position and
// rotation, plus the offsets) and, when dynamic, moves the node as it falls, bounces and turns.
//
// A new body is dynamic, may rotate, has mass 1 and moment 1 until a shape adds its own, no damping, no
// speed limits, group 0 and every mask bit set except the contact-test bits. A static body never moves
// by itself: it has no velocity and takes no force.
class PhysicsBody : public Ref {
  public:
    static PhysicsBody* create();
    ~PhysicsBody() override;

    Node* getNode() const { return m_node; }
    // Called by Node::setPhysicsBody; a body taken off its node leaves its world.
    void setNode(Node* node);
    PhysicsWorld* getWorld() const { return m_world; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    void setDynamic(bool dynamic);
    bool isDynamic() const { return m_dynamic; }
    void setRotationEnable(bool enable);
    bool isRotationEnabled() const { return m_rotationEnabled; }
    // Puts the body to sleep (true) or wakes it (false); takes effect in its world's next step.
    void setResting(bool resting);
    bool isResting() const;

    // Damping factors per second; damping is in effect while either is non-zero.
    void setLinearDamping(float damping) { m_linearDamping = damping; }
    float getLinearDamping() const { return m_linearDamping; }
    void setAngularDamping(float damping) { m_angularDamping = damping; }
    float getAngularDamping() const { return m_angularDamping; }
    bool isDampingEnabled() const { return m_linearDamping != 0 || m_angularDamping != 0; }
    // Speed limits (points per second, radians per second); infinite by default, never negative (a
    // negative limit is refused, logged).
    void setVelocityLimit(float limit);
    float getVelocityLimit() const { return m_velocityLimit; }
    void setAngularVelocityLimit(float limit);
    float getAngularVelocityLimit() const { return m_angularVelocityLimit; }

    // Mass and moment of inertia must be positive (other values are refused, logged).
    void setMass(float mass);
    float getMass() const { return m_mass; }
    void setMoment(float moment);
    float getMoment() const { return m_moment; }

    // Offsets from the node: the body sits at the node's anchor point plus positionOffset (scene axes),
    // turned by rotationOffset degrees clockwise from the node.
    void setPositionOffset(const Vec2& offset) { m_positionOffset = offset; }
    const Vec2& getPositionOffset() const { return m_positionOffset; }
    void setRotationOffset(float degrees) { m_rotationOffset = degrees; }
    float getRotationOffset() const { return m_rotationOffset; }

    // Collision filtering: shapes of bodies in the same non-zero group never collide; otherwise two
    // shapes collide when each one's category meets the other's collision mask. The contact-test mask is
    // kept for contact listeners.
    void setGroup(int group);
    int getGroup() const { return m_group; }
    void setCategoryBitmask(int bits);
    int getCategoryBitmask() const { return m_categoryBitmask; }
    void setCollisionBitmask(int bits);
    int getCollisionBitmask() const { return m_collisionBitmask; }
    void setContactTestBitmask(int bits) { m_contactTestBitmask = bits; }
    int getContactTestBitmask() const { return m_contactTestBitmask; }

    // Velocity in points per second (scene axes, y up); angular velocity in radians per second,
    // counter-clockwise. Both stay zero on a static body.
    void setVelocity(const Vec2& velocity);
    Vec2 getVelocity() const;
    void setAngularVelocity(float velocity);
    float getAngularVelocity() const;
    // A force applied once at the body's centre: it acts in the next step and is cleared after it.
    void applyForce(const Vec2& force);

    // Position (scene space) and angle (radians, counter-clockwise) of the body.
    Vec2 getPosition() const;
    float getAngle() const;

    // Adds a shape (taking it from any other body); with addMassAndMoment its mass and moment join the
    // body's (the first one replaces the defaults).
    void addShape(PhysicsShape* shape, bool addMassAndMoment = true);
    void removeShape(PhysicsShape* shape);
    const std::vector<RefPtr<PhysicsShape>>& getShapes() const { return m_shapes; }
    // The joints that name this body, in a world or not.
    const std::vector<PhysicsJoint*>& getJoints() const { return m_joints; }

    // True once the simulation lost the body (its position or velocity stopped being a finite number): it
    // is then static where it was, and its node keeps its last place.
    bool isFrozen() const { return m_frozen; }
    // Called from the world's step when the body's motion stops being a usable number.
    void markRunaway() { m_runaway = true; }

  private:
    friend class PhysicsWorld;
    friend class PhysicsJoint;
    PhysicsBody();
    void applyType();
    void applyMassAndMoment();
    void applyFilter();

    Node* m_node = nullptr;
    PhysicsWorld* m_world = nullptr;
    cpBody* m_body = nullptr;
    int m_tag = 0;
    bool m_dynamic = true;
    bool m_rotationEnabled = true;
    bool m_defaultMass = true, m_defaultMoment = true;
    float m_mass = 1, m_moment = 1;
    float m_linearDamping = 0, m_angularDamping = 0;
    float m_velocityLimit, m_angularVelocityLimit;
    Vec2 m_positionOffset;
    float m_rotationOffset = 0;
    int m_group = 0;
    int m_categoryBitmask = -1, m_collisionBitmask = -1, m_contactTestBitmask = 0;
    // A sleep (1) or wake (0) request for the world's next step; -1 when none.
    int m_restRequest = -1;
    bool m_forcePending = false;
    std::vector<RefPtr<PhysicsShape>> m_shapes;
    std::vector<PhysicsJoint*> m_joints;
    // The node's place in the scene (anchor, rotation) when the body last took it or gave it, to see when
    // something else moved it or one of its ancestors.
    bool m_synced = false;
    Vec2 m_syncedScenePosition;
    float m_syncedSceneRotation = 0;
    bool m_runaway = false, m_frozen = false;
    // A static body moved by its node goes there over the frame's steps at the speed that takes, so that it
    // pushes what is in the way; then it stops.
    bool m_gliding = false;
    Vec2 m_glideTarget;
    float m_glideAngle = 0;
};

}  // namespace engine
