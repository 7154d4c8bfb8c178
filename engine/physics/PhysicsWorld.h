#pragma once

#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"

struct cpSpace;

namespace engine {

class DrawNode;
class PhysicsBody;
class PhysicsJoint;
class PhysicsShape;
class Scene;

// The 2D physics simulation of one scene, in the scene's own space (points, y up). The scene steps it
// with its frames; it runs in fixed steps of kStep seconds whatever the frame time, so a layout moves the
// same way at any frame rate. Before each frame's steps, a body whose node was moved by something else
// (code, an action) or that is static takes its place from its node; after them, dynamic bodies move
// their nodes.
//
// The world holds its joints; bodies are held by their nodes and leave the world when they go.
class PhysicsWorld : public Ref {
  public:
    static constexpr float kStep = 1.0f / 60;
    // At most this many steps per frame: a long frame (a pause in the debugger) does not snowball.
    static constexpr int kMaxStepsPerFrame = 8;
    enum DebugDraw : unsigned { NONE = 0, SHAPE = 1, JOINT = 2, CONTACT = 4, ALL = 7 };

    static PhysicsWorld* create(Scene* scene);
    ~PhysicsWorld() override;

    Scene* getScene() const { return m_scene; }
    // Gravity in points per second squared; (0, -98) by default.
    void setGravity(const Vec2& gravity);
    const Vec2& getGravity() const { return m_gravity; }
    void setDebugDrawMask(unsigned mask) { m_debugDrawMask = mask & ALL; }
    unsigned getDebugDrawMask() const { return m_debugDrawMask; }

    // Adds a body (taking it from any other world); it takes its place from its node at once.
    void addBody(PhysicsBody* body);
    void removeBody(PhysicsBody* body);
    const std::vector<PhysicsBody*>& getBodies() const { return m_bodies; }
    // Adds a joint whose two bodies are in this world; false (logged) otherwise.
    bool addJoint(PhysicsJoint* joint);
    void removeJoint(PhysicsJoint* joint);
    const std::vector<RefPtr<PhysicsJoint>>& getJoints() const { return m_joints; }

    // Advances the simulation by `dt` seconds of frame time.
    void step(float dt);
    // Simulated time so far (whole steps).
    double getTime() const { return m_steps * double(kStep); }

    // The debug view of the last state (shapes, joints, contacts as the mask asks) in scene space.
    DrawNode* updateDebugDraw();

  private:
    friend class PhysicsBody;
    friend class Scene;
    explicit PhysicsWorld(Scene* scene);
    void addShapePieces(PhysicsShape* shape);
    void removeShapePieces(PhysicsShape* shape);
    void detachScene() { m_scene = nullptr; }
    // Node to body before the steps (with the sleep and wake requests), body to node after them.
    // `steps`: the steps about to run (0: none, the body jumps to its node's place).
    void pullFromNode(PhysicsBody* body, int steps);
    void syncConstraints(PhysicsJoint* joint);
    void updateMembership(PhysicsBody* body);
    void pullFromNodes(int steps);
    void pushToNodes();
    // Static bodies that travelled to their nodes' places stop there.
    void endGlides();
    // Bodies the last step lost (their motion no longer a usable number) become static where they are.
    void freezeRunaways();
    bool inScene(PhysicsBody* body) const;

    Scene* m_scene;
    cpSpace* m_space;
    Vec2 m_gravity;
    unsigned m_debugDrawMask = NONE;
    std::vector<PhysicsBody*> m_bodies;
    std::vector<RefPtr<PhysicsJoint>> m_joints;
    double m_pending = 0;
    long long m_steps = 0;
    RefPtr<DrawNode> m_debugNode;
};

}  // namespace engine
