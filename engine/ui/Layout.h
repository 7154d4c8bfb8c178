#pragma once

#include "engine/ui/Widget.h"

namespace engine {
namespace ui {

// A panel that arranges its children. Anchor (0, 0) by default; takes no touches unless switched on.
//
// ABSOLUTE and RELATIVE: children keep their own positions (there are no relative layout parameters).
// VERTICAL: children are stacked downward from the panel's top edge, in child order, left-aligned.
// HORIZONTAL: children are placed left to right from the left edge, top-aligned.
// Stacking is redone when a child is added or removed, the panel is resized, the type changes, the panel
// enters the stage, and on forceDoLayout().
//
// Clipping (off by default; on for the scroll containers) restricts drawing and touches to the panel's
// rectangle. The technique (scissor or stencil) is recorded for the renderer; both clip the same way for
// touches.
class Layout : public Widget {
  public:
    enum class Type { ABSOLUTE, VERTICAL, HORIZONTAL, RELATIVE };
    enum class ClippingType { STENCIL, SCISSOR };

    static Layout* create();
    Layout();
    ~Layout() override;
    const char* getTypeName() const override { return "Layout"; }

    void setLayoutType(Type type);
    Type getLayoutType() const { return m_layoutType; }
    virtual void setClippingEnabled(bool enabled) { m_clippingEnabled = enabled; }
    bool isClippingEnabled() const { return m_clippingEnabled; }
    void setClippingType(ClippingType type) { m_clippingType = type; }
    ClippingType getClippingType() const { return m_clippingType; }
    int recordClip(DrawRecorder& recorder, const DrawState& state) override;
    bool isClippingEnabledForHitTest() const override { return m_clippingEnabled; }

    // Background image stretched over the panel; drawn as a nine-patch when scale-9 is on.
    void setBackGroundImage(const std::string& file, TextureResType type = TextureResType::LOCAL);
    const TextureRef& getBackGroundImage() const { return m_backGroundImage; }
    void removeBackGroundImage();
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return m_backGroundScale9; }
    void setBackGroundImageCapInsets(const Rect& insets);
    const Rect& getBackGroundImageCapInsets() const { return m_backGroundCapInsets; }
    // The renderer showing the background image, or null.
    Node* getBackGroundImageRenderer() const { return m_backGroundRenderer.get(); }

    // Re-arranges the children now.
    void forceDoLayout() { doLayout(); }

    void onEnter() override;
    void removeChild(Node* child, bool cleanup = true) override;

  protected:
    virtual void doLayout();
    void onChildAdded(Node* child) override;
    void onSizeChanged() override;
    void updateBackGroundRenderer();

    Type m_layoutType = Type::ABSOLUTE;
    bool m_clippingEnabled = false;
    ClippingType m_clippingType = ClippingType::STENCIL;
    TextureRef m_backGroundImage;
    bool m_backGroundScale9 = false;
    Rect m_backGroundCapInsets;
    RefPtr<Node> m_backGroundRenderer;
    bool m_doingLayout = false;
};

}  // namespace ui
}  // namespace engine
