#pragma once

#include <vector>

#include "engine/ui/Layout.h"

namespace engine {
namespace ui {

// A clipping panel showing one page at a time; every node added as a child is the next page. Pages are
// laid out left to right, one view width apart; a horizontal drag (taken over from a touched page child
// after ScrollView::getTakeOverDistance() points) moves them, and on release the view settles on the
// nearest page, or on the neighbour when the drag went past a quarter of the width. Anchor (0, 0);
// touch-enabled and clipping from creation.
class PageView : public Layout {
  public:
    enum class EventType { TURNING };
    using EventCallback = std::function<void(Ref*, EventType)>;

    static PageView* create();
    PageView();
    ~PageView() override;
    bool init() override;
    const char* getTypeName() const override { return "PageView"; }

    void addPage(Node* page) { addChild(page); }
    void insertPage(Node* page, size_t index);
    void removePage(Node* page) { removeChild(page); }
    void removePageAtIndex(size_t index);
    void removeAllPages() { removeAllChildren(); }
    const std::vector<Node*>& getPages() const { return m_pages; }
    size_t getCurrentPageIndex() const { return m_currentPage; }
    // Shows the page at once; an index past the end is clamped.
    void setCurrentPageIndex(size_t index);
    // Same, and sends TURNING when the page changes.
    void scrollToPage(size_t index);
    void addEventListener(EventCallback callback) { m_eventCallback = std::move(callback); }
    // Horizontal displacement of the pages while dragging (0 at rest).
    float getDragOffset() const { return m_dragOffset; }

    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

  protected:
    void onChildAdded(Node* child) override;
    void doLayout() override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void handleMove(Touch* touch, Widget* sender);
    void handleRelease();

    std::vector<Node*> m_pages;  // children of the view
    size_t m_currentPage = 0;
    float m_dragOffset = 0;
    bool m_pressed = false, m_dragging = false;
    Vec2 m_pressLocation;
    EventCallback m_eventCallback;
};

}  // namespace ui
}  // namespace engine
