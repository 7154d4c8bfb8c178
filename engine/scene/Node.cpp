/*
 * Implements a scene-graph node: tree membership, life on and off the stage, inherited opacity and
 * colour, and the transforms between node, parent and world space. insertChild and detachChild
 * pair the parent's reference with the child's m_parent pointer; a newly inserted child is
 * appended and sorted into place when getChildren is next called. m_running links the tree to the
 * services reached through Director: actions and timers started off the stage begin paused,
 * onEnter resumes them and onExit pauses them. Hooks run user code that may change the tree, so
 * the enter, exit and cleanup walks work on retained copies.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/action/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {
// One counter serves every parent, so a child that is removed and added again gets a higher number
// and goes behind siblings of equal z-order.
unsigned g_globalOrderOfArrival = 1;
const std::string kUpdateKey = "__update";
}  // namespace

Node* Node::create() {
    auto* n = new Node();
    n->autorelease();
    return n;
}

Node::Node() {}

Node::~Node() {
    Director* director = Director::getInstance();
    // The three services file their entries under this node's address, so the entries have to go
    // before the memory does.
    director->getEventDispatcher()->removeEventListenersForTarget(this);
    director->getActionManager()->removeAllActionsFromTarget(this);
    director->getScheduler()->unscheduleAllForTarget(this);
    for (Node* child : m_children) {
        // A child that someone else still retains outlives this node and must not keep a pointer
        // to it.
        child->m_parent = nullptr;
        child->release();
    }
    m_children.clear();
    for (Component* c : m_components) {
        // addComponent on a second node changes the owner without detaching the component here, so
        // the owner is cleared only if it is still this node.
        if (c->getOwner() == this) c->setOwner(nullptr);
        c->release();
    }
    m_components.clear();
    if (m_physicsBody) {
        m_physicsBody->setNode(nullptr);
        m_physicsBody->release();
    }
}

void Node::setPosition(const Vec2& position) {
    m_position = position;
}
void Node::setAnchorPoint(const Vec2& anchor) {
    m_anchorPoint = anchor;
}
void Node::setContentSize(const Size& size) {
    m_contentSize = size;
}
void Node::setScaleX(float s) {
    m_scaleX = s;
}
void Node::setScaleY(float s) {
    m_scaleY = s;
}
void Node::setRotation(float degrees) {
    m_rotation = degrees;
}

void Node::setOpacity(uint8_t opacity) {
    m_opacity = opacity;
    uint8_t parentOpacity = 255;
    // A parent that does not cascade counts as 255, which leaves the node's own opacity unchanged.
    if (m_parent && m_parent->isCascadeOpacityEnabled()) parentOpacity = m_parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

// The product is rounded down: opacity 128 under a parent at 128 gives 16384 / 255, shown as 64.
// With cascading on, the result goes to the children, which do the same, so the walk down a branch
// stops at the first node that does not cascade.
void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // Under an opaque parent (nearly always) the product is the node's own opacity.
    m_displayedOpacity = parentOpacity == 255 ? m_opacity : uint8_t(m_opacity * parentOpacity / 255);
    if (m_cascadeOpacity) propagateDisplayedOpacity();
}

void Node::propagateDisplayedOpacity() {
    for (Node* child : m_children)
        child->updateDisplayedOpacity(m_displayedOpacity);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (m_cascadeOpacity == enabled) return;
    m_cascadeOpacity = enabled;
    if (enabled) {
        propagateDisplayedOpacity();
    } else {
        // The children still hold products made with this node's opacity; a neutral 255 returns
        // them to their own values.
        for (Node* child : m_children)
            child->updateDisplayedOpacity(255);
    }
}

void Node::setColor(const Color3B& color) {
    m_color = color;
    Color3B parentColor = Color3B::WHITE;
    if (m_parent && m_parent->isCascadeColorEnabled()) parentColor = m_parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& parent) {
    // Under a white parent (nearly always) the product is the node's own colour.
    if (parent.r == 255 && parent.g == 255 && parent.b == 255)
        m_displayedColor = m_color;
    else
        m_displayedColor = Color3B(uint8_t(m_color.r * parent.r / 255), uint8_t(m_color.g * parent.g / 255),
                                   uint8_t(m_color.b * parent.b / 255));
    if (m_cascadeColor) propagateDisplayedColor();
}

void Node::propagateDisplayedColor() {
    for (Node* child : m_children)
        child->updateDisplayedColor(m_displayedColor);
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (m_cascadeColor == enabled) return;
    m_cascadeColor = enabled;
    if (enabled) {
        propagateDisplayedColor();
    } else {
        for (Node* child : m_children)
            child->updateDisplayedColor(Color3B::WHITE);
    }
}

void Node::setUserObject(Ref* object) {
    m_userObject = object;
}

// ---- hierarchy ----

void Node::addChild(Node* child) {
    // The null test only protects the read of the child's z-order; the overload called here turns
    // null away.
    addChild(child, child ? child->m_localZOrder : 0);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) return;
    // Set before the child is added, so onChildAdded and the child's enter hooks already see the
    // tag.
    child->setTag(tag);
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) return;
    child->setName(name);
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child || child == this) return;
    if (child->m_parent) {
        engine::Ref* keep = child;
        // The old parent may hold the last reference, so this one bridges the gap until
        // insertChild retains. Passing false skips cleanup, so the child's actions and timers move
        // with it.
        keep->retain();
        child->m_parent->removeChild(child, false);
        insertChild(child, localZOrder);
        keep->release();
    } else {
        insertChild(child, localZOrder);
    }
    onChildAdded(child);
    // onChildAdded may already have brought the child onto the stage, hence the second test.
    if (m_running && !child->m_running) child->onEnter();
}

void Node::insertChild(Node* child, int z) {
    child->retain();
    child->m_parent = this;
    child->m_localZOrder = z;
    child->m_orderOfArrival = g_globalOrderOfArrival++;
    // Room for a few children at once rather than growing one by one from the first.
    if (m_children.capacity() == 0) m_children.reserve(4);
    m_children.push_back(child);
    // The child was appended whatever its z-order; marking the list lets several additions share
    // one sort.
    m_reorderDirty = true;
    // Recomputed on every insertion, because the displayed values may still carry the product of a
    // former parent.
    child->updateDisplayedOpacity(m_cascadeOpacity ? m_displayedOpacity : 255);
    child->updateDisplayedColor(m_cascadeColor ? m_displayedColor : Color3B::WHITE);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->m_parent != this) return;
    detachChild(child, cleanup);
}

void Node::detachChild(Node* child, bool cleanup) {
    // Keep the child alive through its exit hooks even if they drop other references.
    child->retain();
    // The exit and cleanup hooks run while the child is still attached, so they can still reach
    // its parent and scene.
    if (child->m_running) child->onExit();
    if (cleanup) child->cleanup();
    // Looked up only after the hooks, which may have sorted or changed the list. If a hook already
    // removed the child, nothing is found and the parent's reference is not dropped twice.
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end()) {
        m_children.erase(it);
        child->m_parent = nullptr;
        child->release();  // the parent's reference
    }
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* c = getChildByName(name)) removeChild(c, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // The list is read afresh each round, so children added by an exit hook are removed as well.
    // Taking from the back avoids shifting the rest.
    while (!m_children.empty())
        detachChild(m_children.back(), cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (m_parent) m_parent->removeChild(this, cleanup);
}

// Searches direct children only; among equal tags the first in z-order wins.
Node* Node::getChildByTag(int tag) const {
    for (Node* c : getChildren())
        if (c->m_tag == tag) return c;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* c : getChildren())
        if (c->m_name == name) return c;
    return nullptr;
}

const std::vector<Node*>& Node::getChildren() const {
    // The reference is to the live list: adding, removing or re-sorting children during a loop
    // over it breaks that loop, so code that calls hooks should copy it first.
    sortAllChildren();
    return m_children;
}

void Node::sortAllChildren() const {
    if (!m_reorderDirty) return;
    // Children with (z, arrival) of (1, 5), (0, 7) and (0, 6) end up as (0, 6), (0, 7), (1, 5).
    std::stable_sort(m_children.begin(), m_children.end(), [](const Node* a, const Node* b) {
        if (a->m_localZOrder != b->m_localZOrder) return a->m_localZOrder < b->m_localZOrder;
        return a->m_orderOfArrival < b->m_orderOfArrival;
    });
    m_reorderDirty = false;
}

void Node::setLocalZOrder(int z) {
    m_localZOrder = z;
    // The arrival number stays, so among equal z-orders the node takes its place by when it was
    // inserted, not by when its z-order changed.
    if (m_parent) m_parent->m_reorderDirty = true;
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->m_parent)
        n = n->m_parent;
    // Null when the topmost ancestor is not a Scene, as in a subtree that has not been attached to
    // one.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// ---- stage ----

void Node::onEnter() {
    // A callback or hook may remove this node from its parent; the extra reference keeps it alive
    // to the end of the method.
    retain();
    // Set before any callback, so that a child added by one enters at once through addChild.
    m_running = true;
    if (m_onEnterCallback) {
        auto cb = m_onEnterCallback;  // the callback may replace itself
        cb();
    }
    std::vector<RefPtr<Component>> comps(m_components.begin(), m_components.end());
    for (auto& c : comps)
        c->onEnter();
    // Children added during the sequence enter exactly once: either inside addChild (we are running) or here.
    std::vector<RefPtr<Node>> kids(getChildren().begin(), getChildren().end());
    // Every condition is tested again for each child, since an earlier sibling's hook may have
    // moved it, entered it or taken this node off the stage.
    for (auto& k : kids)
        if (k->m_parent == this && !k->m_running && m_running) k->onEnter();
    if (m_running) resume();
    release();
}

void Node::onExit() {
    retain();
    if (m_onExitCallback) {
        auto cb = m_onExitCallback;
        cb();
    }
    std::vector<RefPtr<Component>> comps(m_components.begin(), m_components.end());
    for (auto& c : comps)
        c->onExit();
    // A child added meanwhile (by a sibling's exit hook, say) entered because this node still runs; it
    // leaves with the others, so no child stays on the stage under a node that left it.
    for (;;) {
        // Each round collects the children still running, until none is left. An override of
        // onExit must therefore call this base version: a child whose m_running stayed true would
        // keep the loop going for ever.
        std::vector<RefPtr<Node>> kids;
        for (Node* k : getChildren())
            if (k->m_running) kids.emplace_back(k);
        if (kids.empty()) break;
        for (auto& k : kids)
            if (k->m_parent == this && k->m_running) k->onExit();
    }
    m_running = false;
    // Timers and actions are only paused here and resume on the next onEnter; cleanup is what
    // removes them.
    pause();
    release();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    // Stopping reaches the whole subtree, whether or not its nodes are running.
    std::vector<RefPtr<Node>> kids(m_children.begin(), m_children.end());
    for (auto& k : kids)
        k->cleanup();
}

// ---- components ----

bool Node::addComponent(Component* component) {
    if (!component) return false;
    if (std::find(m_components.begin(), m_components.end(), component) != m_components.end()) return false;
    component->retain();
    // The owner and the list entry are in place before onAdd, so the hook can already use the
    // node.
    component->setOwner(this);
    m_components.push_back(component);
    component->onAdd();
    if (m_running) component->onEnter();
    return true;
}

Component* Node::getComponent(const std::string& name) const {
    for (Component* c : m_components)
        if (c->getName() == name) return c;
    return nullptr;
}

bool Node::removeComponent(Component* component) {
    auto it = std::find(m_components.begin(), m_components.end(), component);
    if (it == m_components.end()) return false;
    // Erasing the entry does not drop the node's reference; that is released last, which keeps the
    // component alive through onExit and onRemove.
    m_components.erase(it);
    if (m_running) component->onExit();
    component->onRemove();
    if (component->getOwner() == this) component->setOwner(nullptr);
    component->release();
    return true;
}

bool Node::removeComponent(const std::string& name) {
    Component* c = getComponent(name);
    return c ? removeComponent(c) : false;
}

void Node::removeAllComponents() {
    while (!m_components.empty())
        removeComponent(m_components.back());
}

// ---- actions and timers ----

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // The last argument starts the action paused when the node is off the stage; resume, called
    // from onEnter, sets it going.
    Director::getInstance()->getActionManager()->addAction(action, this, !m_running);
    return action;
}

void Node::stopAction(Action* action) {
    Director::getInstance()->getActionManager()->removeAction(action);
}
void Node::stopAllActions() {
    Director::getInstance()->getActionManager()->removeAllActionsFromTarget(this);
}
void Node::stopActionByTag(int tag) {
    Director::getInstance()->getActionManager()->removeActionByTag(tag, this);
}
void Node::stopAllActionsByTag(int tag) {
    Director::getInstance()->getActionManager()->removeAllActionsByTag(tag, this);
}
Action* Node::getActionByTag(int tag) const {
    return Director::getInstance()->getActionManager()->getActionByTag(tag, this);
}
size_t Node::getNumberOfRunningActions() const {
    return Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(this);
}

void Node::schedule(SchedulerFunc callback, float interval, const std::string& key) {
    Director::getInstance()->getScheduler()->schedule(std::move(callback), this, interval,
                                                      Scheduler::REPEAT_FOREVER, 0.0f, !m_running, key);
}

void Node::schedule(SchedulerFunc callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    Director::getInstance()->getScheduler()->schedule(std::move(callback), this, interval, repeat, delay,
                                                      !m_running, key);
}

void Node::scheduleOnce(SchedulerFunc callback, float delay, const std::string& key) {
    Director::getInstance()->getScheduler()->schedule(std::move(callback), this, 0.0f, 0, delay, !m_running,
                                                      key);
}

void Node::unschedule(const std::string& key) {
    Director::getInstance()->getScheduler()->unschedule(key, this);
}
void Node::unscheduleAllCallbacks() {
    Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
}
bool Node::isScheduled(const std::string& key) const {
    return Director::getInstance()->getScheduler()->isScheduled(key, const_cast<Node*>(this));
}

void Node::scheduleUpdate() {
    // The lambda holds a plain pointer to the node, which is sound because the destructor
    // unschedules everything filed under it.
    schedule([this](float dt) { update(dt); }, 0.0f, kUpdateKey);
}
void Node::unscheduleUpdate() {
    unschedule(kUpdateKey);
}

// Affects this node alone; children are paused by their own onExit.
void Node::pause() {
    Director* d = Director::getInstance();
    d->getScheduler()->pauseTarget(this);
    d->getActionManager()->pauseTarget(this);
    d->getEventDispatcher()->pauseEventListenersForTarget(this);
}

void Node::resume() {
    Director* d = Director::getInstance();
    d->getScheduler()->resumeTarget(this);
    d->getActionManager()->resumeTarget(this);
    d->getEventDispatcher()->resumeEventListenersForTarget(this);
}

// ---- geometry ----

AffineTransform Node::getNodeToParentTransform() const {
    float rad = degreesToRadians(m_rotation);
    float cs = std::cos(rad), sn = std::sin(rad);
    float sx = m_scaleX;
    // The squeeze acts along the node's own x axis, before rotation: at 60 degrees the cosine is
    // 0.5 and the node is drawn at half its width.
    if (m_cameraAngleZ != 0) sx *= std::cos(degreesToRadians(m_cameraAngleZ));
    // The columns (a, b) and (c, d) are the images of the node's x and y axes. At 90 degrees and
    // scale 1 the x axis maps to (0, -1), so what pointed right now points down.
    AffineTransform t;
    // Clockwise rotation in a y-up space.
    t.a = sx * cs;
    t.b = -sx * sn;
    t.c = m_scaleY * sn;
    t.d = m_scaleY * cs;
    Vec2 ap = getAnchorPointInPoints();
    // The translation is chosen so that the anchor point lands exactly on m_position. With
    // position (100, 50), size 40 x 20, anchor (0.5, 0.5), scale 2 and no rotation, the anchor is
    // (20, 10) and the translation (60, 30).
    t.tx = m_position.x - (t.a * ap.x + t.c * ap.y);
    t.ty = m_position.y - (t.b * ap.x + t.d * ap.y);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    // Each ancestor's transform goes on the left, so a point passes through the node's own
    // transform first and the root's last. Nothing is cached, so the cost grows with depth.
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = m_parent; p; p = p->m_parent)
        t = p->getNodeToParentTransform().concat(t);
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().inverse();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}
Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // Measured from the anchor point instead of the bottom-left corner: with the anchor at (20,
    // 10), node point (25, 10) becomes (5, 0).
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}
Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Rect Node::getBoundingBox() const {
    // The box covers this node's own content rectangle in the parent's space; children that reach
    // beyond it are not counted.
    const Size& size = getContentSize();
    return getNodeToParentTransform().applyRect(Rect(0, 0, size.width, size.height));
}

void Node::setPhysicsBody(PhysicsBody* body) {
    if (body == m_physicsBody) return;
    if (body) body->retain();
    if (m_physicsBody) {
        // The old body may be retained elsewhere, so its link back to this node is cut before the
        // reference is released.
        m_physicsBody->setNode(nullptr);
        m_physicsBody->release();
    }
    m_physicsBody = body;
    if (body) body->setNode(this);
}

}  // namespace engine
