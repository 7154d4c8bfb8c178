/*
 * Turns the menu's press, release and activate calls into looks and callbacks. The base item keeps
 * the enabled and pressed flags and calls the observers; the derived items wrap those calls to
 * swap images, scale or tint a label, or pass the press on to a sub-item. Images and labels are
 * ordinary child nodes, owned through the child list, with plain pointers beside it. The content
 * size is kept in step with what is shown because the menu hit-tests against it.
 */
#include "engine/scene/MenuItem.h"

#include "engine/scene/Sprite.h"

namespace engine {

namespace {
// Gives up the creator's reference, so a caller that wants to keep the item must retain it or add
// it to a parent.
template <typename T>
T* finish(T* item) {
    item->autorelease();
    return item;
}
}  // namespace

// MenuItem

MenuItem* MenuItem::create() {
    return finish(new MenuItem());
}

MenuItem* MenuItem::create(const MenuCallback& callback) {
    auto* item = new MenuItem();
    item->m_callback = callback;
    return finish(item);
}

MenuItem::MenuItem() {
    // A centred anchor makes a position mean the item's middle, which the menu's align methods
    // count on, and lets a pressed label grow evenly around its centre.
    m_anchorPoint = Vec2(0.5f, 0.5f);
}
MenuItem::~MenuItem() = default;

void MenuItem::activate() {
    if (!m_enabled || !m_callback) return;
    RefPtr<Ref> keep(this);  // the callback may remove the item
    // Calling a copy lets the callback replace itself through setCallback() while it runs.
    auto cb = m_callback;
    cb(this);
}

void MenuItem::selected() {
    // The flag changes first, so an observer that asks isSelected() gets the new state.
    m_selected = true;
    if (m_onSelected) m_onSelected(this);
}

void MenuItem::unselected() {
    m_selected = false;
    if (m_onUnselected) m_onUnselected(this);
}

void MenuItem::setEnabled(bool enabled) {
    m_enabled = enabled;
}

// MenuItemSprite

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled,
                                       const MenuCallback& callback) {
    auto* item = new MenuItemSprite();
    item->setNormalImage(normal);
    item->setSelectedImage(selected);
    item->setDisabledImage(disabled);
    item->m_callback = callback;
    return finish(item);
}

// The slot is a reference to one of the three image members. Removing the old image drops the
// child list's reference, so the slot is overwritten before updateImages() reads it. A null image
// just empties the slot.
void MenuItemSprite::replaceImage(Node*& slot, Node* image) {
    if (slot == image) return;
    if (slot) removeChild(slot, true);
    slot = image;
    if (image) {
        image->setAnchorPoint(Vec2(0, 0));
        image->setPosition(Vec2(0, 0));
        addChild(image);
    }
    updateImages();
}

void MenuItemSprite::setNormalImage(Node* image) {
    replaceImage(m_normal, image);
    // Hit testing follows the normal image alone; a larger selected image does not widen the touch
    // area.
    setContentSize(m_normal ? m_normal->getContentSize() : Size());
}
void MenuItemSprite::setSelectedImage(Node* image) {
    replaceImage(m_selectedImage, image);
}
void MenuItemSprite::setDisabledImage(Node* image) {
    replaceImage(m_disabled, image);
}

Node* MenuItemSprite::getShownImage() const {
    // Disabled wins over pressed: an item disabled while held shows its disabled image, or the
    // normal one when it has none.
    if (!m_enabled && m_disabled) return m_disabled;
    if (m_enabled && m_selected && m_selectedImage) return m_selectedImage;
    return m_normal;
}

void MenuItemSprite::updateImages() {
    Node* shown = getShownImage();
    for (Node* n : {m_normal, m_selectedImage, m_disabled})
        if (n) n->setVisible(n == shown);
}

void MenuItemSprite::selected() {
    // The base call comes first because getShownImage() reads the flag it sets; the same order
    // holds in unselected() and setEnabled().
    MenuItem::selected();
    updateImages();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImages();
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateImages();
}

// MenuItemImage

MenuItemImage* MenuItemImage::create() {
    return finish(new MenuItemImage());
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, const MenuCallback& callback) {
    auto* item = new MenuItemImage();
    // An empty name leaves its slot unset, and getShownImage() then falls back to the normal
    // image.
    if (!normal.empty()) item->setNormalImage(Sprite::create(normal));
    if (!selected.empty()) item->setSelectedImage(Sprite::create(selected));
    if (!disabled.empty()) item->setDisabledImage(Sprite::create(disabled));
    item->m_callback = callback;
    return finish(item);
}

// MenuItemLabel

MenuItemLabel* MenuItemLabel::create(Node* label, const MenuCallback& callback) {
    auto* item = new MenuItemLabel();
    item->setLabel(label);
    item->m_callback = callback;
    return finish(item);
}

void MenuItemLabel::setLabel(Node* label) {
    if (m_label == label) return;
    if (m_label) removeChild(m_label, true);
    m_label = label;
    if (label) {
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(Vec2(0, 0));
        // The label's colour on arrival becomes the one restored when the item is enabled again.
        m_enabledColor = label->getColor();
        addChild(label);
    }
    setContentSize(label ? label->getContentSize() : Size());
}

void MenuItemLabel::setString(const std::string& text) {
    if (auto* l = dynamic_cast<Label*>(m_label)) {
        l->setString(text);
        // New text changes the label's size, and without this the touch area would keep the old
        // one.
        setContentSize(l->getContentSize());
    }
}

void MenuItemLabel::selected() {
    // The pressed flag is tested before the base call sets it, so a repeated press does not
    // compound the scale: 1 becomes 1.2 and stays there rather than reaching 1.44.
    if (m_enabled && !m_selected) {
        m_originalScale = getScaleX();
        setScale(m_originalScale * 1.2f);
    }
    MenuItem::selected();
}

void MenuItemLabel::unselected() {
    // Must run before the base call, which clears the flag tested here.
    if (m_enabled && m_selected) setScale(m_originalScale);
    MenuItem::unselected();
}

void MenuItemLabel::setEnabled(bool enabled) {
    if (m_enabled != enabled && m_label) {
        // The colour is saved at the moment of disabling, so a tint set since setLabel() survives.
        // The change check above matters: a second disable would save the disabled colour as the
        // enabled one.
        if (!enabled) m_enabledColor = m_label->getColor();
        m_label->setColor(enabled ? m_enabledColor : m_disabledColor);
    }
    MenuItem::setEnabled(enabled);
}

// MenuItemAtlasFont

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& text, const std::string& charMapFile,
                                             int itemWidth, int itemHeight, char startCharMap,
                                             const MenuCallback& callback) {
    // The cast keeps character codes above 127 from turning negative where char is signed.
    Label* label = Label::createWithCharMap(charMapFile, itemWidth, itemHeight, (unsigned char)startCharMap);
    if (!label) return nullptr;
    label->setString(text);
    auto* item = new MenuItemAtlasFont();
    item->setLabel(label);
    item->m_callback = callback;
    return finish(item);
}

// MenuItemFont

namespace {
// A function-local static is built on first use, so other static initialisers can call this at any
// time. The returned reference serves for both reading and writing.
std::string& defaultFontName() {
    static std::string name = "arial";
    return name;
}
int& defaultFontSize() {
    static int size = 32;
    return size;
}
}  // namespace

void MenuItemFont::setFontName(const std::string& name) {
    defaultFontName() = name;
}
const std::string& MenuItemFont::getFontName() {
    return defaultFontName();
}
void MenuItemFont::setFontSize(int size) {
    defaultFontSize() = size;
}
int MenuItemFont::getFontSize() {
    return defaultFontSize();
}

MenuItemFont* MenuItemFont::create(const std::string& text, const MenuCallback& callback) {
    auto* item = new MenuItemFont();
    // The defaults are read once here; later changes to them leave this item alone.
    item->setLabel(Label::createWithSystemFont(text, defaultFontName(), float(defaultFontSize())));
    item->m_callback = callback;
    return finish(item);
}

void MenuItemFont::setFontNameObj(const std::string& name) {
    if (auto* l = dynamic_cast<Label*>(m_label)) {
        l->setSystemFontName(name);
        setContentSize(l->getContentSize());
    }
}

void MenuItemFont::setFontSizeObj(int size) {
    if (auto* l = dynamic_cast<Label*>(m_label)) {
        l->setSystemFontSize(float(size));
        setContentSize(l->getContentSize());
    }
}

// MenuItemToggle

MenuItemToggle* MenuItemToggle::create() {
    return finish(new MenuItemToggle());
}

MenuItemToggle* MenuItemToggle::createWithCallback(const MenuCallback& callback,
                                                   const std::vector<MenuItem*>& items) {
    auto* t = new MenuItemToggle();
    t->m_callback = callback;
    for (MenuItem* i : items)
        t->addSubItem(i);
    return finish(t);
}

MenuItemToggle::~MenuItemToggle() {
    // Drops the references taken in addSubItem(). The shown sub-item has a second one from the
    // child list, which the Node destructor releases.
    for (MenuItem* i : m_subItems)
        i->release();
}

void MenuItemToggle::addSubItem(MenuItem* item) {
    if (!item) return;
    // Sub-items that are not shown have no parent, so this reference is what keeps them alive.
    item->retain();
    m_subItems.push_back(item);
    if (m_subItems.size() == 1) setSelectedIndex(0);
}

MenuItem* MenuItemToggle::getSelectedItem() const {
    // The index is 0 even with no sub-items, so the bounds check is what yields null for an empty
    // toggle.
    return m_selectedIndex < m_subItems.size() ? m_subItems[m_selectedIndex] : nullptr;
}

void MenuItemToggle::setSelectedIndex(unsigned index) {
    if (index >= m_subItems.size()) return;
    // Removal without cleanup keeps the hidden sub-item's actions and timers for when it is shown
    // again.
    if (MenuItem* old = getSelectedItem(); old && old->getParent() == this) removeChild(old, false);
    m_selectedIndex = index;
    MenuItem* item = m_subItems[index];
    addChild(item);
    Size s = item->getContentSize();
    setContentSize(s);
    item->setPosition(Vec2(s.width / 2, s.height / 2));
}

void MenuItemToggle::activate() {
    if (!m_enabled) return;
    // With three sub-items, index 2 moves on to 0. The empty check avoids a remainder by zero. The
    // step comes before the base call so that the callback reads the new index, and it happens
    // even when no callback is set.
    if (!m_subItems.empty()) setSelectedIndex((m_selectedIndex + 1) % unsigned(m_subItems.size()));
    MenuItem::activate();
}

void MenuItemToggle::selected() {
    MenuItem::selected();
    if (MenuItem* i = getSelectedItem()) i->selected();
}

void MenuItemToggle::unselected() {
    MenuItem::unselected();
    if (MenuItem* i = getSelectedItem()) i->unselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    // Hidden sub-items are updated too, so one shown later already matches the toggle.
    for (MenuItem* i : m_subItems)
        i->setEnabled(enabled);
}

}  // namespace engine
