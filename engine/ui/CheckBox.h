#pragma once

#include "engine/ui/Widget.h"

namespace engine {
namespace ui {

// A check box: box images (normal, selected/pressed, disabled) and cross images (normal, disabled).
// Touch-enabled from creation. A click toggles the state and sends SELECTED or UNSELECTED (before the
// click and touch listeners run, so they see the new state); setSelected in code sends nothing. Loading the
// box image gives the check box that image's size.
class CheckBox : public Widget {
  public:
    enum class EventType { SELECTED, UNSELECTED };
    using EventCallback = std::function<void(Ref*, EventType)>;

    static CheckBox* create();
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& crossDisabled, TextureResType type = TextureResType::LOCAL);
    CheckBox();
    ~CheckBox() override;
    bool init() override;
    const char* getTypeName() const override { return "CheckBox"; }

    void loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& crossDisabled, TextureResType type = TextureResType::LOCAL);
    void loadTextureBackGround(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTextureBackGroundSelected(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTextureBackGroundDisabled(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTextureFrontCross(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadTextureFrontCrossDisabled(const std::string& file, TextureResType type = TextureResType::LOCAL);
    // Index: 0 background, 1 background selected, 2 background disabled, 3 cross, 4 cross disabled.
    const TextureRef& getTexture(int index) const { return m_textures[index]; }

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void addEventListener(EventCallback callback) { m_eventCallback = std::move(callback); }

    // The renderers of the five images (null where there is none).
    Node* getRenderer(int index) const { return m_renderers[index].get(); }

  protected:
    void releaseUpEvent() override;
    void onPressStateChangedToNormal() override { updateShown(); }
    void onPressStateChangedToPressed() override { updateShown(); }
    void onPressStateChangedToDisabled() override { updateShown(); }
    void onSizeChanged() override;
    void loadTexture(int index, const std::string& file, TextureResType type);
    void updateShown();

    TextureRef m_textures[5];
    RefPtr<Node> m_renderers[5];
    bool m_selected = false;
    EventCallback m_eventCallback;
};

}  // namespace ui
}  // namespace engine
