/*
 * Follows one touch at a time across the item children. init() registers a listener whose handlers
 * run a two-state machine: a claimed touch turns WAITING into TRACKING_TOUCH, moves change
 * m_selectedItem, and the end or cancel goes back to WAITING. The press, the moves and the release
 * each repeat the hit test, so m_selectedItem is just the item shown pressed and may be null
 * during a tracked touch.
 */
#include "engine/scene/Menu.h"

#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListener.h"

namespace engine {

Menu* Menu::create() {
    return createWithArray({});
}

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    auto* m = new Menu();
    m->init();
    for (MenuItem* i : items)
        m->addChild(i);
    m->autorelease();
    return m;
}

Menu::Menu() = default;

Menu::~Menu() {
    if (m_listener) {
        // The listener's lambdas hold a plain this pointer, so it must leave the dispatcher before
        // the menu is gone.
        Director::getInstance()->getEventDispatcher()->removeEventListener(m_listener);
        safeRelease(m_listener);
    }
}

bool Menu::init() {
    Layer::init();
    setAnchorPoint(Vec2(0, 0));
    // A menu takes touches unless its layer switch is turned off (the layer's own listener claims nothing).
    setTouchEnabled(true);
    // A repeated init() keeps the first listener; a second one would handle the same touches
    // twice.
    if (!m_listener) {
        m_listener = EventListenerTouchOneByOne::create();
        m_listener->retain();
        m_listener->setSwallowTouches(true);
        m_listener->onTouchBegan = [this](Touch* t, Event*) { return onTouchBegan(t); };
        m_listener->onTouchMoved = [this](Touch* t, Event*) { onTouchMoved(t); };
        m_listener->onTouchEnded = [this](Touch* t, Event*) { onTouchEnded(t); };
        m_listener->onTouchCancelled = [this](Touch* t, Event*) { onTouchCancelled(t); };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(m_listener,
                                                                                              this);
    }
    return true;
}

void Menu::addChild(Node* child) {
    Layer::addChild(child);
}
void Menu::addChild(Node* child, int localZOrder) {
    Layer::addChild(child, localZOrder);
}
void Menu::addChild(Node* child, int localZOrder, int tag) {
    Layer::addChild(child, localZOrder, tag);
}
void Menu::addChild(Node* child, int localZOrder, const std::string& name) {
    Layer::addChild(child, localZOrder, name);
}

void Menu::removeChild(Node* child, bool cleanup) {
    // Forgetting the pressed item also ends tracking, so the later move or end of that touch
    // returns early instead of using a removed item.
    if (child == m_selectedItem) {
        m_selectedItem = nullptr;
        m_state = State::WAITING;
    }
    Layer::removeChild(child, cleanup);
}

MenuItem* Menu::itemForTouch(const Vec2& worldLocation) const {
    const auto& children = getChildren();
    // Front-most first: the last drawn child is on top.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        // The test runs in the item's own space, so scale and rotation need no extra care: a 100 x
        // 40 item at scale 2 covers 200 x 80 outside but is still tested against 100 x 40.
        Vec2 local = item->convertToNodeSpace(worldLocation);
        Size s = item->getContentSize();
        if (Rect(0, 0, s.width, s.height).containsPoint(local)) return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch) {
    // While one touch is tracked, a second finger is refused here.
    if (m_state != State::WAITING || !m_enabled || !isTouchEnabled()) return false;
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    m_selectedItem = itemForTouch(touch->getLocation());
    if (!m_selectedItem) return false;
    m_state = State::TRACKING_TOUCH;
    m_selectedItem->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch) {
    if (m_state != State::TRACKING_TOUCH) return;
    MenuItem* current = itemForTouch(touch->getLocation());
    if (current == m_selectedItem) return;
    // Sliding off all items leaves null selected but keeps the touch, so sliding back on presses
    // an item again.
    if (m_selectedItem) m_selectedItem->unselected();
    m_selectedItem = current;
    if (m_selectedItem) m_selectedItem->selected();
}

void Menu::onTouchEnded(Touch* touch) {
    if (m_state != State::TRACKING_TOUCH) return;
    // State is reset before any item hook runs, so a callback finds the menu ready for a new
    // touch. The references below keep menu and item alive if a callback removes them.
    m_state = State::WAITING;
    MenuItem* item = m_selectedItem;
    m_selectedItem = nullptr;
    if (!item) return;
    RefPtr<Ref> keep(this);
    RefPtr<Ref> keepItem(item);
    item->unselected();
    if (itemForTouch(touch->getLocation()) == item) item->activate();
}

void Menu::onTouchCancelled(Touch*) {
    if (m_state != State::TRACKING_TOUCH) return;
    m_state = State::WAITING;
    if (m_selectedItem) m_selectedItem->unselected();
    m_selectedItem = nullptr;
}

void Menu::alignItemsVertically(float padding) {
    // Starting at -padding cancels the extra gap after the last item: heights 30 and 50 with
    // padding 5 give 85. In a menu 320 high the column starts at y 202.5, with item centres at
    // 187.5 and 142.5.
    float height = -padding;
    for (Node* c : getChildren())
        height += c->getContentSize().height * c->getScaleY() + padding;
    float y = m_contentSize.height / 2 + height / 2;
    for (Node* c : getChildren()) {
        float h = c->getContentSize().height * c->getScaleY();
        c->setPosition(Vec2(m_contentSize.width / 2, y - h / 2));
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally(float padding) {
    float width = -padding;
    for (Node* c : getChildren())
        width += c->getContentSize().width * c->getScaleX() + padding;
    // Here x is the left edge of the next item, and items run left to right in child order.
    float x = m_contentSize.width / 2 - width / 2;
    for (Node* c : getChildren()) {
        float w = c->getContentSize().width * c->getScaleX();
        c->setPosition(Vec2(x + w / 2, m_contentSize.height / 2));
        x += w + padding;
    }
}

}  // namespace engine
