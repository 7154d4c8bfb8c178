#pragma once

#include "engine/scene/Node.h"

namespace engine {

class PhysicsWorld;

// Root of a running tree; its content size is the window size. A physics scene owns a physics world and
// steps it with its frames while it is on the stage.
class Scene : public Node {
  public:
    static Scene* create();
    static Scene* createWithPhysics();
    Scene();
    ~Scene() override;
    bool init() override;
    const char* getTypeName() const override { return "Scene"; }
    void onEnter() override;
    PhysicsWorld* getPhysicsWorld() const { return m_physicsWorld; }
    // A frame of this scene as the running scene, `base` mapping design points to canvas pixels: the scene
    // graph by default; a transition records both of its scenes.
    virtual void recordFrame(DrawRecorder& recorder, const AffineTransform& base);
    // A physics scene's debug view goes over everything in it.
    void recordOverlay(DrawRecorder& recorder, const DrawState& state) override;

  protected:
    PhysicsWorld* m_physicsWorld = nullptr;
};

// A node whose content size is the window size, with input switches whose handlers do nothing by default.
class Layer : public Node {
  public:
    static Layer* create();
    Layer();
    ~Layer() override;
    bool init() override;
    const char* getTypeName() const override { return "Layer"; }

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return m_touchEnabled; }
    void setKeyboardEnabled(bool enabled);
    bool isKeyboardEnabled() const { return m_keyboardEnabled; }
    void setAccelerometerEnabled(bool enabled);
    bool isAccelerometerEnabled() const { return m_accelerometerEnabled; }

  private:
    bool m_touchEnabled = false;
    bool m_keyboardEnabled = false;
    bool m_accelerometerEnabled = false;
    class EventListener* m_touchListener = nullptr;
    class EventListener* m_keyboardListener = nullptr;
    class EventListener* m_accelListener = nullptr;
};

}  // namespace engine
