/*
 * Sets up the root node of a running tree and the input switches of a layer. A physics scene takes
 * its own reference to the world, steps it from a keyed timer that is set up on entering the
 * stage, and detaches and releases it in the destructor. Each layer switch creates a listener tied
 * to the layer's place in the scene graph when turned on, and removes it when turned off.
 */
#include "engine/scene/Scene.h"

#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListener.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

Scene* Scene::create() {
    auto* s = new Scene();
    s->init();
    s->autorelease();
    return s;
}

Scene* Scene::createWithPhysics() {
    Scene* s = create();
    s->m_physicsWorld = PhysicsWorld::create(s);
    // This reference belongs to the scene and is matched by the release in the destructor.
    s->m_physicsWorld->retain();
    return s;
}

Scene::Scene() = default;

Scene::~Scene() {
    if (m_physicsWorld) {
        // The world may be held elsewhere; it must not point at a scene that is gone.
        m_physicsWorld->detachScene();
        m_physicsWorld->release();
    }
}

void Scene::onEnter() {
    Node::onEnter();
    // Scheduled here rather than once at creation: a cleanup on the way off the stage drops timers.
    static const std::string kPhysicsKey = "physicsWorld";
    // The key shows whether the timer survived since the last onEnter. Adding it again would risk
    // stepping the world twice per frame.
    if (m_physicsWorld && !isScheduled(kPhysicsKey))
        schedule([this](float dt) { m_physicsWorld->step(dt); }, 0.0f, kPhysicsKey);
}

bool Scene::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

Layer* Layer::create() {
    auto* l = new Layer();
    l->init();
    l->autorelease();
    return l;
}

Layer::Layer() = default;

Layer::~Layer() {
    safeRelease(m_touchListener);
    safeRelease(m_keyboardListener);
    safeRelease(m_accelListener);
}

bool Layer::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

void Layer::setTouchEnabled(bool enabled) {
    // Repeating the current state does nothing, so a second enable cannot register another
    // listener and lose the pointer to the first.
    if (enabled == m_touchEnabled) return;
    m_touchEnabled = enabled;
    auto* d = Director::getInstance()->getEventDispatcher();
    if (enabled) {
        auto* l = EventListenerTouchOneByOne::create();
        // Claims nothing by default, so touches pass to the nodes behind.
        l->onTouchBegan = [](Touch*, Event*) { return false; };
        d->addEventListenerWithSceneGraphPriority(l, this);
        m_touchListener = l;
        // The layer holds its own reference, so the pointer stays valid for the later removal
        // whatever the dispatcher does with the listener. It is given back on disabling or in the
        // destructor.
        l->retain();
    } else if (m_touchListener) {
        d->removeEventListener(m_touchListener);
        safeRelease(m_touchListener);
    }
}

void Layer::setKeyboardEnabled(bool enabled) {
    if (enabled == m_keyboardEnabled) return;
    m_keyboardEnabled = enabled;
    auto* d = Director::getInstance()->getEventDispatcher();
    if (enabled) {
        auto* l = EventListenerKeyboard::create();
        d->addEventListenerWithSceneGraphPriority(l, this);
        m_keyboardListener = l;
        l->retain();
    } else if (m_keyboardListener) {
        // Removal comes before the release, while the layer's reference still keeps the listener
        // alive.
        d->removeEventListener(m_keyboardListener);
        safeRelease(m_keyboardListener);
    }
}

void Layer::setAccelerometerEnabled(bool enabled) {
    if (enabled == m_accelerometerEnabled) return;
    m_accelerometerEnabled = enabled;
    auto* d = Director::getInstance()->getEventDispatcher();
    if (enabled) {
        auto* l = EventListenerAcceleration::create(nullptr);
        d->addEventListenerWithSceneGraphPriority(l, this);
        m_accelListener = l;
        l->retain();
    } else if (m_accelListener) {
        d->removeEventListener(m_accelListener);
        safeRelease(m_accelListener);
    }
}

}  // namespace engine
