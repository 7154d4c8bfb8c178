#pragma once

#include "engine/scene/Scene.h"

namespace engine {

// A layer filled with one colour. By default it covers the window and is transparent black (colour 0, 0, 0
// and opacity 0); the fill colour and opacity are the node's colour and opacity.
class LayerColor : public Layer {
  public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool init() override;
    bool initWithColor(const Color4B& color);
    bool initWithColor(const Color4B& color, float width, float height);
    const char* getTypeName() const override { return "LayerColor"; }
    bool isDrawable() const override { return true; }
    void recordDraw(DrawRecorder& recorder, const DrawState& state) override;

    void changeWidth(float w) { setContentSize(Size(w, m_contentSize.height)); }
    void changeHeight(float h) { setContentSize(Size(m_contentSize.width, h)); }
    void changeWidthAndHeight(float w, float h) { setContentSize(Size(w, h)); }
};

// A layer filled with a linear gradient from the start colour and opacity to the end colour and opacity
// along a direction vector (default (0, -1): from the top down). The node's opacity multiplies both.
class LayerGradient : public LayerColor {
  public:
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);
    bool init() override;
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector = Vec2(0, -1));
    const char* getTypeName() const override { return "LayerGradient"; }
    void recordDraw(DrawRecorder& recorder, const DrawState& state) override;

    void setStartColor(const Color3B& color) { m_startColor = color; }
    const Color3B& getStartColor() const { return m_startColor; }
    void setEndColor(const Color3B& color) { m_endColor = color; }
    const Color3B& getEndColor() const { return m_endColor; }
    void setStartOpacity(uint8_t o) { m_startOpacity = o; }
    uint8_t getStartOpacity() const { return m_startOpacity; }
    void setEndOpacity(uint8_t o) { m_endOpacity = o; }
    uint8_t getEndOpacity() const { return m_endOpacity; }
    void setVector(const Vec2& v) { m_vector = v; }
    const Vec2& getVector() const { return m_vector; }
    // With compressed interpolation a diagonal vector still reaches the full end colour at the corner.
    void setCompressedInterpolation(bool on) { m_compressed = on; }
    bool isCompressedInterpolation() const { return m_compressed; }

  private:
    Color3B m_startColor = Color3B::BLACK;
    Color3B m_endColor = Color3B::BLACK;
    uint8_t m_startOpacity = 255;
    uint8_t m_endOpacity = 255;
    Vec2 m_vector = Vec2(0, -1);
    bool m_compressed = true;
};

}  // namespace engine
