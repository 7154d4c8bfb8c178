#pragma once

#include <vector>

#include "engine/event/EventListener.h"

namespace kel {

// Direct touch, keyboard and accelerometer input for classes that want it without a layout handler.
// Listeners use fixed priorities, so they work whether or not the owner is a node on the stage.
class KelInputDelegate {
  public:
    KelInputDelegate() = default;
    KelInputDelegate(const KelInputDelegate&) = delete;
    KelInputDelegate& operator=(const KelInputDelegate&) = delete;
    virtual ~KelInputDelegate();

    virtual bool isTouchEnabled() const { return m_touchEnabled; }
    virtual void setTouchEnabled(bool enabled);
    virtual bool isAccelerometerEnabled() const { return m_accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    virtual bool isKeypadEnabled() const { return m_keypadEnabled; }
    virtual void setKeypadEnabled(bool enabled);
    // 0: all touches at once; 1: one touch at a time.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const { return m_touchMode; }
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() const { return m_touchPriority; }

    virtual void onAcceleration(engine::Acceleration*, engine::Event*) {}
    virtual void onKeyPressed(engine::KeyCode, engine::Event*) {}
    virtual void onKeyReleased(engine::KeyCode, engine::Event*) {}
    virtual bool onTouchBegan(engine::Touch*, engine::Event*) { return false; }
    virtual void onTouchMoved(engine::Touch*, engine::Event*) {}
    virtual void onTouchEnded(engine::Touch*, engine::Event*) {}
    virtual void onTouchCancelled(engine::Touch*, engine::Event*) {}
    virtual void onTouchesBegan(const std::vector<engine::Touch*>&, engine::Event*) {}
    virtual void onTouchesMoved(const std::vector<engine::Touch*>&, engine::Event*) {}
    virtual void onTouchesEnded(const std::vector<engine::Touch*>&, engine::Event*) {}
    virtual void onTouchesCancelled(const std::vector<engine::Touch*>&, engine::Event*) {}

  protected:
    engine::EventListener* m_touchListener = nullptr;
    engine::EventListener* m_accelerometerListener = nullptr;
    engine::EventListener* m_keyboardListener = nullptr;
    bool m_touchEnabled = false;
    int m_touchMode = 0;
    int m_touchPriority = -1;
    bool m_accelerometerEnabled = false;
    bool m_keypadEnabled = false;

  private:
    static void removeListener(engine::EventListener*& listener);
};

}  // namespace kel
