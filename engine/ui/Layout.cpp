/*
 * Stacks a panel's children in a column or row and keeps a background image fitted behind them.
 * The events that can disturb the stacking (entering the stage, adding or removing a child,
 * resizing, changing the type) first let the base class act and then call doLayout, which
 * recomputes every position from scratch. The background has its own path: its setters store their
 * value and updateBackGroundRenderer rebuilds the renderer from what is stored.
 */
#include "engine/ui/Layout.h"

#include "engine/ui/WidgetRenderers.h"

namespace engine {
namespace ui {

Layout* Layout::create() {
    return createAutoreleased<Layout>();
}

Layout::Layout() {
    m_anchorPoint = Vec2::ZERO;
}
Layout::~Layout() = default;

void Layout::setLayoutType(Type type) {
    m_layoutType = type;
    doLayout();
}

void Layout::onEnter() {
    Widget::onEnter();
    doLayout();
}

void Layout::onChildAdded(Node* child) {
    Widget::onChildAdded(child);
    doLayout();
}

void Layout::removeChild(Node* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    // Runs after the base removal, so the remaining children close the gap.
    doLayout();
}

void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    if (m_backGroundRenderer)
        fitImageRenderer(m_backGroundRenderer.get(), Rect(0, 0, m_contentSize.width, m_contentSize.height));
    doLayout();
}

void Layout::doLayout() {
    // Blocks a nested pass, should moving a child lead back here.
    if (m_doingLayout) return;
    if (m_layoutType != Type::VERTICAL && m_layoutType != Type::HORIZONTAL) return;
    m_doingLayout = true;
    float cursorY = m_contentSize.height;
    float cursorX = 0;
    // Scaled sizes are used, and each position is shifted by the anchor. In a column 100 high, a
    // 40 by 30 child anchored at its middle has its bottom at 70 and goes to (20, 85); the next
    // child's top is then at 70.
    for (Node* child : getChildren()) {
        Size s(child->getContentSize().width * child->getScaleX(),
               child->getContentSize().height * child->getScaleY());
        const Vec2& ap = child->getAnchorPoint();
        if (m_layoutType == Type::VERTICAL) {
            float bottom = cursorY - s.height;
            child->setPosition(Vec2(ap.x * s.width, bottom + ap.y * s.height));
            cursorY = bottom;
        } else {
            // In a row each child hangs from the top edge: a child 30 high in a panel 100 high has
            // its bottom at 70.
            float bottom = m_contentSize.height - s.height;
            child->setPosition(Vec2(cursorX + ap.x * s.width, bottom + ap.y * s.height));
            cursorX += s.width;
        }
    }
    m_doingLayout = false;
}

void Layout::setBackGroundImage(const std::string& file, TextureResType type) {
    m_backGroundImage = TextureRef{file, type};
    updateBackGroundRenderer();
}

void Layout::removeBackGroundImage() {
    m_backGroundImage = TextureRef{};
    updateBackGroundRenderer();
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    if (enabled == m_backGroundScale9) return;
    m_backGroundScale9 = enabled;
    updateBackGroundRenderer();
}

void Layout::setBackGroundImageCapInsets(const Rect& insets) {
    m_backGroundCapInsets = insets;
    updateBackGroundRenderer();
}

void Layout::updateBackGroundRenderer() {
    if (m_backGroundRenderer) removeProtectedChild(m_backGroundRenderer.get());
    // Cleared first, so that both early returns below leave no stale renderer for onSizeChanged to
    // fit.
    m_backGroundRenderer = nullptr;
    if (m_backGroundImage.empty()) return;
    Node* r = makeImageRenderer(m_backGroundImage, m_backGroundScale9, m_backGroundCapInsets);
    if (!r) return;
    fitImageRenderer(r, Rect(0, 0, m_contentSize.width, m_contentSize.height));
    m_backGroundRenderer = r;
    addProtectedChild(r, -1);
}

}  // namespace ui
}  // namespace engine
