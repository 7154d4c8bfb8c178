/*
 * Turns touch events into a pressed look and into touch and click callbacks, and keeps a separate
 * list of display children in z order. canTakeTouchAt decides whether a touch is accepted; after
 * that, each step is reported to the ancestor widgets before the widget's own callback runs.
 * cancelTouchForScroll marks a touch as taken over, and that mark together with the highlight
 * decides whether the release is a click or a cancel.
 */
#include "engine/ui/Widget.h"

#include <algorithm>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"

namespace engine {
namespace ui {

// An empty name, an unknown frame or a missing texture gives the zero size, so callers need no
// null check.
Size textureRefSize(const TextureRef& ref) {
    if (ref.file.empty()) return Size::ZERO;
    if (ref.type == TextureResType::PLIST) {
        SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(ref.file);
        return frame ? frame->getOriginalSize() : Size::ZERO;
    }
    Texture2D* tex = TextureCache::getInstance()->addImage(ref.file);
    return tex ? tex->getContentSize() : Size::ZERO;
}

Widget* Widget::create() {
    return createAutoreleased<Widget>();
}

Widget::Widget() {
    m_anchorPoint = Vec2(0.5f, 0.5f);
}

Widget::~Widget() {
    // The listener's handlers capture this as a raw pointer, so it must leave the dispatcher
    // before the widget is gone.
    if (m_touchListener) {
        Director::getInstance()->getEventDispatcher()->removeEventListener(m_touchListener);
        m_touchListener->release();
        m_touchListener = nullptr;
    }
}

bool Widget::init() {
    return true;
}

void Widget::setContentSize(const Size& size) {
    Node::setContentSize(size);
    // Called even when the size is unchanged, so overrides of the hook must cope with repeated
    // calls.
    onSizeChanged();
}

void Widget::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The base call goes first because the protected children take the resulting
    // m_displayedOpacity as their parent's value.
    Node::updateDisplayedOpacity(parentOpacity);
    for (auto& c : m_protectedChildren)
        c->updateDisplayedOpacity(m_displayedOpacity);
}

void Widget::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    for (auto& c : m_protectedChildren)
        c->updateDisplayedColor(m_displayedColor);
}

// Sets both the touch state and the look. setBright alone changes only the look, and the widget
// goes on taking touches.
void Widget::setEnabled(bool enabled) {
    m_enabled = enabled;
    setBright(enabled);
}

void Widget::setBright(bool bright) {
    m_bright = bright;
    // Without this, a widget dimmed during a press would look pressed when it becomes bright
    // again.
    if (!bright) m_highlighted = false;
    updatePressState();
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted == m_highlighted) return;
    m_highlighted = highlighted;
    updatePressState();
}

// The disabled look wins over the pressed one, so highlighting a widget that is not bright changes
// the flag but not the look.
void Widget::updatePressState() {
    if (!m_bright)
        onPressStateChangedToDisabled();
    else if (m_highlighted)
        onPressStateChangedToPressed();
    else
        onPressStateChangedToNormal();
}

void Widget::setSwallowTouches(bool swallow) {
    // Kept in the member as well, so a listener created later by setTouchEnabled starts with the
    // same setting.
    m_swallowTouches = swallow;
    if (m_touchListener) m_touchListener->setSwallowTouches(swallow);
}

void Widget::setTouchEnabled(bool enabled) {
    // Without this return, enabling twice would replace the pointer and leave the first listener
    // registered.
    if (enabled == m_touchEnabled) return;
    m_touchEnabled = enabled;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (enabled) {
        m_touchListener = new EventListenerTouchOneByOne();
        m_touchListener->setSwallowTouches(m_swallowTouches);
        // The handlers call virtual methods, so a subclass changes touch handling by overriding
        // them.
        m_touchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        m_touchListener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        m_touchListener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        m_touchListener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        dispatcher->addEventListenerWithSceneGraphPriority(m_touchListener, this);
    } else if (m_touchListener) {
        dispatcher->removeEventListener(m_touchListener);
        // Gives up the reference held since new, after the dispatcher has let go of the listener.
        m_touchListener->release();
        m_touchListener = nullptr;
    }
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    // Testing in node space accounts for the widget's position, scale and rotation.
    Vec2 p = convertToNodeSpace(worldPoint);
    return Rect(0, 0, m_contentSize.width, m_contentSize.height).containsPoint(p);
}

// Rejects a point on a part of the widget that a clipping ancestor cuts off, such as a row
// scrolled partly out of a list.
bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) const {
    for (Node* n = getParent(); n; n = n->getParent()) {
        auto* w = dynamic_cast<Widget*>(n);
        if (w && w->isClippingEnabledForHitTest() && !w->hitTest(worldPoint)) return false;
    }
    return true;
}

// A hidden ancestor or a disabled ancestor widget blocks the touch too, but an ancestor with touch
// merely switched off does not.
bool Widget::canTakeTouchAt(const Vec2& worldPoint) const {
    if (!isVisible() || !m_enabled || !m_touchEnabled) return false;
    for (Node* n = getParent(); n; n = n->getParent()) {
        if (!n->isVisible()) return false;
        auto* w = dynamic_cast<Widget*>(n);
        if (w && !w->isEnabled()) return false;
    }
    return hitTest(worldPoint) && isClippingParentContainsPoint(worldPoint);
}

// Plain nodes in between are skipped, so the result need not be the direct parent.
Widget* Widget::getWidgetParent() const {
    for (Node* n = getParent(); n; n = n->getParent())
        if (auto* w = dynamic_cast<Widget*>(n)) return w;
    return nullptr;
}

bool Widget::onTouchBegan(Touch* touch, Event*) {
    m_hitted = false;
    m_touchTakenByScroll = false;
    m_touchBeganPosition = touch->getLocation();
    if (!canTakeTouchAt(m_touchBeganPosition)) return false;
    m_hitted = true;
    // Ancestors and callbacks may drop the last reference to the widget, so it is held until the
    // method returns.
    RefPtr<Widget> keep(this);
    setHighlighted(true);
    propagateTouchEvent(TouchEventType::BEGAN, touch);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    RefPtr<Widget> keep(this);
    m_touchMovePosition = touch->getLocation();
    propagateTouchEvent(TouchEventType::MOVED, touch);
    // Ancestors keep getting the moves of a touch that was taken over, while the widget's own
    // highlight and callback stay still.
    if (m_touchTakenByScroll) return;
    setHighlighted(hitTest(m_touchMovePosition));
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    RefPtr<Widget> keep(this);
    m_touchEndPosition = touch->getLocation();
    propagateTouchEvent(TouchEventType::ENDED, touch);
    // Read after the ancestors have had their chance to take the touch, and before the highlight
    // is cleared. It relies on the highlight from the last move, so a finger that left the widget
    // and came back still clicks.
    bool inside = m_highlighted && !m_touchTakenByScroll;
    setHighlighted(false);
    if (inside)
        releaseUpEvent();
    else
        cancelUpEvent();
    m_touchTakenByScroll = false;
}

void Widget::onTouchCancelled(Touch* touch, Event*) {
    RefPtr<Widget> keep(this);
    propagateTouchEvent(TouchEventType::CANCELED, touch);
    setHighlighted(false);
    cancelUpEvent();
    m_touchTakenByScroll = false;
}

void Widget::propagateTouchEvent(TouchEventType type, Touch* touch) {
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(type, this, touch);
}

// Passes the event up with the original sender unchanged. An override that does not forward it
// ends the chain there.
void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(type, sender, touch);
}

// Only the highlight goes at once; the CANCELED callback follows when the touch ends or is
// cancelled.
void Widget::cancelTouchForScroll() {
    if (m_touchTakenByScroll) return;
    m_touchTakenByScroll = true;
    setHighlighted(false);
}

void Widget::pushDownEvent() {
    RefPtr<Widget> keep(this);
    if (m_touchCallback) m_touchCallback(this, TouchEventType::BEGAN);
}

void Widget::moveEvent() {
    RefPtr<Widget> keep(this);
    if (m_touchCallback) m_touchCallback(this, TouchEventType::MOVED);
}

void Widget::releaseUpEvent() {
    RefPtr<Widget> keep(this);
    // Copies: a callback may replace the listeners while it runs.
    auto touchCb = m_touchCallback;
    auto clickCb = m_clickCallback;
    // ENDED is reported before the click, and the click still follows if the first callback
    // replaces the listeners.
    if (touchCb) touchCb(this, TouchEventType::ENDED);
    if (clickCb) clickCb(this);
}

void Widget::cancelUpEvent() {
    RefPtr<Widget> keep(this);
    auto touchCb = m_touchCallback;
    if (touchCb) touchCb(this, TouchEventType::CANCELED);
}

void Widget::addProtectedChild(Node* child, int z) {
    if (!child) return;
    // The z order must be set before the search below, which places the child by it.
    child->setLocalZOrder(z);
    child->updateDisplayedOpacity(m_displayedOpacity);
    child->updateDisplayedColor(m_displayedColor);
    // Widgets hold a few display parts (images, a title): room for them at once.
    if (m_protectedChildren.capacity() == 0) m_protectedChildren.reserve(4);
    auto byZ = [](const RefPtr<Node>& a, const RefPtr<Node>& b) {
        return a->getLocalZOrder() < b->getLocalZOrder();
    };
    // Changing a child's z after it was added can leave the list unsorted, and the binary search
    // would then be wrong. In a sorted list with z -1, 0, 0, 2, a new child of z 0 goes to index
    // 3.
    if (std::is_sorted(m_protectedChildren.begin(), m_protectedChildren.end(), byZ)) {
        // Already in order: the new child goes after those of its z, as the stable sort would place it,
        // without the sort's temporary buffer.
        auto at =
            std::upper_bound(m_protectedChildren.begin(), m_protectedChildren.end(), child->getLocalZOrder(),
                             [](int zorder, const RefPtr<Node>& n) { return zorder < n->getLocalZOrder(); });
        m_protectedChildren.insert(at, RefPtr<Node>(child));
        return;
    }
    m_protectedChildren.emplace_back(child);
    std::stable_sort(m_protectedChildren.begin(), m_protectedChildren.end(), byZ);
}

// Drops the list's reference, which may be the child's last. A node that is not in the list
// changes nothing.
void Widget::removeProtectedChild(Node* child) {
    m_protectedChildren.erase(std::remove(m_protectedChildren.begin(), m_protectedChildren.end(), child),
                              m_protectedChildren.end());
}

}  // namespace ui
}  // namespace engine
