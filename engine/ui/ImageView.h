#pragma once

#include "engine/ui/Widget.h"

namespace engine {
namespace ui {

// Shows one image. Loading it gives the view the image's size; a later setContentSize stretches it (as a
// nine-patch when scale-9 is on).
class ImageView : public Widget {
  public:
    static ImageView* create();
    static ImageView* create(const std::string& file, TextureResType type = TextureResType::LOCAL);
    ImageView();
    ~ImageView() override;
    const char* getTypeName() const override { return "ImageView"; }

    void loadTexture(const std::string& file, TextureResType type = TextureResType::LOCAL);
    const TextureRef& getTexture() const { return m_texture; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return m_scale9; }
    void setCapInsets(const Rect& insets);
    Node* getImageRenderer() const { return m_renderer.get(); }

  protected:
    void onSizeChanged() override;
    void rebuild();

    TextureRef m_texture;
    RefPtr<Node> m_renderer;
    bool m_scale9 = false;
    Rect m_capInsets;
};

}  // namespace ui
}  // namespace engine
