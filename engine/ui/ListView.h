#pragma once

#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine {
namespace ui {

// A scroll view whose content is a sequence of items. Any node added as a plain child (addChild) becomes
// the next item; plain nodes are accepted as well as widgets, since list items are often layout roots.
//
// Items are laid out along the list axis, one after another with the items margin (0 by default) between
// them: HORIZONTAL lists run left to right from the inner container's left edge; every other direction
// (VERTICAL, BOTH, NONE) stacks downward from its top edge. An item's extent is its content size times its
// scale; its anchor is respected.
//
// Gravity places items across the list axis. Numeric values: 0 LEFT, 1 RIGHT, 2 CENTER_HORIZONTAL, 3 TOP,
// 4 BOTTOM, 5 CENTER_VERTICAL (the default). Cross-axis values act as named. A value of the list's own
// axis cannot move items along it, so a same-axis centre (CENTER_VERTICAL on a vertical list,
// CENTER_HORIZONTAL on a horizontal one) centres items across the list, and a same-axis edge (TOP/BOTTOM
// on a vertical list, LEFT/RIGHT on a horizontal one) aligns them to the start of the cross axis (left,
// top). Across the axis items are placed within the wider of the inner container and the view.
//
// Inner container size: the extent along the list axis is the larger of the items' total and the size
// that was set (or the view's size when none was set); the cross extent is the one set (or the view's).
// So an explicitly set size is kept unless the items need more room, and removing items returns to it.
class ListView : public ScrollView {
  public:
    enum class Gravity {
        LEFT = 0,
        RIGHT = 1,
        CENTER_HORIZONTAL = 2,
        TOP = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5
    };

    static ListView* create();
    ListView();
    ~ListView() override;
    bool init() override;
    const char* getTypeName() const override { return "ListView"; }

    void pushBackCustomItem(Node* item);
    void insertCustomItem(Node* item, size_t index);
    void removeItem(size_t index);
    void removeLastItem();
    void removeAllItems();
    Node* getItem(size_t index) const;
    const std::vector<Node*>& getItems() const { return m_items; }
    // SIZE_MAX when the node is not an item.
    size_t getIndex(const Node* item) const;

    void setGravity(Gravity gravity);
    // Numeric gravity 0..5; other values are logged and ignored.
    void setGravity(int gravity);
    Gravity getGravity() const { return m_gravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return m_itemsMargin; }

    void setDirection(Direction direction) override;
    void setInnerContainerSize(const Size& size) override;
    // Lays the items out again (done automatically when items, margin, gravity, direction or size change).
    void refreshView();
    void doLayout() override;

    using ScrollView::addChild;
    void addChild(Node* child, int localZOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

  protected:
    void onSizeChanged() override;
    bool isHorizontalList() const { return m_direction == Direction::HORIZONTAL; }

    std::vector<Node*> m_items;  // held by the inner container
    Gravity m_gravity = Gravity::CENTER_VERTICAL;
    float m_itemsMargin = 0;
    Size m_requestedInnerSize;
    bool m_refreshing = false;
};

}  // namespace ui
}  // namespace engine
