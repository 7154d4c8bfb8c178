#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/event/EventListener.h"
#include "engine/scene/Node.h"

namespace engine {
namespace ui {

// Where a widget's image comes from: an image file, or a sprite frame registered in the frame cache.
enum class TextureResType { LOCAL = 0, PLIST = 1 };

// An image reference as widgets keep it. An empty file means "no image".
struct TextureRef {
    std::string file;
    TextureResType type = TextureResType::LOCAL;
    bool empty() const { return file.empty(); }
};

// Natural size of a referenced image (the texture's size, or the frame's original size); (0, 0) when the
// reference is empty or cannot be loaded.
Size textureRefSize(const TextureRef& ref);

// A node with its own touch handling.
//
// Defaults: anchor (0.5, 0.5) (containers - Layout, ScrollView, ListView, PageView - use (0, 0)); enabled;
// bright; touch handling off unless the kind says otherwise (buttons, check boxes, sliders, text fields and
// the scroll containers take touches from creation).
//
// Touch rules. A widget takes a touch only when it is visible, enabled and touch-enabled, every ancestor
// is visible and every widget ancestor is enabled, and the point lies inside its content rectangle (in
// node space, so scale and rotation count) and inside every clipping ancestor. Opacity plays no part.
// Claimed touches are swallowed. A click fires on release inside after a press inside, unless a scroll
// container among the ancestors has taken over the drag; the touch listener then gets CANCELED.
// During its own callbacks a widget is retained, so a callback may remove it from the tree.
class Widget : public Node {
  public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    using TouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ClickCallback = std::function<void(Ref*)>;

    static Widget* create();
    Widget();
    ~Widget() override;
    bool init() override;
    const char* getTypeName() const override { return "Widget"; }

    // A disabled widget looks disabled (not bright) and takes no touches; its descendants take none either.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return m_touchEnabled; }
    // Bright: the normal look (false gives the disabled look). Highlighted: the pressed look.
    void setBright(bool bright);
    bool isBright() const { return m_bright; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return m_swallowTouches; }

    void addTouchEventListener(TouchCallback callback) { m_touchCallback = std::move(callback); }
    void addClickEventListener(ClickCallback callback) { m_clickCallback = std::move(callback); }

    // Whether the world point lies in this widget's content rectangle.
    virtual bool hitTest(const Vec2& worldPoint) const;
    // Whether the world point lies inside every clipping ancestor.
    bool isClippingParentContainsPoint(const Vec2& worldPoint) const;
    // Visible, enabled, touch-enabled, ancestors visible and enabled, point inside self and clipping.
    bool canTakeTouchAt(const Vec2& worldPoint) const;

    const Vec2& getTouchBeganPosition() const { return m_touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return m_touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return m_touchEndPosition; }

    // A descendant's touch is offered to its widget ancestors, nearest first; scroll containers use it to
    // take over drags. The default passes it on to the next widget ancestor.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);
    // Called by a scroll container that took over this widget's drag: no click will fire.
    void cancelTouchForScroll();
    bool isTouchTakenByScroll() const { return m_touchTakenByScroll; }

    // Nearest widget ancestor (plain nodes in between are skipped), or null.
    Widget* getWidgetParent() const;
    // True for Layout and the scroll containers (which clip when clipping is on).
    virtual bool isClippingEnabledForHitTest() const { return false; }

    // The widget's own display parts (images, labels), drawn with it (z < 0 before its children, the others
    // after them) but not among its children and without a parent: their transforms are relative to this
    // widget's node space. Their displayed opacity and colour include the widget's.
    // Parts a widget makes only when they are first wanted (a button's title) are made on these calls.
    const std::vector<RefPtr<Node>>& getProtectedChildren() const {
        settleParts();
        return m_protectedChildren;
    }
    const std::vector<RefPtr<Node>>* getDrawParts() const override { return &getProtectedChildren(); }

    void setContentSize(const Size& size) override;
    // The display parts follow the widget's displayed opacity and colour.
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

  protected:
    // Makes the parts that wait to be wanted (see getProtectedChildren).
    virtual void settleParts() const {}
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    // Look changes.
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    virtual void onSizeChanged() {}

    // Events sent to the callbacks (and to subclasses first).
    virtual void pushDownEvent();
    virtual void moveEvent();
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    void propagateTouchEvent(TouchEventType type, Touch* touch);

    void addProtectedChild(Node* child, int z = 0);
    void removeProtectedChild(Node* child);
    void updatePressState();

    bool m_enabled = true;
    bool m_touchEnabled = false;
    bool m_bright = true;
    bool m_highlighted = false;
    bool m_swallowTouches = true;
    bool m_hitted = false;
    bool m_touchTakenByScroll = false;
    Vec2 m_touchBeganPosition, m_touchMovePosition, m_touchEndPosition;
    EventListenerTouchOneByOne* m_touchListener = nullptr;
    TouchCallback m_touchCallback;
    ClickCallback m_clickCallback;
    std::vector<RefPtr<Node>> m_protectedChildren;
};

}  // namespace ui
}  // namespace engine
