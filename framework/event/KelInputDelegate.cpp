/*
 * Switches touch, accelerometer and keyboard listeners on and off and forwards their events to the
 * class's virtual hooks. Each setter returns early when nothing changes; otherwise it removes the
 * old listener and, when enabling, creates, retains and registers a new one. The listeners capture
 * a plain this pointer and are not tied to a node, so the destructor has to take them out of the
 * dispatcher.
 */
#include "framework/event/KelInputDelegate.h"

#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/platform/Device.h"

namespace kel {

namespace {
engine::EventDispatcher* dispatcher() {
    return engine::Director::getInstance()->getEventDispatcher();
}
}  // namespace

KelInputDelegate::~KelInputDelegate() {
    removeListener(m_touchListener);
    removeListener(m_accelerometerListener);
    removeListener(m_keyboardListener);
    engine::Device::setAccelerometerEnabled(false);
}

// Undoes a setter's registration and its retain. The pointer is taken by reference so that the
// member itself becomes null, which makes a second call harmless.
void KelInputDelegate::removeListener(engine::EventListener*& listener) {
    if (!listener) return;
    dispatcher()->removeEventListener(listener);
    listener->release();
    listener = nullptr;
}

void KelInputDelegate::setTouchEnabled(bool enabled) {
    if (m_touchEnabled == enabled) return;
    m_touchEnabled = enabled;
    removeListener(m_touchListener);
    if (!enabled) return;
    // Mode 1 gets the single-touch listener; any other value falls to the all-at-once one.
    if (m_touchMode == 1) {
        auto* l = engine::EventListenerTouchOneByOne::create();
        l->setSwallowTouches(true);
        l->onTouchBegan = [this](engine::Touch* t, engine::Event* e) { return onTouchBegan(t, e); };
        l->onTouchMoved = [this](engine::Touch* t, engine::Event* e) { onTouchMoved(t, e); };
        l->onTouchEnded = [this](engine::Touch* t, engine::Event* e) { onTouchEnded(t, e); };
        l->onTouchCancelled = [this](engine::Touch* t, engine::Event* e) { onTouchCancelled(t, e); };
        m_touchListener = l;
    } else {
        auto* l = engine::EventListenerTouchAllAtOnce::create();
        l->onTouchesBegan = [this](const std::vector<engine::Touch*>& t, engine::Event* e) {
            onTouchesBegan(t, e);
        };
        l->onTouchesMoved = [this](const std::vector<engine::Touch*>& t, engine::Event* e) {
            onTouchesMoved(t, e);
        };
        l->onTouchesEnded = [this](const std::vector<engine::Touch*>& t, engine::Event* e) {
            onTouchesEnded(t, e);
        };
        l->onTouchesCancelled = [this](const std::vector<engine::Touch*>& t, engine::Event* e) {
            onTouchesCancelled(t, e);
        };
        m_touchListener = l;
    }
    // This reference balances the release in removeListener and keeps the raw member pointer
    // valid.
    m_touchListener->retain();
    dispatcher()->addEventListenerWithFixedPriority(m_touchListener, m_touchPriority);
}

void KelInputDelegate::setTouchMode(int mode) {
    if (m_touchMode == mode) return;
    m_touchMode = mode;
    // The listener type is fixed at creation, so a live listener has to be rebuilt. It takes both
    // calls: setTouchEnabled(true) alone would return early because touch is already enabled.
    // While touch is off, the mode is just stored for the next enable.
    if (m_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void KelInputDelegate::setTouchPriority(int priority) {
    if (m_touchPriority == priority) return;
    m_touchPriority = priority;
    // The priority is handed over at registration, so a change also needs the off-and-on cycle.
    if (m_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void KelInputDelegate::setAccelerometerEnabled(bool enabled) {
    if (m_accelerometerEnabled == enabled) return;
    m_accelerometerEnabled = enabled;
    removeListener(m_accelerometerListener);
    // Comes before the early return so that disabling switches the device's sensor off as well.
    engine::Device::setAccelerometerEnabled(enabled);
    if (!enabled) return;
    m_accelerometerListener = engine::EventListenerAcceleration::create(
        [this](engine::Acceleration* a, engine::Event* e) { onAcceleration(a, e); });
    m_accelerometerListener->retain();
    dispatcher()->addEventListenerWithFixedPriority(m_accelerometerListener, -1);
}

void KelInputDelegate::setKeypadEnabled(bool enabled) {
    if (m_keypadEnabled == enabled) return;
    m_keypadEnabled = enabled;
    removeListener(m_keyboardListener);
    if (!enabled) return;
    auto* l = engine::EventListenerKeyboard::create();
    l->onKeyPressed = [this](engine::KeyCode k, engine::Event* e) { onKeyPressed(k, e); };
    l->onKeyReleased = [this](engine::KeyCode k, engine::Event* e) { onKeyReleased(k, e); };
    m_keyboardListener = l;
    m_keyboardListener->retain();
    dispatcher()->addEventListenerWithFixedPriority(m_keyboardListener, -1);
}

}  // namespace kel
