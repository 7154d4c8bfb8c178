#include "engine/physics/PhysicsWorld.h"

#include <chipmunk/chipmunk.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsJoint.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// Rotation of a node relative to its scene, degrees clockwise (the sum along the way; scale and camera
// turns are not part of a body's pose).
float sceneRotation(const Node* node, const Scene* scene) {
    float r = 0;
    for (const Node* n = node; n && n != scene; n = n->getParent())
        r += n->getRotation();
    return r;
}

Vec2 sceneAnchor(const Node* node, const Scene* scene) {
    return scene->convertToNodeSpace(node->convertToWorldSpaceAR(Vec2()));
}

// Chipmunk built with its checks on greets the first space with two lines on standard output, where the
// headless driver and kelview write their answers; they go to /dev/null instead.
cpSpace* newSpace() {
    static bool greeted = false;
    if (greeted) return cpSpaceNew();
    greeted = true;
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) dup2(null, STDOUT_FILENO);
    cpSpace* space = cpSpaceNew();
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    if (null >= 0) close(null);
    return space;
}

}  // namespace

PhysicsWorld* PhysicsWorld::create(Scene* scene) {
    return autoreleased(new PhysicsWorld(scene));
}

PhysicsWorld::PhysicsWorld(Scene* scene) : m_scene(scene), m_space(newSpace()) {
    setGravity(Vec2(0, -98));
    // Bodies left alone for a second sleep; "rest" needs sleeping switched on.
    cpSpaceSetSleepTimeThreshold(m_space, 1.0);
}

PhysicsWorld::~PhysicsWorld() {
    std::vector<RefPtr<PhysicsJoint>> joints = m_joints;
    for (auto& j : joints)
        removeJoint(j.get());
    std::vector<PhysicsBody*> bodies = m_bodies;
    for (PhysicsBody* b : bodies)
        removeBody(b);
    cpSpaceFree(m_space);
}

void PhysicsWorld::setGravity(const Vec2& gravity) {
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y)) return;
    m_gravity = gravity;
    cpSpaceSetGravity(m_space, cpv(gravity.x, gravity.y));
}

bool PhysicsWorld::inScene(PhysicsBody* body) const {
    Node* node = body->getNode();
    return node && m_scene && node != m_scene && node->getScene() == m_scene;
}

void PhysicsWorld::addBody(PhysicsBody* body) {
    if (!body || body->m_world == this) return;
    RefPtr<PhysicsBody> keep(body);
    if (body->m_world) body->m_world->removeBody(body);
    body->m_world = this;
    m_bodies.push_back(body);
    body->m_synced = false;
    updateMembership(body);
    pullFromNode(body, 0);
}

void PhysicsWorld::updateMembership(PhysicsBody* body) {
    // A body is simulated while its node is in the world's scene: off the stage it would go on falling
    // and colliding unseen.
    bool want = inScene(body);
    if (want == bool(cpSpaceContainsBody(m_space, body->m_body))) return;
    if (want) {
        cpSpaceAddBody(m_space, body->m_body);
        for (auto& s : body->m_shapes)
            addShapePieces(s.get());
        body->m_synced = false;  // back from wherever its node was, it takes its place again
        return;
    }
    for (PhysicsJoint* j : body->m_joints)
        if (j->m_world == this)
            for (cpConstraint* c : j->constraints())
                if (cpSpaceContainsConstraint(m_space, c)) cpSpaceRemoveConstraint(m_space, c);
    for (auto& s : body->m_shapes)
        removeShapePieces(s.get());
    cpSpaceRemoveBody(m_space, body->m_body);
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (!body || body->m_world != this) return;
    std::vector<RefPtr<PhysicsJoint>> joints(body->m_joints.begin(), body->m_joints.end());
    for (auto& j : joints)
        if (j->m_world == this) removeJoint(j.get());
    for (auto& s : body->m_shapes)
        removeShapePieces(s.get());
    if (cpSpaceContainsBody(m_space, body->m_body)) cpSpaceRemoveBody(m_space, body->m_body);
    body->m_world = nullptr;
    m_bodies.erase(std::remove(m_bodies.begin(), m_bodies.end(), body), m_bodies.end());
}

void PhysicsWorld::addShapePieces(PhysicsShape* shape) {
    PhysicsBody* body = shape->getBody();
    if (!body || !cpSpaceContainsBody(m_space, body->m_body)) return;
    for (cpShape* piece : shape->pieces())
        if (!cpSpaceContainsShape(m_space, piece)) cpSpaceAddShape(m_space, piece);
}

void PhysicsWorld::removeShapePieces(PhysicsShape* shape) {
    for (cpShape* piece : shape->pieces())
        if (cpSpaceContainsShape(m_space, piece)) cpSpaceRemoveShape(m_space, piece);
}

bool PhysicsWorld::addJoint(PhysicsJoint* joint) {
    if (!joint || joint->m_world == this) return joint != nullptr;
    PhysicsBody* a = joint->getBodyA();
    PhysicsBody* b = joint->getBodyB();
    if (!a || !b || a->m_world != this || b->m_world != this) {
        log("PhysicsWorld: a joint joins only bodies of the same world");
        return false;
    }
    if (joint->m_world) joint->m_world->removeJoint(joint);
    joint->m_world = this;
    m_joints.emplace_back(joint);
    syncConstraints(joint);
    return true;
}

void PhysicsWorld::removeJoint(PhysicsJoint* joint) {
    if (!joint || joint->m_world != this) return;
    for (cpConstraint* c : joint->constraints())
        if (cpSpaceContainsConstraint(m_space, c)) cpSpaceRemoveConstraint(m_space, c);
    joint->m_world = nullptr;
    // The last reference may be the world's: the joint goes once it is out of the list.
    RefPtr<PhysicsJoint> keep(joint);
    m_joints.erase(std::remove(m_joints.begin(), m_joints.end(), joint), m_joints.end());
}

void PhysicsWorld::syncConstraints(PhysicsJoint* joint) {
    // A constraint between bodies that cannot move the way it pulls has no solution (the solver would
    // divide by zero); it sits out until one of them can.
    for (size_t i = 0; i < joint->constraints().size(); ++i) {
        cpConstraint* c = joint->constraints()[i];
        bool in = cpSpaceContainsConstraint(m_space, c);
        bool want = joint->canSolve(i);
        if (want && !in) cpSpaceAddConstraint(m_space, c);
        if (!want && in) cpSpaceRemoveConstraint(m_space, c);
    }
}

void PhysicsWorld::pullFromNode(PhysicsBody* body, int steps) {
    if (!inScene(body)) return;
    Node* node = body->getNode();
    // The node's place in the scene: a move of any ancestor moves the body too.
    Vec2 anchor = sceneAnchor(node, m_scene);
    float nodeDegrees = sceneRotation(node, m_scene);
    bool moved = !body->m_synced || anchor != body->m_syncedScenePosition ||
                 nodeDegrees != body->m_syncedSceneRotation;
    if (!moved) return;
    body->m_syncedScenePosition = anchor;
    body->m_syncedSceneRotation = nodeDegrees;
    Vec2 p = anchor + body->m_positionOffset;
    float degrees = nodeDegrees + body->m_rotationOffset;
    bool wasSynced = body->m_synced;
    body->m_synced = true;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(degrees)) {
        log("PhysicsWorld: a node's position or rotation is not a finite number; its body stays where it "
            "was");
        return;
    }
    cpFloat angle = -degreesToRadians(degrees);
    if (steps > 0 && wasSynced && !body->m_dynamic && cpSpaceContainsBody(m_space, body->m_body)) {
        // A static body moved by its node (an action) travels there over this frame's steps, so that the
        // solver sees its speed and it pushes the dynamic bodies in its way instead of passing through them.
        cpVect from = cpBodyGetPosition(body->m_body);
        cpFloat time = steps * cpFloat(kStep);
        cpBodySetVelocity(body->m_body, cpv((p.x - from.x) / time, (p.y - from.y) / time));
        cpBodySetAngularVelocity(body->m_body, (angle - cpBodyGetAngle(body->m_body)) / time);
        body->m_gliding = true;
        body->m_glideTarget = p;
        body->m_glideAngle = float(angle);
        return;
    }
    cpBodySetPosition(body->m_body, cpv(p.x, p.y));
    cpBodySetAngle(body->m_body, angle);
}

void PhysicsWorld::freezeRunaways() {
    bool frozen = false;
    for (PhysicsBody* body : m_bodies) {
        if (!body->m_runaway) continue;
        body->m_runaway = false;
        if (body->m_frozen) continue;
        body->m_frozen = true;
        frozen = true;
        Node* node = body->getNode();
        log("PhysicsWorld: the body of %s ran away (its position or speed is no longer a usable number); it is "
            "frozen where it was",
            node && !node->getName().empty() ? node->getName().c_str() : "a node");
        body->setDynamic(false);
        body->m_gliding = false;
    }
    if (frozen)
        for (auto& joint : m_joints)
            syncConstraints(joint.get());
}

void PhysicsWorld::pullFromNodes(int steps) {
    for (PhysicsBody* body : m_bodies)
        updateMembership(body);
    for (auto& joint : m_joints)
        syncConstraints(joint.get());
    for (PhysicsBody* body : m_bodies) {
        pullFromNode(body, steps);
        // Sleep and wake requests wait for the first step: a body read from a layout gets its shapes
        // after its attributes, and adding a shape wakes a body. Sleeping is for dynamic bodies only.
        if (body->m_restRequest >= 0 && body->m_dynamic && cpSpaceContainsBody(m_space, body->m_body)) {
            if (body->m_restRequest == 1) {
                if (!cpBodyIsSleeping(body->m_body)) cpBodySleep(body->m_body);
            } else {
                cpBodyActivate(body->m_body);
            }
            body->m_restRequest = -1;
        }
    }
}

void PhysicsWorld::pushToNodes() {
    // Outer nodes first: a node placed inside a moved parent then lands where its body is.
    std::vector<std::pair<int, PhysicsBody*>> moving;
    for (PhysicsBody* body : m_bodies) {
        if (!body->m_dynamic || !inScene(body) || cpBodyIsSleeping(body->m_body)) continue;
        int depth = 0;
        for (const Node* n = body->getNode(); n && n != m_scene; n = n->getParent())
            ++depth;
        moving.emplace_back(depth, body);
    }
    std::stable_sort(moving.begin(), moving.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : moving) {
        PhysicsBody* body = entry.second;
        Node* node = body->getNode();
        Node* parent = node->getParent();
        cpVect p = cpBodyGetPosition(body->m_body);
        Vec2 world = m_scene->convertToWorldSpace(Vec2(float(p.x), float(p.y)) - body->m_positionOffset);
        float degrees = -radiansToDegrees(float(cpBodyGetAngle(body->m_body))) - body->m_rotationOffset;
        // Under a parent scaled to nothing there is no place to give the node; it keeps its own.
        AffineTransform toWorld = parent->getNodeToWorldTransform();
        if (std::fabs(toWorld.a * toWorld.d - toWorld.b * toWorld.c) < 1e-12f) continue;
        Vec2 local = parent->convertToNodeSpace(world);
        if (!std::isfinite(local.x) || !std::isfinite(local.y)) continue;
        node->setPosition(local);
        node->setRotation(degrees - sceneRotation(parent, m_scene));
    }
    for (auto& entry : moving) {
        PhysicsBody* body = entry.second;
        body->m_syncedScenePosition = sceneAnchor(body->getNode(), m_scene);
        body->m_syncedSceneRotation = sceneRotation(body->getNode(), m_scene);
        body->m_synced = true;
    }
}

void PhysicsWorld::endGlides() {
    for (PhysicsBody* body : m_bodies) {
        if (!body->m_gliding) continue;
        body->m_gliding = false;
        cpBodySetVelocity(body->m_body, cpvzero);
        cpBodySetAngularVelocity(body->m_body, 0);
        cpBodySetPosition(body->m_body, cpv(body->m_glideTarget.x, body->m_glideTarget.y));
        cpBodySetAngle(body->m_body, body->m_glideAngle);
    }
}

void PhysicsWorld::step(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    m_pending += dt;
    // A hair of tolerance so that sixty frames of 1/60 s make sixty steps.
    long n = long(std::floor(m_pending / double(kStep) + 1e-6));
    if (n <= 0) return;
    m_pending = std::max(0.0, m_pending - n * double(kStep));
    if (n > kMaxStepsPerFrame) n = kMaxStepsPerFrame;
    RefPtr<PhysicsWorld> keep(this);
    pullFromNodes(int(n));
    for (long i = 0; i < n; ++i) {
        cpSpaceStep(m_space, kStep);
        ++m_steps;
        freezeRunaways();
        if (i == 0) {
            // A force given once acts for one step only.
            for (PhysicsBody* body : m_bodies) {
                if (!body->m_forcePending) continue;
                // Setting a force wakes a body: only a force still there is cleared.
                if (cpvlengthsq(cpBodyGetForce(body->m_body)) > 0) cpBodySetForce(body->m_body, cpvzero);
                body->m_forcePending = false;
            }
        }
    }
    endGlides();
    pushToNodes();
}

}  // namespace engine
