#pragma once

#include "engine/scene/Label.h"
#include "engine/ui/Widget.h"

namespace engine {
namespace ui {

// A push button: three state images (normal, pressed, disabled; an empty name means none) and a title.
// Touch-enabled from creation. Loading the normal image gives the button that image's size; a later
// setContentSize sets any size and the images are stretched (as nine-patches when scale-9 is on). The
// pressed state shows the pressed image (the normal one when there is none); a disabled button shows its
// disabled image (the normal one when there is none). The title is centred.
class Button : public Widget {
  public:
    enum class State { NORMAL, PRESSED, DISABLED };

    static Button* create();
    static Button* create(const std::string& normal, const std::string& pressed = "",
                          const std::string& disabled = "", TextureResType type = TextureResType::LOCAL);
    Button();
    ~Button() override;
    bool init() override;
    const char* getTypeName() const override { return "Button"; }

    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                      TextureResType type = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& file, TextureResType type = TextureResType::LOCAL);
    const TextureRef& getNormalTexture() const { return m_normal; }
    const TextureRef& getPressedTexture() const { return m_pressed; }
    const TextureRef& getDisabledTexture() const { return m_disabled; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return m_scale9; }
    void setCapInsets(const Rect& insets);
    const Rect& getCapInsets() const { return m_capInsets; }

    void setTitleText(const std::string& text);
    const std::string& getTitleText() const { return m_titleText; }
    // A system font name or a ".ttf" file.
    void setTitleFontName(const std::string& name);
    const std::string& getTitleFontName() const { return m_titleFontName; }
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return m_titleFontSize; }
    void setTitleColor(const Color3B& color);
    const Color3B& getTitleColor() const { return m_titleColor; }
    // The title label (null until a title is set). It is made when first wanted (drawn or asked for): a
    // screen reads many buttons, and many of them stay hidden.
    Label* getTitleRenderer() const {
        settleParts();
        return m_titleLabel.get();
    }

    State getState() const;
    // The image shown in the current state (may be empty), and its renderer (null when none). A state's
    // renderer is made when that state is first shown (drawn or asked for).
    const TextureRef& getShownTexture() const;
    Node* getShownRenderer() const {
        settleParts();
        return m_shownRenderer;
    }

  protected:
    void onPressStateChangedToNormal() override { updateShownImage(); }
    void onPressStateChangedToPressed() override { updateShownImage(); }
    void onPressStateChangedToDisabled() override { updateShownImage(); }
    void onSizeChanged() override;
    void settleParts() const override;
    // A state's image renderer, made (and fitted) or dropped (made again when next shown).
    void makeRenderer(int which);
    void dropRenderer(int which);
    // All three, made again as shown (the nine-patch setting or its insets changed).
    void dropRenderers();
    // The state or an image changed: the shown renderer is worked out when next wanted (showImage).
    void updateShownImage();
    void showImage();
    void updateTitle();
    void makeTitle();

    TextureRef m_normal, m_pressed, m_disabled;
    RefPtr<Node> m_renderers[3];
    bool m_made[3] = {false, false, false};  // the renderer was made for the current image
    mutable bool m_imagePending = false;
    Node* m_shownRenderer = nullptr;
    bool m_scale9 = false;
    Rect m_capInsets;
    std::string m_titleText;
    std::string m_titleFontName = "arial";
    float m_titleFontSize = 14;
    Color3B m_titleColor = Color3B::WHITE;
    RefPtr<Label> m_titleLabel;
    mutable bool m_titlePending = false;  // a title is set and its label not made yet
};

}  // namespace ui
}  // namespace engine
