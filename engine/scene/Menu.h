#pragma once

#include <vector>

#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"

namespace engine {

class EventListenerTouchOneByOne;
class Touch;

// A window-sized layer of MenuItem children that takes touches through the event dispatcher: a one-by-one
// listener with scene-graph priority that swallows the touches it claims. A touch is claimed when it goes
// down on an enabled, visible item while the menu and all its ancestors are visible and the menu is
// enabled and touch-enabled (the layer switch, on by default); touches elsewhere pass on to the nodes behind.
// The item under the finger shows pressed while it is held and is activated on release inside. The menu sits
// at (0, 0) with anchor (0, 0), so items are placed in window coordinates.
class Menu : public Layer {
  public:
    enum class State { WAITING, TRACKING_TOUCH };

    static Menu* create();
    static Menu* createWithArray(const std::vector<MenuItem*>& items);
    Menu();
    ~Menu() override;
    bool init() override;
    const char* getTypeName() const override { return "Menu"; }

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    State getState() const { return m_state; }
    MenuItem* getSelectedItem() const { return m_selectedItem; }

    // Places the items in a column (or row) centred on the menu's content centre, `padding` apart.
    void alignItemsVertically(float padding = 5);
    void alignItemsHorizontally(float padding = 5);

  private:
    MenuItem* itemForTouch(const Vec2& worldLocation) const;
    bool onTouchBegan(Touch* touch);
    void onTouchMoved(Touch* touch);
    void onTouchEnded(Touch* touch);
    void onTouchCancelled(Touch* touch);

    bool m_enabled = true;
    State m_state = State::WAITING;
    MenuItem* m_selectedItem = nullptr;
    EventListenerTouchOneByOne* m_listener = nullptr;
};

}  // namespace engine
