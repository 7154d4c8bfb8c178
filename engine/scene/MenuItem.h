#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Label.h"
#include "engine/scene/Node.h"

namespace engine {

class Sprite;

using MenuCallback = std::function<void(Ref* sender)>;

// A touchable entry of a Menu. The menu calls selected() when a touch goes down on it (or moves onto it),
// unselected() when the touch leaves or ends, and activate() on release inside. A disabled item takes
// no touches and activate() does nothing.
class MenuItem : public Node {
  public:
    static MenuItem* create();
    static MenuItem* create(const MenuCallback& callback);
    MenuItem();
    ~MenuItem() override;
    const char* getTypeName() const override { return "MenuItem"; }

    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    bool isSelected() const { return m_selected; }
    void setCallback(const MenuCallback& callback) { m_callback = callback; }
    // Observers of the pressed state (for example, a sound on press); called after the item's own change.
    void setSelectedCallback(const MenuCallback& cb) { m_onSelected = cb; }
    void setUnselectedCallback(const MenuCallback& cb) { m_onUnselected = cb; }
    // The item's rectangle in its parent's space (its bounding box).
    Rect rect() const { return getBoundingBox(); }

  protected:
    bool m_enabled = true;
    bool m_selected = false;
    MenuCallback m_callback;
    MenuCallback m_onSelected;
    MenuCallback m_onUnselected;
};

// Shows one of three images (nodes, usually sprites): normal; selected while pressed (normal when there is
// none); disabled while disabled (normal when there is none). The content size is the normal image's.
class MenuItemSprite : public MenuItem {
  public:
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr,
                                  const MenuCallback& callback = nullptr);
    const char* getTypeName() const override { return "MenuItemSprite"; }

    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return m_normal; }
    Node* getSelectedImage() const { return m_selectedImage; }
    Node* getDisabledImage() const { return m_disabled; }
    // The image shown now (null when none is set).
    Node* getShownImage() const;

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

  protected:
    void replaceImage(Node*& slot, Node* image);
    void updateImages();
    Node* m_normal = nullptr;
    Node* m_selectedImage = nullptr;
    Node* m_disabled = nullptr;
};

// Image item from files (or sprite-frame-backed sprites set later); an empty item has no images.
class MenuItemImage : public MenuItemSprite {
  public:
    static MenuItemImage* create();
    // Images that cannot load are left out.
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 const std::string& disabled = "", const MenuCallback& callback = nullptr);
    const char* getTypeName() const override { return "MenuItemImage"; }
};

// Wraps a label (any node). Pressed: scaled up by 1.2; disabled: shown in the disabled colour (grey).
class MenuItemLabel : public MenuItem {
  public:
    static MenuItemLabel* create(Node* label, const MenuCallback& callback = nullptr);
    const char* getTypeName() const override { return "MenuItemLabel"; }

    void setLabel(Node* label);
    Node* getLabel() const { return m_label; }
    // Sets the label's string when it is a Label, and resizes the item to it.
    void setString(const std::string& text);
    void setDisabledColor(const Color3B& c) { m_disabledColor = c; }
    const Color3B& getDisabledColor() const { return m_disabledColor; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

  protected:
    Node* m_label = nullptr;
    Color3B m_disabledColor = Color3B(126, 126, 126);
    Color3B m_enabledColor = Color3B::WHITE;
    float m_originalScale = 1;
};

// Text item in a character map (image, cell width x height, code of the first cell).
class MenuItemAtlasFont : public MenuItemLabel {
  public:
    // Null when the character map cannot load.
    static MenuItemAtlasFont* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                     int itemHeight, char startCharMap,
                                     const MenuCallback& callback = nullptr);
    const char* getTypeName() const override { return "MenuItemAtlasFont"; }
};

// Text item in a system font. The process-wide default font name and size apply to items created later.
class MenuItemFont : public MenuItemLabel {
  public:
    static MenuItemFont* create(const std::string& text, const MenuCallback& callback = nullptr);
    const char* getTypeName() const override { return "MenuItemFont"; }

    static void setFontName(const std::string& name);
    static const std::string& getFontName();
    static void setFontSize(int size);
    static int getFontSize();

    // This item's own font.
    void setFontNameObj(const std::string& name);
    void setFontSizeObj(int size);
};

// Holds sub-items and shows one; activation moves to the next (wrapping round), then calls the callback.
class MenuItemToggle : public MenuItem {
  public:
    static MenuItemToggle* create();
    static MenuItemToggle* createWithCallback(const MenuCallback& callback,
                                              const std::vector<MenuItem*>& items);
    ~MenuItemToggle() override;
    const char* getTypeName() const override { return "MenuItemToggle"; }

    void addSubItem(MenuItem* item);
    const std::vector<MenuItem*>& getSubItems() const { return m_subItems; }
    void setSelectedIndex(unsigned index);
    unsigned getSelectedIndex() const { return m_selectedIndex; }
    MenuItem* getSelectedItem() const;

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

  private:
    std::vector<MenuItem*> m_subItems;  // retained
    unsigned m_selectedIndex = 0;
};

}  // namespace engine
