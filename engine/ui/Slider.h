#pragma once

#include "engine/ui/Widget.h"

namespace engine {
namespace ui {

// A horizontal slider: a bar image and a thumb in three states (normal, pressed, disabled). The percent is
// an integer 0..100 measured along the bar from its left edge. Touch-enabled from creation.
// User events: pressing sends ON_SLIDEBALL_DOWN then, if the value moved, ON_PERCENTAGE_CHANGED; dragging
// sends ON_PERCENTAGE_CHANGED for every change; release sends ON_SLIDEBALL_UP, a cancelled touch
// ON_SLIDEBALL_CANCEL. setPercent in code sends nothing. A slider keeps its drags: scroll containers around
// it do not take them over. Loading the bar image gives the slider that image's size.
class Slider : public Widget {
  public:
    enum class EventType { ON_PERCENTAGE_CHANGED, ON_SLIDEBALL_DOWN, ON_SLIDEBALL_UP, ON_SLIDEBALL_CANCEL };
    using EventCallback = std::function<void(Ref*, EventType)>;

    static Slider* create();
    Slider();
    ~Slider() override;
    bool init() override;
    const char* getTypeName() const override { return "Slider"; }

    void loadBarTexture(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadProgressBarTexture(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                              const std::string& disabled, TextureResType type = TextureResType::LOCAL);
    void loadSlidBallTextureNormal(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadSlidBallTexturePressed(const std::string& file, TextureResType type = TextureResType::LOCAL);
    void loadSlidBallTextureDisabled(const std::string& file, TextureResType type = TextureResType::LOCAL);
    const TextureRef& getBarTexture() const { return m_bar; }
    // 0 normal, 1 pressed, 2 disabled.
    const TextureRef& getBallTexture(int index) const { return m_ball[index]; }

    // Clamped to 0..100.
    void setPercent(int percent);
    int getPercent() const { return m_percent; }
    void addEventListener(EventCallback callback) { m_eventCallback = std::move(callback); }
    // The thumb's centre in node space.
    Vec2 getBallPosition() const;

  protected:
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void onPressStateChangedToNormal() override { updateRenderers(); }
    void onPressStateChangedToPressed() override { updateRenderers(); }
    void onPressStateChangedToDisabled() override { updateRenderers(); }
    void onSizeChanged() override { updateRenderers(); }
    int percentAt(const Vec2& worldPoint) const;
    void sendEvent(EventType type);
    void updateRenderers();
    void loadBall(int index, const std::string& file, TextureResType type);

    TextureRef m_bar, m_progress, m_ball[3];
    RefPtr<Node> m_barRenderer, m_progressRenderer, m_ballRenderers[3];
    int m_percent = 0;
    EventCallback m_eventCallback;
};

}  // namespace ui
}  // namespace engine
