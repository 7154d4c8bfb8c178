/*
 * Scrolls content by moving one inner container, which holds the view's children, inside a
 * clipping view. Touches come in through the onTouch methods or, from a touched child, through
 * interceptTouchEvent; both lead to handlePress, handleMove and handleRelease. A press stops a
 * running animation, a long enough drag moves the container through moveInner, and a release
 * brings it back inside the bounds. Clamping, jumps and animated scrolls share the range from
 * positionBounds. init has to run first, because it creates the container.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace ui {

namespace {
// A single timer key, so a new scroll replaces the one in progress and a press can cancel it.
const std::string kAutoScrollKey = "__scrollview_auto";
// Beyond the bounds a bouncing drag moves the content at half speed.
constexpr float kOverscrollResistance = 0.5f;
constexpr float kBounceBackTime = 0.2f;
}  // namespace

ScrollInnerContainer* ScrollInnerContainer::create() {
    auto* c = new ScrollInnerContainer();
    c->init();
    c->autorelease();
    return c;
}

// The child is held because Layout::removeChild may drop the last reference while onChildRemoved
// still needs the pointer. A node with another parent is ignored and triggers no callback.
void ScrollInnerContainer::removeChild(Node* child, bool cleanup) {
    if (!child || child->getParent() != this) return;
    RefPtr<Node> keep(child);
    Layout::removeChild(child, cleanup);
    if (onChildRemoved) onChildRemoved(child);
}

// Removes one at a time so onChildRemoved runs for each child. The list is read afresh every
// round, so the callback may itself remove children.
void ScrollInnerContainer::removeAllChildrenWithCleanup(bool cleanup) {
    while (!getChildren().empty())
        removeChild(getChildren().back(), cleanup);
}

ScrollView* ScrollView::create() {
    return createAutoreleased<ScrollView>();
}

ScrollView::ScrollView() {
    m_clippingEnabled = true;
    m_clippingType = ClippingType::SCISSOR;
}

ScrollView::~ScrollView() = default;

bool ScrollView::init() {
    if (!Layout::init()) return false;
    m_inner = ScrollInnerContainer::create();
    m_inner->setName("__innerContainer");
    // m_inner is a plain pointer; being a child of the view is what keeps the container alive.
    Layout::addChild(m_inner, 0);
    setTouchEnabled(true);
    return true;
}

void ScrollView::addChild(Node* child, int localZOrder) {
    if (!child) return;
    if (child == m_inner) {
        Layout::addChild(child, localZOrder);
        return;
    }
    m_inner->addChild(child, localZOrder);
}

void ScrollView::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    if (child == m_inner) return;  // the container stays for the view's lifetime
    if (child->getParent() == m_inner) m_inner->removeChild(child, cleanup);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    m_inner->removeAllChildrenWithCleanup(cleanup);
}

void ScrollView::setDirection(Direction direction) {
    m_direction = direction;
}

const Size& ScrollView::getInnerContainerSize() const {
    return m_inner->getContentSize();
}

void ScrollView::setInnerContainerSize(const Size& size) {
    m_innerSizeSet = true;
    applyInnerSize(size);
}

// The position refers to the bottom-left corner, so it shifts by the height difference. In a view
// 100 high, growing the container from 100 at y 0 to 300 gives y -200 and the tops still meet. The
// size must be set before clampPosition, which reads it.
void ScrollView::applyInnerSize(const Size& size) {
    Size old = m_inner->getContentSize();
    Vec2 pos = m_inner->getPosition();
    m_inner->setContentSize(size);
    // Keep what is shown at the top: the top edge keeps its distance from the view's top.
    pos.y += old.height - size.height;
    m_inner->setPosition(clampPosition(pos));
}

void ScrollView::onSizeChanged() {
    Layout::onSizeChanged();
    if (!m_inner) return;
    // Once a size has been set explicitly, only the position is corrected: with a container 300
    // high at y -200, a view growing from 100 to 150 moves it to -150.
    if (!m_innerSizeSet)
        applyInnerSize(m_contentSize);
    else
        m_inner->setPosition(clampPosition(m_inner->getPosition()));
}

void ScrollView::setInnerContainerPosition(const Vec2& position) {
    m_inner->setPosition(clampPosition(position));
}
const Vec2& ScrollView::getInnerContainerPosition() const {
    return m_inner->getPosition();
}

// The top is the low end of y: a view 100 high with a container 300 high gives -200 (top) to 0
// (bottom). A container 60 high gives 40 for both, pinning it to the view's top; narrow content is
// pinned to x 0. min never exceeds max, as std::clamp requires.
void ScrollView::positionBounds(Vec2& min, Vec2& max) const {
    const Size& inner = m_inner->getContentSize();
    min.x = std::min(0.0f, m_contentSize.width - inner.width);
    max.x = 0;
    min.y = m_contentSize.height - inner.height;
    max.y = std::max(min.y, 0.0f);
}

Vec2 ScrollView::clampPosition(const Vec2& p) const {
    Vec2 min, max;
    positionBounds(min, max);
    return Vec2(std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y));
}

bool ScrollView::canScrollVertically() const {
    return m_direction == Direction::VERTICAL || m_direction == Direction::BOTH;
}
bool ScrollView::canScrollHorizontally() const {
    return m_direction == Direction::HORIZONTAL || m_direction == Direction::BOTH;
}

void ScrollView::jumpToTop() {
    Vec2 min, max;
    positionBounds(min, max);
    m_inner->setPositionY(min.y);
}
void ScrollView::jumpToBottom() {
    Vec2 min, max;
    positionBounds(min, max);
    m_inner->setPositionY(max.y);
}
void ScrollView::jumpToLeft() {
    Vec2 min, max;
    positionBounds(min, max);
    m_inner->setPositionX(max.x);
}
void ScrollView::jumpToRight() {
    Vec2 min, max;
    positionBounds(min, max);
    m_inner->setPositionX(min.x);
}
// With y from -200 to 0, 25 percent gives -150. Jumps send no events and ignore the scroll
// direction.
void ScrollView::jumpToPercentVertical(float percent) {
    Vec2 min, max;
    positionBounds(min, max);
    m_inner->setPositionY(min.y + (max.y - min.y) * std::clamp(percent, 0.0f, 100.0f) / 100.0f);
}
// Counts down from max.x, because the left edge shows at x 0: a range of -100 to 0 gives -25 for
// 25 percent.
void ScrollView::jumpToPercentHorizontal(float percent) {
    Vec2 min, max;
    positionBounds(min, max);
    m_inner->setPositionX(max.x - (max.x - min.x) * std::clamp(percent, 0.0f, 100.0f) / 100.0f);
}

void ScrollView::scrollToTop(float time, bool attenuated) {
    scrollToPercentVertical(0, time, attenuated);
}
void ScrollView::scrollToBottom(float time, bool attenuated) {
    scrollToPercentVertical(100, time, attenuated);
}
void ScrollView::scrollToLeft(float time, bool attenuated) {
    scrollToPercentHorizontal(0, time, attenuated);
}
void ScrollView::scrollToRight(float time, bool attenuated) {
    scrollToPercentHorizontal(100, time, attenuated);
}

// The target is computed once, so a size change during the animation does not move it.
void ScrollView::scrollToPercentVertical(float percent, float time, bool attenuated) {
    Vec2 min, max;
    positionBounds(min, max);
    Vec2 target(m_inner->getPositionX(),
                min.y + (max.y - min.y) * std::clamp(percent, 0.0f, 100.0f) / 100.0f);
    startAutoScroll(target, time, attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated) {
    Vec2 min, max;
    positionBounds(min, max);
    Vec2 target(max.x - (max.x - min.x) * std::clamp(percent, 0.0f, 100.0f) / 100.0f,
                m_inner->getPositionY());
    startAutoScroll(target, time, attenuated);
}

void ScrollView::startAutoScroll(const Vec2& target, float time, bool attenuated) {
    // Without a duration the content moves at once, yet both events are still sent, so listeners
    // see the same ending as after an animation.
    if (time <= 0) {
        m_inner->setPosition(target);
        sendEvent(EventType::SCROLLING);
        sendEvent(EventType::AUTOSCROLL_ENDED);
        return;
    }
    m_autoScrolling = true;
    m_autoStart = m_inner->getPosition();
    m_autoTarget = target;
    m_autoTime = time;
    m_autoElapsed = 0;
    m_autoAttenuated = attenuated;
    unschedule(kAutoScrollKey);
    schedule([this](float dt) { autoScrollStep(dt); }, 0.0f, kAutoScrollKey);
}

void ScrollView::autoScrollStep(float dt) {
    RefPtr<ScrollView> keep(this);
    m_autoElapsed += dt;
    float t = std::min(1.0f, m_autoElapsed / m_autoTime);
    // Easing out follows 1 - (1 - t)^3: at half the time, 0.875 of the way is covered. The cap on
    // t makes the last step land on the target.
    float k = m_autoAttenuated ? 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t) : t;
    m_inner->setPosition(m_autoStart + (m_autoTarget - m_autoStart) * k);
    sendEvent(EventType::SCROLLING);
    if (t >= 1.0f) {
        // Flag and timer are cleared before the event, so a listener can start another scroll from
        // AUTOSCROLL_ENDED without it being cancelled here.
        m_autoScrolling = false;
        unschedule(kAutoScrollKey);
        sendEvent(EventType::AUTOSCROLL_ENDED);
    }
}

// With bounce on, an axis whose target lies outside the bounds gets half its delta: at y 0 with
// max 0, a delta of 10 leads to 5. Dragging back is slowed too until the target is inside.
void ScrollView::moveInner(const Vec2& delta) {
    Vec2 d(canScrollHorizontally() ? delta.x : 0, canScrollVertically() ? delta.y : 0);
    if (d.x == 0 && d.y == 0) return;
    Vec2 pos = m_inner->getPosition();
    Vec2 clamped = clampPosition(pos + d);
    if (!m_bounceEnabled) {
        m_inner->setPosition(clamped);
    } else {
        Vec2 next = pos + d;
        // Past the bounds the content follows at reduced speed.
        if (next.x != clamped.x) next.x = pos.x + d.x * kOverscrollResistance;
        if (next.y != clamped.y) next.y = pos.y + d.y * kOverscrollResistance;
        m_inner->setPosition(next);
    }
    sendEvent(EventType::SCROLLING);
    Vec2 min, max;
    positionBounds(min, max);
    Vec2 now = m_inner->getPosition();
    // Edge events need movement toward that edge, and repeat for each further move made at or past
    // it.
    if (d.y < 0 && now.y <= min.y) sendEvent(EventType::SCROLL_TO_TOP);
    if (d.y > 0 && now.y >= max.y) sendEvent(EventType::SCROLL_TO_BOTTOM);
    if (d.x > 0 && now.x >= max.x) sendEvent(EventType::SCROLL_TO_LEFT);
    if (d.x < 0 && now.x <= min.x) sendEvent(EventType::SCROLL_TO_RIGHT);
}

// Stopping an animation here sends no AUTOSCROLL_ENDED. Content caught outside the bounds stays
// there until handleRelease.
void ScrollView::handlePress(Touch* touch) {
    if (m_autoScrolling) {
        m_autoScrolling = false;
        unschedule(kAutoScrollKey);
    }
    m_pressed = true;
    m_dragging = false;
    m_pressLocation = touch->getLocation();
}

void ScrollView::handleMove(Touch* touch, Widget* sender) {
    if (!m_pressed) return;
    if (!m_dragging) {
        // Only movement along an enabled axis counts, and exactly the take-over distance is not
        // enough. The move that crosses it shifts the content by its own delta alone, so the
        // distance covered before causes no jump.
        Vec2 off = touch->getLocation() - m_pressLocation;
        float along = 0;
        if (canScrollHorizontally()) along = std::max(along, std::fabs(off.x));
        if (canScrollVertically()) along = std::max(along, std::fabs(off.y));
        if (along <= getTakeOverDistance()) return;
        m_dragging = true;
        if (sender) sender->cancelTouchForScroll();
    }
    // Convert the finger's movement into the view's space (the view may be scaled or rotated).
    Vec2 a = convertToNodeSpace(touch->getPreviousLocation());
    Vec2 b = convertToNodeSpace(touch->getLocation());
    moveInner(b - a);
}

// Corrects the position even without a drag, because the press may have interrupted a bounce back.
// Off the stage no timer would run, so the content is placed directly.
void ScrollView::handleRelease() {
    m_pressed = false;
    m_dragging = false;
    Vec2 pos = m_inner->getPosition();
    Vec2 clamped = clampPosition(pos);
    if (clamped != pos) {
        if (isRunning())
            startAutoScroll(clamped, kBounceBackTime, true);
        else
            m_inner->setPosition(clamped);
    }
}

// handleRelease clears m_dragging before the final check, so outer containers get the end of a
// touch even when its moves were kept from them.
void ScrollView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    bool active = m_enabled && m_touchEnabled && m_direction != Direction::NONE;
    if (active) {
        switch (type) {
            case TouchEventType::BEGAN:
                handlePress(touch);
                break;
            case TouchEventType::MOVED:
                handleMove(touch, sender);
                break;
            case TouchEventType::ENDED:
            case TouchEventType::CANCELED:
                handleRelease();
                break;
        }
    }
    // A drag this view has taken is not offered to outer containers.
    if (!m_dragging) Layout::interceptTouchEvent(type, sender, touch);
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    if (!Layout::onTouchBegan(touch, event)) return false;
    if (m_direction != Direction::NONE) handlePress(touch);
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    RefPtr<ScrollView> keep(this);
    Layout::onTouchMoved(touch, event);
    if (m_direction != Direction::NONE) handleMove(touch, this);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    RefPtr<ScrollView> keep(this);
    Layout::onTouchEnded(touch, event);
    // Tests m_pressed, not the direction, so a press is still finished if the direction became
    // NONE meanwhile.
    if (m_pressed) handleRelease();
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    RefPtr<ScrollView> keep(this);
    Layout::onTouchCancelled(touch, event);
    if (m_pressed) handleRelease();
}

// The callback is copied and the view held, since a listener may replace the callback or release
// the view while it runs.
void ScrollView::sendEvent(EventType type) {
    if (!m_eventCallback) return;
    RefPtr<ScrollView> keep(this);
    auto cb = m_eventCallback;
    cb(this, type);
}

}  // namespace ui
}  // namespace engine
