/*
 * Keeps an ordered list of pages and positions them relative to the current index plus a drag
 * offset. Touches arrive either on the view itself or through interceptTouchEvent() from a touched
 * widget, and both routes feed handleMove() and handleRelease(). A press must be recorded before
 * moves or a release have any effect. doLayout() turns the index and offset into positions, so
 * code that changes either calls it afterwards.
 */
#include "engine/ui/PageView.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ScrollView.h"

namespace engine {
namespace ui {

PageView* PageView::create() {
    return createAutoreleased<PageView>();
}

PageView::PageView() {
    m_clippingEnabled = true;
    m_clippingType = ClippingType::SCISSOR;
}
PageView::~PageView() = default;

bool PageView::init() {
    if (!Layout::init()) return false;
    setTouchEnabled(true);
    return true;
}

void PageView::onChildAdded(Node* child) {
    // insertPage() relies on this append and then moves the page to its place. The search keeps a
    // node from being listed twice.
    if (std::find(m_pages.begin(), m_pages.end(), child) == m_pages.end()) m_pages.push_back(child);
    Layout::onChildAdded(child);
}

void PageView::insertPage(Node* page, size_t index) {
    if (!page) return;
    addChild(page);
    // addChild() has put the page at the end, so it is taken out before the index is clamped.
    // Inserting P at 1 into A, B, C gives A, P, B, C; an index past the end appends.
    m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), page), m_pages.end());
    m_pages.insert(m_pages.begin() + std::min(index, m_pages.size()), page);
    doLayout();
}

void PageView::removePageAtIndex(size_t index) {
    if (index < m_pages.size()) removeChild(m_pages[index]);
}

void PageView::removeChild(Node* child, bool cleanup) {
    if (!child || child->getParent() != this) return;
    // m_pages holds plain pointers, so the entry goes before the base class lets go of the node.
    m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), child), m_pages.end());
    Layout::removeChild(child, cleanup);
    // Removing a page while index 2 of three is current leaves two pages, and the index drops to
    // 1.
    if (m_currentPage >= m_pages.size()) m_currentPage = m_pages.empty() ? 0 : m_pages.size() - 1;
    doLayout();
}

void PageView::removeAllChildrenWithCleanup(bool cleanup) {
    m_pages.clear();
    Layout::removeAllChildrenWithCleanup(cleanup);
    m_currentPage = 0;
}

void PageView::setCurrentPageIndex(size_t index) {
    // The empty check matters because size() - 1 would wrap around for an empty list.
    m_currentPage = m_pages.empty() ? 0 : std::min(index, m_pages.size() - 1);
    m_dragOffset = 0;
    doLayout();
}

void PageView::scrollToPage(size_t index) {
    size_t before = m_currentPage;
    setCurrentPageIndex(index);
    // Compared after clamping, so asking for a page past the end while on the last one sends
    // nothing.
    if (m_currentPage != before && m_eventCallback) {
        // The listener may release this view or replace itself, so both the view and a copy of the
        // callback are held during the call.
        RefPtr<PageView> keep(this);
        auto cb = m_eventCallback;
        cb(this, EventType::TURNING);
    }
}

void PageView::doLayout() {
    const float w = m_contentSize.width;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        Node* page = m_pages[i];
        Size s(page->getContentSize().width * page->getScaleX(),
               page->getContentSize().height * page->getScaleY());
        const Vec2& ap = page->getAnchorPoint();
        // The indices are cast to float before subtracting, since unsigned values would wrap for
        // pages left of the current one. With width 300, current page 1 and offset -40, pages 0, 1
        // and 2 start at -340, -40 and 260.
        float left = (float(i) - float(m_currentPage)) * w + m_dragOffset;
        page->setPosition(Vec2(left + ap.x * s.width, ap.y * s.height));
    }
}

void PageView::handleMove(Touch* touch, Widget* sender) {
    if (!m_pressed) return;
    Vec2 off = touch->getLocation() - m_pressLocation;
    if (!m_dragging) {
        if (std::fabs(off.x) <= ScrollView::getTakeOverDistance()) return;
        m_dragging = true;
        // The touched widget gives up the touch once the drag takes over.
        if (sender) sender->cancelTouchForScroll();
    }
    // The step is measured in node space, so the pages follow the finger when the view is scaled.
    // Only the latest step is added, not the whole distance since the press.
    Vec2 a = convertToNodeSpace(touch->getPreviousLocation());
    Vec2 b = convertToNodeSpace(touch->getLocation());
    m_dragOffset += b.x - a.x;
    doLayout();
}

void PageView::handleRelease() {
    if (!m_pressed) return;
    m_pressed = false;
    m_dragging = false;
    float offset = m_dragOffset;
    // Cleared before settling, so that the layout below puts the pages at rest.
    m_dragOffset = 0;
    size_t target = m_currentPage;
    const float quarter = m_contentSize.width / 4;
    // With width 400, an offset of -120 turns to the next page, while exactly -100 springs back.
    // One release moves by at most one page, and the first and last pages have no neighbour to
    // turn to on their outer side.
    if (offset < -quarter && m_currentPage + 1 < m_pages.size()) target = m_currentPage + 1;
    if (offset > quarter && m_currentPage > 0) target = m_currentPage - 1;
    if (target != m_currentPage)
        scrollToPage(target);
    else
        doLayout();
}

void PageView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    if (m_enabled && m_touchEnabled) {
        switch (type) {
            case TouchEventType::BEGAN:
                m_pressed = true;
                m_dragging = false;
                m_pressLocation = touch->getLocation();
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
    // Moves are withheld from the base class while dragging. handleRelease() has already cleared
    // the flag when a touch ends, so the final event is still passed on.
    if (!m_dragging) Layout::interceptTouchEvent(type, sender, touch);
}

bool PageView::onTouchBegan(Touch* touch, Event* event) {
    if (!Layout::onTouchBegan(touch, event)) return false;
    m_pressed = true;
    m_dragging = false;
    m_pressLocation = touch->getLocation();
    return true;
}

void PageView::onTouchMoved(Touch* touch, Event* event) {
    // Base handling may run code that drops the last reference to this view, and handleMove()
    // still needs it afterwards.
    RefPtr<PageView> keep(this);
    Layout::onTouchMoved(touch, event);
    handleMove(touch, this);
}

void PageView::onTouchEnded(Touch* touch, Event* event) {
    RefPtr<PageView> keep(this);
    Layout::onTouchEnded(touch, event);
    handleRelease();
}

void PageView::onTouchCancelled(Touch* touch, Event* event) {
    RefPtr<PageView> keep(this);
    Layout::onTouchCancelled(touch, event);
    handleRelease();
}

}  // namespace ui
}  // namespace engine
