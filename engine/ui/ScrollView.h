#pragma once

#include "engine/ui/Layout.h"

namespace engine {
namespace ui {

// The scroll containers' inner container; tells its owner when a child leaves it.
class ScrollInnerContainer : public Layout {
  public:
    static ScrollInnerContainer* create();
    std::function<void(Node*)> onChildRemoved;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
};

// A clipping panel whose content lives in an inner container that the user drags (or code scrolls).
// Anchor (0, 0); touch-enabled and clipping from creation; bounce off; scroll bar on (drawn by the renderer,
// nothing headless).
//
// Children added to the view go into the inner container: addChild, removeChild and removeAllChildren
// work on the content, while getChildren() of the view itself lists only the inner container (use
// getInnerContainer()->getChildren() for the content).
//
// Inner container size: it starts as the view's size and follows it until set; once set it is kept as set
// (it may be smaller than the view). The container's top edge stays at the view's top edge when it is not
// larger than the view. A drag takes over from a touched child once it has moved more than
// getTakeOverDistance() points along a scrolling axis; the child then gets no click.
class ScrollView : public Layout {
  public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };
    enum class EventType {
        SCROLL_TO_TOP,
        SCROLL_TO_BOTTOM,
        SCROLL_TO_LEFT,
        SCROLL_TO_RIGHT,
        SCROLLING,
        AUTOSCROLL_ENDED
    };
    using EventCallback = std::function<void(Ref*, EventType)>;

    static ScrollView* create();
    ScrollView();
    ~ScrollView() override;
    bool init() override;
    const char* getTypeName() const override { return "ScrollView"; }

    virtual void setDirection(Direction direction);
    Direction getDirection() const { return m_direction; }
    void setBounceEnabled(bool enabled) { m_bounceEnabled = enabled; }
    bool isBounceEnabled() const { return m_bounceEnabled; }
    void setScrollBarEnabled(bool enabled) { m_scrollBarEnabled = enabled; }
    bool isScrollBarEnabled() const { return m_scrollBarEnabled; }

    virtual void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    bool isInnerContainerSizeSet() const { return m_innerSizeSet; }
    Layout* getInnerContainer() const { return m_inner; }
    // Position of the inner container's bottom-left corner in the view's space (clamped to the bounds).
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;

    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    // 0 is the top (left), 100 the bottom (right).
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    // Animated; `attenuated` eases out. Needs the view on the stage (timers run only there).
    void scrollToTop(float time, bool attenuated);
    void scrollToBottom(float time, bool attenuated);
    void scrollToLeft(float time, bool attenuated);
    void scrollToRight(float time, bool attenuated);
    void scrollToPercentVertical(float percent, float time, bool attenuated);
    void scrollToPercentHorizontal(float percent, float time, bool attenuated);
    bool isAutoScrolling() const { return m_autoScrolling; }

    void addEventListener(EventCallback callback) { m_eventCallback = std::move(callback); }
    static float getTakeOverDistance() { return 8.0f; }
    bool isDragging() const { return m_dragging; }

    using Layout::addChild;
    void addChild(Node* child, int localZOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;

  protected:
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void onSizeChanged() override;

    void handlePress(Touch* touch);
    void handleMove(Touch* touch, Widget* sender);
    void handleRelease();
    bool canScrollVertically() const;
    bool canScrollHorizontally() const;
    // The inner container's allowed position range.
    void positionBounds(Vec2& min, Vec2& max) const;
    Vec2 clampPosition(const Vec2& p) const;
    void moveInner(const Vec2& delta);
    void startAutoScroll(const Vec2& target, float time, bool attenuated);
    void autoScrollStep(float dt);
    void sendEvent(EventType type);
    // Applies an inner-container size, keeping the top edge's distance from the view's top.
    void applyInnerSize(const Size& size);

    ScrollInnerContainer* m_inner = nullptr;  // a child of the view
    Direction m_direction = Direction::VERTICAL;
    bool m_bounceEnabled = false;
    bool m_scrollBarEnabled = true;
    bool m_innerSizeSet = false;
    bool m_dragging = false;
    bool m_pressed = false;
    Vec2 m_pressLocation;
    bool m_autoScrolling = false;
    Vec2 m_autoStart, m_autoTarget;
    float m_autoTime = 0, m_autoElapsed = 0;
    bool m_autoAttenuated = false;
    EventCallback m_eventCallback;
};

}  // namespace ui
}  // namespace engine
