/*
 * Builds Chipmunk constraints between two bodies and ties their lifetime to both. A factory lets
 * make() check and register the bodies, records the parameters and hands the constraints to add().
 * Nothing acts until a world takes the joint; canSolve() tells whether a constraint can be solved
 * at that moment. invalidate() undoes it all, from the destructor or when a body goes away, after
 * which the setters do nothing.
 */
#include "engine/physics/PhysicsJoint.h"

#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

cpVect cp(const Vec2& v) {
    return cpv(v.x, v.y);
}

}  // namespace

// The joint and its bodies hold plain pointers to each other, so invalidate() has to clear both
// directions.
PhysicsJoint::PhysicsJoint(Kind kind, PhysicsBody* a, PhysicsBody* b) : m_kind(kind), m_a(a), m_b(b) {
    a->m_joints.push_back(this);
    b->m_joints.push_back(this);
}

PhysicsJoint::~PhysicsJoint() {
    invalidate();
}

bool PhysicsJoint::refused(bool bad, const char* why) {
    if (bad) log("PhysicsJoint: %s; no joint is made", why);
    return bad;
}

PhysicsJoint* PhysicsJoint::make(Kind kind, PhysicsBody* a, PhysicsBody* b) {
    if (!a || !b) return nullptr;
    if (a == b) {
        log("PhysicsJoint: a joint needs two different bodies");
        return nullptr;
    }
    return autoreleased(new PhysicsJoint(kind, a, b));
}

void PhysicsJoint::add(cpConstraint* constraint, bool angular) {
    cpConstraintSetUserData(constraint, this);
    // m_constraints and m_angular grow together: canSolve() uses one index for both.
    m_constraints.push_back(constraint);
    m_angular.push_back(angular);
}

bool PhysicsJoint::canSolve(size_t index) const {
    if (!m_a || !m_b || !cpBodyGetSpace(m_a->m_body) || !cpBodyGetSpace(m_b->m_body)) return false;
    auto moves = [&](const PhysicsBody* body) {
        // Example: a fixed joint between a static body and a dynamic one with rotation off. Its
        // pivot (index 0) can be solved because one body can shift; its gear (index 1) cannot,
        // since neither body can turn.
        return body->m_dynamic && (!m_angular[index] || body->m_rotationEnabled);
    };
    return moves(m_a) || moves(m_b);
}

void PhysicsJoint::invalidate() {
    // The space must lose the constraints before they are freed. Leaving the world may drop its
    // reference to the joint, so a caller from outside needs its own, as ~PhysicsBody() has. A
    // second call finds empty lists and null bodies.
    if (m_world) m_world->removeJoint(this);
    for (cpConstraint* c : m_constraints)
        cpConstraintFree(c);
    m_constraints.clear();
    m_angular.clear();
    for (PhysicsBody* body : {m_a, m_b}) {
        if (!body) continue;
        auto& list = body->m_joints;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    m_a = m_b = nullptr;
}

PhysicsJoint* PhysicsJoint::createDistance(PhysicsBody* a, PhysicsBody* b, const Vec2& anchorA,
                                           const Vec2& anchorB) {
    PhysicsJoint* j = make(Kind::Distance, a, b);
    if (!j) return nullptr;
    j->m_anchorA = anchorA;
    j->m_anchorB = anchorB;
    cpConstraint* c = cpPinJointNew(a->m_body, b->m_body, cp(anchorA), cp(anchorB));
    // Chipmunk measures the anchors' distance at creation; it is read back here. With both anchors
    // at zero, bodies at (0, 0) and (30, 40) give 50.
    j->m_distance = float(cpPinJointGetDist(c));
    j->add(c);
    return j;
}

PhysicsJoint* PhysicsJoint::createFixed(PhysicsBody* a, PhysicsBody* b, const Vec2& anchor) {
    PhysicsJoint* j = make(Kind::Fixed, a, b);
    if (!j) return nullptr;
    j->m_anchor = anchor;
    // A pivot holds the point, a gear of ratio 1 the relative angle.
    j->add(cpPivotJointNew(a->m_body, b->m_body, cp(anchor)));
    // The phase is the angle between the bodies now, so the weld does not twist them: A at 0.5 and
    // B at 0.75 give 0.25.
    j->add(cpGearJointNew(a->m_body, b->m_body, cpBodyGetAngle(b->m_body) - cpBodyGetAngle(a->m_body), 1),
           true);
    return j;
}

PhysicsJoint* PhysicsJoint::createGear(PhysicsBody* a, PhysicsBody* b, float phase, float ratio) {
    // Chipmunk takes the inverse of the ratio, so zero cannot be used.
    if (refused(ratio == 0 || !std::isfinite(ratio) || !std::isfinite(phase),
                "a gear needs a finite, non-zero ratio"))
        return nullptr;
    PhysicsJoint* j = make(Kind::Gear, a, b);
    if (!j) return nullptr;
    j->m_phase = phase;
    j->m_ratio = ratio;
    j->add(cpGearJointNew(a->m_body, b->m_body, phase, ratio), true);
    return j;
}

PhysicsJoint* PhysicsJoint::createGroove(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA,
                                         const Vec2& grooveB, const Vec2& anchorB) {
    if (refused(grooveA == grooveB, "a groove needs two different ends")) return nullptr;
    PhysicsJoint* j = make(Kind::Groove, a, b);
    if (!j) return nullptr;
    j->m_grooveA = grooveA;
    j->m_grooveB = grooveB;
    j->m_anchorB = anchorB;
    j->add(cpGrooveJointNew(a->m_body, b->m_body, cp(grooveA), cp(grooveB), cp(anchorB)));
    return j;
}

PhysicsJoint* PhysicsJoint::createLimit(PhysicsBody* a, PhysicsBody* b, const Vec2& anchorA,
                                        const Vec2& anchorB) {
    PhysicsJoint* j = make(Kind::Limit, a, b);
    if (!j) return nullptr;
    j->m_anchorA = anchorA;
    j->m_anchorB = anchorB;
    // Both limits start at 0, matching m_min and m_max, which pulls the anchors together until
    // setMax() gives them room.
    j->add(cpSlideJointNew(a->m_body, b->m_body, cp(anchorA), cp(anchorB), 0, 0));
    return j;
}

PhysicsJoint* PhysicsJoint::createMotor(PhysicsBody* a, PhysicsBody* b, float rate) {
    PhysicsJoint* j = make(Kind::Motor, a, b);
    if (!j) return nullptr;
    j->m_rate = rate;
    // Chipmunk drives A's angular velocity minus B's to the rate: with A held still and rate 2, B
    // turns at -2.
    j->add(cpSimpleMotorNew(a->m_body, b->m_body, rate), true);
    return j;
}

PhysicsJoint* PhysicsJoint::createPin(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot) {
    PhysicsJoint* j = make(Kind::Pin, a, b);
    if (!j) return nullptr;
    j->m_anchor = pivot;
    // Chipmunk converts the scene point to each body's local space at once, so the bodies must be
    // in place first.
    j->add(cpPivotJointNew(a->m_body, b->m_body, cp(pivot)));
    return j;
}

PhysicsJoint* PhysicsJoint::createRatchet(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet) {
    // Chipmunk divides by the step to find the last notch: with phase 0 and step 0.5, a relative
    // angle of 1.2 may fall back to 1 but not below.
    if (refused(ratchet == 0 || !std::isfinite(ratchet) || !std::isfinite(phase),
                "a ratchet needs a non-zero step"))
        return nullptr;
    PhysicsJoint* j = make(Kind::Ratchet, a, b);
    if (!j) return nullptr;
    j->m_phase = phase;
    j->m_ratchet = ratchet;
    j->add(cpRatchetJointNew(a->m_body, b->m_body, phase, ratchet), true);
    return j;
}

PhysicsJoint* PhysicsJoint::createRotaryLimit(PhysicsBody* a, PhysicsBody* b, float min, float max) {
    PhysicsJoint* j = make(Kind::RotaryLimit, a, b);
    if (!j) return nullptr;
    j->m_min = min;
    j->m_max = max;
    j->add(cpRotaryLimitJointNew(a->m_body, b->m_body, min, max), true);
    return j;
}

PhysicsJoint* PhysicsJoint::createRotarySpring(PhysicsBody* a, PhysicsBody* b, float stiffness,
                                               float damping) {
    PhysicsJoint* j = make(Kind::RotarySpring, a, b);
    if (!j) return nullptr;
    j->m_stiffness = stiffness;
    j->m_damping = damping;
    cpFloat rest = cpBodyGetAngle(b->m_body) - cpBodyGetAngle(a->m_body);
    j->add(cpDampedRotarySpringNew(a->m_body, b->m_body, rest, stiffness, damping), true);
    return j;
}

PhysicsJoint* PhysicsJoint::createSpring(PhysicsBody* a, PhysicsBody* b, const Vec2& anchorA,
                                         const Vec2& anchorB, float stiffness, float damping) {
    PhysicsJoint* j = make(Kind::Spring, a, b);
    if (!j) return nullptr;
    j->m_anchorA = anchorA;
    j->m_anchorB = anchorB;
    j->m_stiffness = stiffness;
    j->m_damping = damping;
    cpVect pa = cpBodyLocalToWorld(a->m_body, cp(anchorA)), pb = cpBodyLocalToWorld(b->m_body, cp(anchorB));
    // The rest length is measured between the anchors in world space, so the spring starts without
    // tension.
    j->add(cpDampedSpringNew(a->m_body, b->m_body, cp(anchorA), cp(anchorB), cpvdist(pa, pb), stiffness,
                             damping));
    return j;
}

void PhysicsJoint::setDistance(float distance) {
    // An invalidated joint has no constraint left, so the list is tested before index 0 is read.
    if (m_kind != Kind::Distance || m_constraints.empty()) return;
    m_distance = distance;
    cpPinJointSetDist(m_constraints[0], distance);
}

void PhysicsJoint::setMin(float min) {
    if (m_constraints.empty()) return;
    if (m_kind == Kind::Limit) {
        cpSlideJointSetMin(m_constraints[0], min);
    } else if (m_kind == Kind::RotaryLimit) {
        cpRotaryLimitJointSetMin(m_constraints[0], min);
    } else {
        return;
    }
    // Reached for the two limit kinds alone, so getMin() stays 0 on other joints.
    m_min = min;
}

void PhysicsJoint::setMax(float max) {
    if (m_constraints.empty()) return;
    if (m_kind == Kind::Limit) {
        cpSlideJointSetMax(m_constraints[0], max);
    } else if (m_kind == Kind::RotaryLimit) {
        cpRotaryLimitJointSetMax(m_constraints[0], max);
    } else {
        return;
    }
    m_max = max;
}

}  // namespace engine
