#include "engine/physics/PhysicsBody.h"

#include <chipmunk/chipmunk.h>
// The body record: the position step below reads the solver's pseudo-velocities before Chipmunk checks them.
#include <chipmunk/chipmunk_structs.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/Log.h"
#include "engine/physics/PhysicsJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Chipmunk's integration, then this body's own damping and speed limits.
void updateVelocity(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
    cpBodyUpdateVelocity(body, gravity, damping, dt);
    auto* self = static_cast<PhysicsBody*>(cpBodyGetUserData(body));
    cpVect v = cpBodyGetVelocity(body);
    cpFloat w = cpBodyGetAngularVelocity(body);
    if (self->isDampingEnabled()) {
        // Dividing by 1 + dt x damping slows the body without reversing it, however large the
        // factor: damping 2 with dt 0.05 keeps 1 / 1.1, about 91% of the speed. A negative factor
        // counts as 0.
        v = cpvmult(v, 1.0 / (1.0 + dt * std::max(0.f, self->getLinearDamping())));
        w *= 1.0 / (1.0 + dt * std::max(0.f, self->getAngularDamping()));
    }
    // The limits come last, so they bound the damped speed. With the infinite default both
    // comparisons are false.
    cpFloat limit = self->getVelocityLimit();
    if (cpvlength(v) > limit) v = cpvclamp(v, limit);
    cpFloat wlimit = self->getAngularVelocityLimit();
    if (std::fabs(w) > wlimit) w = w < 0 ? -wlimit : wlimit;
    cpBodySetVelocity(body, v);
    cpBodySetAngularVelocity(body, w);
}

bool finite(float v) {
    return std::isfinite(v);
}

// Past this (points, points per second) a body has left any screen for good; the engine's floats would
// soon turn it into infinities.
constexpr double kRunaway = 1e12;

bool usable(cpVect v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.x) < kRunaway && std::fabs(v.y) < kRunaway;
}

bool usable(cpFloat v) {
    return std::isfinite(v) && std::fabs(v) < kRunaway;
}

// Chipmunk's position step aborts the process on a body whose velocity is not finite (a stiff spring on a
// light body gains energy each step until it is). Such a body is stopped here, before it moves, and its world
// freezes it after the step.
void updatePosition(cpBody* body, cpFloat dt) {
    cpVect v = cpvadd(body->v, body->v_bias);
    cpFloat w = body->w + body->w_bias;
    cpVect p = cpvadd(body->p, cpvmult(v, dt));
    cpFloat a = body->a + w * dt;
    if (usable(v) && usable(w) && usable(p) && std::isfinite(a)) {
        cpBodyUpdatePosition(body, dt);
        return;
    }
    body->v = body->v_bias = cpvzero;
    body->w = body->w_bias = 0;
    body->f = cpvzero;
    body->t = 0;
    static_cast<PhysicsBody*>(cpBodyGetUserData(body))->markRunaway();
}

}  // namespace

PhysicsBody* PhysicsBody::create() {
    return autoreleased(new PhysicsBody());
}

PhysicsBody::PhysicsBody() : m_velocityLimit(kInfinity), m_angularVelocityLimit(kInfinity) {
    m_body = cpBodyNew(m_mass, m_moment);
    cpBodySetUserData(m_body, this);
    cpBodySetVelocityUpdateFunc(m_body, updateVelocity);
    cpBodySetPositionUpdateFunc(m_body, updatePosition);
}

// Joints go first because their constraints point at m_body, which is freed last. The loop runs
// over a copy since invalidate() erases from m_joints.
PhysicsBody::~PhysicsBody() {
    // Joints cannot outlive a body they name; held here while they let go of their world.
    std::vector<RefPtr<PhysicsJoint>> joints(m_joints.begin(), m_joints.end());
    for (auto& j : joints)
        j->invalidate();
    if (m_world) m_world->removeBody(this);
    for (auto& s : m_shapes)
        s->unbuild();
    m_shapes.clear();
    cpBodyFree(m_body);
}

void PhysicsBody::setNode(Node* node) {
    if (node == m_node) return;
    // Moving to another node: the old one lets go first, so that it does not name a body it lost.
    if (m_node && node && m_node->getPhysicsBody() == this) m_node->setPhysicsBody(nullptr);
    if (m_world) m_world->removeBody(this);
    m_node = node;
    // The position remembered for the old node means nothing for the new one.
    m_synced = false;
}

void PhysicsBody::setDynamic(bool dynamic) {
    if (dynamic == m_dynamic) return;
    m_dynamic = dynamic;
    applyType();
}

void PhysicsBody::applyType() {
    // A static body is kinematic to the solver: it pushes dynamic bodies and follows its node, but no
    // force moves it.
    cpBodySetType(m_body, m_dynamic ? CP_BODY_TYPE_DYNAMIC : CP_BODY_TYPE_KINEMATIC);
    if (m_dynamic) {
        // Chipmunk discards mass and moment on a change of type, so they are restored from the
        // members.
        applyMassAndMoment();
    } else {
        cpBodySetVelocity(m_body, cpvzero);
        cpBodySetAngularVelocity(m_body, 0);
        cpBodySetForce(m_body, cpvzero);
        m_forcePending = false;
    }
}

void PhysicsBody::applyMassAndMoment() {
    // Chipmunk asserts when mass is set on a body that is not dynamic; the members keep the values
    // until applyType() needs them.
    if (!m_dynamic) return;
    cpBodySetMass(m_body, m_mass);
    // An infinite moment has a zero inverse, so no torque or contact can turn the body.
    cpBodySetMoment(m_body, m_rotationEnabled ? cpFloat(m_moment) : INFINITY);
}

void PhysicsBody::setRotationEnable(bool enable) {
    m_rotationEnabled = enable;
    if (!enable) cpBodySetAngularVelocity(m_body, 0);
    applyMassAndMoment();
}

void PhysicsBody::setResting(bool resting) {
    m_restRequest = resting ? 1 : 0;
}

bool PhysicsBody::isResting() const {
    // A request not yet taken up answers first, so the getter agrees with setResting() before the
    // next step.
    if (m_restRequest >= 0) return m_restRequest == 1;
    return cpBodyIsSleeping(m_body);
}

void PhysicsBody::setMass(float mass) {
    // Written as !(mass > 0) so that NaN is refused too; finite() stops infinity.
    if (!(mass > 0) || !finite(mass)) {
        log("PhysicsBody: mass %g refused, it must be positive", double(mass));
        return;
    }
    m_mass = mass;
    // From here on shapes add to this mass: after setMass(5), a shape of mass 2 gives 7.
    m_defaultMass = false;
    applyMassAndMoment();
}

void PhysicsBody::setMoment(float moment) {
    if (!(moment > 0) || !finite(moment)) {
        log("PhysicsBody: moment %g refused, it must be positive", double(moment));
        return;
    }
    m_moment = moment;
    m_defaultMoment = false;
    applyMassAndMoment();
}

void PhysicsBody::setVelocityLimit(float limit) {
    if (!(limit >= 0)) {
        log("PhysicsBody: velocity limit %g refused, it must not be negative", double(limit));
        return;
    }
    m_velocityLimit = limit;
}

void PhysicsBody::setAngularVelocityLimit(float limit) {
    if (!(limit >= 0)) {
        log("PhysicsBody: angular velocity limit %g refused, it must not be negative", double(limit));
        return;
    }
    m_angularVelocityLimit = limit;
}

void PhysicsBody::setGroup(int group) {
    m_group = group;
    applyFilter();
}

void PhysicsBody::setCategoryBitmask(int bits) {
    m_categoryBitmask = bits;
    applyFilter();
}

void PhysicsBody::setCollisionBitmask(int bits) {
    m_collisionBitmask = bits;
    applyFilter();
}

void PhysicsBody::applyFilter() {
    // Going through unsigned stops a negative int from being sign-extended to a 64-bit group: -1
    // becomes 4294967295.
    cpShapeFilter filter =
        cpShapeFilterNew(cpGroup(uintptr_t(unsigned(m_group))), cpBitmask(unsigned(m_categoryBitmask)),
                         cpBitmask(unsigned(m_collisionBitmask)));
    for (auto& s : m_shapes)
        for (cpShape* piece : s->pieces())
            cpShapeSetFilter(piece, filter);
}

void PhysicsBody::setVelocity(const Vec2& velocity) {
    if (!m_dynamic || !finite(velocity.x) || !finite(velocity.y)) return;
    cpBodySetVelocity(m_body, cpv(velocity.x, velocity.y));
}

Vec2 PhysicsBody::getVelocity() const {
    cpVect v = cpBodyGetVelocity(m_body);
    return Vec2(float(v.x), float(v.y));
}

void PhysicsBody::setAngularVelocity(float velocity) {
    // An infinite moment does not stop a spin that is set directly, so the call is ignored while
    // rotation is off.
    if (!m_dynamic || !m_rotationEnabled || !finite(velocity)) return;
    cpBodySetAngularVelocity(m_body, velocity);
}

float PhysicsBody::getAngularVelocity() const {
    return float(cpBodyGetAngularVelocity(m_body));
}

void PhysicsBody::applyForce(const Vec2& force) {
    if (!m_dynamic || !finite(force.x) || !finite(force.y) || force == Vec2()) return;
    // Forces add up until the next step: (3, 0) then (0, 4) acts as (3, 4).
    cpBodySetForce(m_body, cpvadd(cpBodyGetForce(m_body), cpv(force.x, force.y)));
    m_forcePending = true;
}

Vec2 PhysicsBody::getPosition() const {
    cpVect p = cpBodyGetPosition(m_body);
    return Vec2(float(p.x), float(p.y));
}

float PhysicsBody::getAngle() const {
    return float(cpBodyGetAngle(m_body));
}

void PhysicsBody::addShape(PhysicsShape* shape, bool addMassAndMoment) {
    if (!shape) return;
    RefPtr<PhysicsShape> keep(shape);
    if (PhysicsBody* old = shape->getBody()) {
        if (old == this) return;
        old->removeShape(shape);
    }
    shape->build(this, m_body);
    m_shapes.push_back(keep);
    applyFilter();
    if (m_world) m_world->addShapePieces(shape);
    if (addMassAndMoment) {
        // Each shape's figures may be finite while their sum is not: such a sum is refused. The first figure
        // a shape adds replaces the default.
        auto add = [](float value, float& total, bool& isDefault, const char* what) {
            if (!(value > 0) || !finite(value)) return;
            float sum = isDefault ? value : float(double(total) + value);
            if (!finite(sum)) {
                log("PhysicsBody: a shape's %s %g would make the body's %s too large; it keeps %g", what,
                    double(value), what, double(total));
                return;
            }
            total = sum;
            isDefault = false;
        };
        add(shape->getMass(), m_mass, m_defaultMass, "mass");
        add(shape->getMoment(), m_moment, m_defaultMoment, "moment");
        applyMassAndMoment();
    }
}

void PhysicsBody::removeShape(PhysicsShape* shape) {
    auto it = std::find(m_shapes.begin(), m_shapes.end(), shape);
    if (it == m_shapes.end()) return;
    RefPtr<PhysicsShape> keep(shape);
    // The pieces leave the world before unbuild() takes them apart. The body's mass and moment
    // stay as they are.
    if (m_world) m_world->removeShapePieces(shape);
    shape->unbuild();
    m_shapes.erase(it);
}

}  // namespace engine
