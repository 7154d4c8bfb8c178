/*
 * Keeps an ordered list of items beside the inner container that holds them, and places them one
 * after another along the list axis. Additions go through addChild, which puts the node in the
 * container and then in m_items. Removals run the other way: the node leaves the container, whose
 * onChildRemoved callback takes the entry out of m_items. Both paths end in refreshView, which
 * sizes the container and then positions the items. m_refreshing stops that pass from nesting and
 * lets removeAllItems hold it back.
 */
#include "engine/ui/ListView.h"

#include <algorithm>
#include <climits>

#include "engine/base/Log.h"

namespace engine {
namespace ui {

ListView* ListView::create() {
    return createAutoreleased<ListView>();
}

ListView::ListView() = default;

bool ListView::init() {
    if (!ScrollView::init()) return false;
    // Items leave however they are removed (removeFromParent included).
    m_inner->onChildRemoved = [this](Node* gone) {
        auto it = std::find(m_items.begin(), m_items.end(), gone);
        if (it != m_items.end()) m_items.erase(it);
        refreshView();
    };
    return true;
}
ListView::~ListView() {
    // The callback captures this and uses m_items, which is destroyed before the base class is, so
    // it must not fire after this point. m_inner is null when init did not get as far as creating
    // it.
    if (m_inner) m_inner->onChildRemoved = nullptr;
}

void ListView::addChild(Node* child, int localZOrder) {
    if (!child) return;
    // The container itself must become a child of the view; sending it on to m_inner would add it
    // to itself.
    if (child == m_inner) {
        ScrollView::addChild(child, localZOrder);
        return;
    }
    if (child->getParent() == m_inner) return;
    m_inner->addChild(child, localZOrder);
    if (m_items.capacity() == 0) m_items.reserve(4);  // room for a few items at once
    m_items.push_back(child);
    refreshView();
}

void ListView::pushBackCustomItem(Node* item) {
    addChild(item, item ? item->getLocalZOrder() : 0);
}

void ListView::insertCustomItem(Node* item, size_t index) {
    if (!item) return;
    addChild(item, item->getLocalZOrder());
    if (m_items.empty() || m_items.back() != item) return;
    // The append is undone and repeated at the wanted place. Inserting X at 1 into A, B, C goes
    // through A, B, C, X and ends as A, X, B, C; index 9 is cut to 3, which is the end.
    m_items.pop_back();
    m_items.insert(m_items.begin() + std::min(index, m_items.size()), item);
    refreshView();
}

void ListView::removeItem(size_t index) {
    if (index >= m_items.size()) return;
    // m_items is left to onChildRemoved, which erases the entry and refreshes the layout.
    m_inner->removeChild(m_items[index], true);
}

void ListView::removeLastItem() {
    if (!m_items.empty()) removeItem(m_items.size() - 1);
}

void ListView::removeAllItems() {
    m_refreshing = true;  // one layout pass at the end
    // The loop ends because onChildRemoved still erases each removed node from m_items while
    // m_refreshing blocks the layout.
    while (!m_items.empty())
        m_inner->removeChild(m_items.back(), true);
    m_refreshing = false;
    // Clears children that were put straight into the container and so never became items.
    m_inner->removeAllChildrenWithCleanup(true);
    refreshView();
}

void ListView::removeChild(Node* child, bool cleanup) {
    ScrollView::removeChild(child, cleanup);
}
void ListView::removeAllChildrenWithCleanup(bool) {
    removeAllItems();
}

Node* ListView::getItem(size_t index) const {
    return index < m_items.size() ? m_items[index] : nullptr;
}

size_t ListView::getIndex(const Node* item) const {
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? SIZE_MAX : size_t(it - m_items.begin());
}

void ListView::setGravity(Gravity gravity) {
    m_gravity = gravity;
    refreshView();
}

void ListView::setGravity(int gravity) {
    if (gravity < 0 || gravity > 5) {
        log("ListView: unknown gravity %d", gravity);
        return;
    }
    setGravity(static_cast<Gravity>(gravity));
}

void ListView::setItemsMargin(float margin) {
    m_itemsMargin = margin;
    refreshView();
}

void ListView::setDirection(Direction direction) {
    ScrollView::setDirection(direction);
    refreshView();
}

void ListView::setInnerContainerSize(const Size& size) {
    // The request is stored apart from the container's actual size, so refreshView can grow past
    // it for many items and come back to it later.
    m_innerSizeSet = true;
    m_requestedInnerSize = size;
    refreshView();
}

void ListView::onSizeChanged() {
    ScrollView::onSizeChanged();
    refreshView();
}

void ListView::doLayout() {
    refreshView();
}

void ListView::refreshView() {
    if (m_refreshing || !m_inner) return;
    m_refreshing = true;
    const bool horizontal = isHorizontalList();
    // Margins count only between items: three items 100 high with a margin of 10 need 320. A base
    // height of 200 then grows to 320, while one of 400 stays.
    float total = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Node* it = m_items[i];
        total += horizontal ? it->getContentSize().width * it->getScaleX()
                            : it->getContentSize().height * it->getScaleY();
        if (i > 0) total += m_itemsMargin;
    }
    Size base = m_innerSizeSet ? m_requestedInnerSize : m_contentSize;
    Size inner = base;
    if (horizontal)
        inner.width = std::max(base.width, total);
    else
        inner.height = std::max(base.height, total);
    if (inner != m_inner->getContentSize()) applyInnerSize(inner);

    // Cross-axis reference: the wider of the container and the view.
    const float crossExtent = horizontal ? std::max(inner.height, m_contentSize.height)
                                         : std::max(inner.width, m_contentSize.width);
    // y grows upward, so a vertical list starts at the top and counts down. In the 320 example the
    // items' bottom edges land at 220, 110 and 0.
    float cursor = horizontal ? 0.0f : inner.height;
    for (Node* item : m_items) {
        Size s(item->getContentSize().width * item->getScaleX(),
               item->getContentSize().height * item->getScaleY());
        const Vec2& ap = item->getAnchorPoint();
        if (!horizontal) {
            float left = 0;
            switch (m_gravity) {
                case Gravity::RIGHT:
                    left = crossExtent - s.width;
                    break;
                case Gravity::CENTER_HORIZONTAL:
                case Gravity::CENTER_VERTICAL:
                    left = (crossExtent - s.width) / 2;
                    break;
                default:
                    left = 0;
                    break;
            }
            float bottom = cursor - s.height;
            // A node's position is where its anchor point sits, so the anchor's share of the
            // scaled size is added to the corner. An item 100 wide with left 200 and anchor x 0.5
            // gets x 250.
            item->setPosition(Vec2(left + ap.x * s.width, bottom + ap.y * s.height));
            cursor = bottom - m_itemsMargin;
        } else {
            float bottom = 0;
            switch (m_gravity) {
                case Gravity::BOTTOM:
                    bottom = 0;
                    break;
                case Gravity::CENTER_VERTICAL:
                case Gravity::CENTER_HORIZONTAL:
                    bottom = (crossExtent - s.height) / 2;
                    break;
                // TOP, and also LEFT and RIGHT, which lie along this list's own axis, align to the
                // top edge.
                default:
                    bottom = crossExtent - s.height;
                    break;
            }
            item->setPosition(Vec2(cursor + ap.x * s.width, bottom + ap.y * s.height));
            cursor += s.width + m_itemsMargin;
        }
    }
    m_refreshing = false;
}

}  // namespace ui
}  // namespace engine
