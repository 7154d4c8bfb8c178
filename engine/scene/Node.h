#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"
#include "engine/core/Scheduler.h"

namespace engine {

class Action;
class Component;
class Scene;
class PhysicsBody;
class DrawRecorder;
struct DrawState;

// Scene-graph node. Node space has (0, 0) at the bottom-left corner of the content rectangle whatever the
// anchor point; the position places the anchor point in the parent's space. Rotation is in degrees,
// positive clockwise; y grows upward.
class Node : public Ref {
  public:
    static constexpr int INVALID_TAG = -1;

    static Node* create();
    Node();
    ~Node() override;
    virtual bool init() { return true; }
    // Class name for dumps and diagnostics.
    virtual const char* getTypeName() const { return "Node"; }

    // Transform.
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return m_position; }
    void setPositionX(float x) { setPosition(Vec2(x, m_position.y)); }
    void setPositionY(float y) { setPosition(Vec2(m_position.x, y)); }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return m_anchorPoint; }
    Vec2 getAnchorPointInPoints() const {
        const Size& size = getContentSize();
        return Vec2(m_anchorPoint.x * size.width, m_anchorPoint.y * size.height);
    }
    virtual void setContentSize(const Size& size);
    // A node whose size follows from work it defers (a label's text layout) does that work first.
    const Size& getContentSize() const {
        if (m_contentPending) settleContent();
        return m_contentSize;
    }
    virtual void setScaleX(float s);
    virtual void setScaleY(float s);
    void setScale(float s) {
        setScaleX(s);
        setScaleY(s);
    }
    void setScale(float sx, float sy) {
        setScaleX(sx);
        setScaleY(sy);
    }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    float getScale() const { return m_scaleX; }
    virtual void setRotation(float degrees);
    float getRotation() const { return m_rotation; }
    // Horizontal turn of an orbiting camera in degrees (0 = face on); drawn as a horizontal squeeze.
    void setCameraAngleZ(float degrees) { m_cameraAngleZ = degrees; }
    float getCameraAngleZ() const { return m_cameraAngleZ; }

    // Appearance.
    virtual void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return m_opacity; }
    uint8_t getDisplayedOpacity() const { return m_displayedOpacity; }
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return m_color; }
    const Color3B& getDisplayedColor() const { return m_displayedColor; }
    // While on, this node's displayed opacity multiplies into its children's, down the whole subtree.
    void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return m_cascadeOpacity; }
    void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return m_cascadeColor; }
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void updateDisplayedColor(const Color3B& parentColor);

    // Identity.
    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }
    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }
    void setUserData(void* data) { m_userData = data; }
    void* getUserData() const { return m_userData; }
    void setUserObject(Ref* object);
    Ref* getUserObject() const { return m_userObject.get(); }

    // Hierarchy. Children are kept ordered by local z-order, then insertion.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    const std::vector<Node*>& getChildren() const;
    size_t getChildrenCount() const { return m_children.size(); }
    Node* getParent() const { return m_parent; }
    Scene* getScene() const;
    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return m_localZOrder; }
    unsigned getOrderOfArrival() const { return m_orderOfArrival; }
    void sortAllChildren() const;

    // Stage.
    virtual void onEnter();
    virtual void onExit();
    virtual void onEnterTransitionDidFinish() {}
    virtual void onExitTransitionDidStart() {}
    virtual void cleanup();
    bool isRunning() const { return m_running; }
    // Called first in onEnter / onExit; setting one replaces the previous one.
    void setOnEnterCallback(std::function<void()> cb) { m_onEnterCallback = std::move(cb); }
    void setOnExitCallback(std::function<void()> cb) { m_onExitCallback = std::move(cb); }

    // Components (retained, hooks called in attach order).
    bool addComponent(Component* component);
    Component* getComponent(const std::string& name) const;
    bool removeComponent(const std::string& name);
    bool removeComponent(Component* component);
    void removeAllComponents();
    const std::vector<Component*>& getComponents() const { return m_components; }

    // Actions: kept paused while the node is off the stage.
    Action* runAction(Action* action);
    void stopAction(Action* action);
    void stopAllActions();
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // Timers: paused while the node is off the stage.
    void schedule(SchedulerFunc callback, float interval, const std::string& key);
    void schedule(SchedulerFunc callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void scheduleOnce(SchedulerFunc callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float) {}
    void pause();
    void resume();

    // Geometry.
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Rect getBoundingBox() const;

    // Physics.
    void setPhysicsBody(PhysicsBody* body);
    PhysicsBody* getPhysicsBody() const { return m_physicsBody; }

    // Drawing walks the tree by z-order (engine/render/DrawRecorder.h). Each drawable type records its own
    // picture as draw commands through these hooks; their bodies live in engine/render/draw, one small file
    // per family of types.
    virtual bool isDrawable() const { return false; }
    // The node's own picture; called only while isDrawable().
    virtual void recordDraw(DrawRecorder&, const DrawState&) {}
    // Clipping around the children (not inside a stencil): starts the clip levels it needs and answers
    // how many, or narrows the recorder's scissor (restored after the subtree).
    virtual int recordClip(DrawRecorder&, const DrawState&) { return 0; }
    // Display parts drawn with the node in the same z-order split as its children (a widget's own parts).
    virtual const std::vector<RefPtr<Node>>* getDrawParts() const { return nullptr; }
    // Drawn over the node's subtree (not inside a stencil).
    virtual void recordOverlay(DrawRecorder&, const DrawState&) {}

  protected:
    virtual void onChildAdded(Node*) {}
    // Called by getContentSize while m_contentPending is set: computes the content size (and whatever
    // goes with it) and clears the flag. Code that reads m_contentSize of such a node asks this first.
    virtual void settleContent() const {}
    void insertChild(Node* child, int z);
    void detachChild(Node* child, bool cleanup);
    void propagateDisplayedOpacity();
    void propagateDisplayedColor();

    Vec2 m_position;
    Vec2 m_anchorPoint;
    Size m_contentSize;
    float m_scaleX = 1, m_scaleY = 1;
    float m_rotation = 0;
    float m_cameraAngleZ = 0;
    bool m_visible = true;
    uint8_t m_opacity = 255;
    uint8_t m_displayedOpacity = 255;
    Color3B m_color;
    Color3B m_displayedColor;
    bool m_cascadeOpacity = false;
    bool m_cascadeColor = false;
    int m_tag = INVALID_TAG;
    std::string m_name;
    void* m_userData = nullptr;
    RefPtr<Ref> m_userObject;
    int m_localZOrder = 0;
    unsigned m_orderOfArrival = 0;
    Node* m_parent = nullptr;
    mutable std::vector<Node*> m_children;
    mutable bool m_reorderDirty = false;
    mutable bool m_contentPending = false;  // see settleContent
    bool m_running = false;
    std::function<void()> m_onEnterCallback;
    std::function<void()> m_onExitCallback;
    std::vector<Component*> m_components;
    PhysicsBody* m_physicsBody = nullptr;

  private:
    friend class EventDispatcher;
    // Listeners the event dispatcher holds for this node: a node that has none (most of a screen's) is
    // freed without a search through every listener, which made freeing a screen quadratic in its size.
    unsigned m_sceneGraphListeners = 0;
};

}  // namespace engine
