#pragma once

#include "engine/ui/Widget.h"

namespace engine {
namespace ui {

// A progress bar: one image, filled to a percent (a float clamped to 0..100) from the left or from the
// right. Loading the image gives the bar that image's size. The filled part is the left (or right)
// percent of the content rectangle; the renderer crops the image to it.
class LoadingBar : public Widget {
  public:
    enum class Direction { LEFT, RIGHT };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& file, TextureResType type = TextureResType::LOCAL,
                              float percent = 0);
    LoadingBar();
    ~LoadingBar() override;
    const char* getTypeName() const override { return "LoadingBar"; }

    void loadTexture(const std::string& file, TextureResType type = TextureResType::LOCAL);
    const TextureRef& getTexture() const { return m_texture; }
    void setPercent(float percent);
    float getPercent() const { return m_percent; }
    void setDirection(Direction direction);
    Direction getDirection() const { return m_direction; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return m_scale9; }

    // The filled part in node space.
    Rect getFilledRect() const;
    Node* getBarRenderer() const { return m_renderer.get(); }

  protected:
    void onSizeChanged() override { updateBar(); }
    void rebuild();
    void updateBar();

    TextureRef m_texture;
    RefPtr<Node> m_renderer;
    Size m_imageSize;
    Rect m_fullTextureRect;
    float m_percent = 0;
    Direction m_direction = Direction::LEFT;
    bool m_scale9 = false;
};

}  // namespace ui
}  // namespace engine
