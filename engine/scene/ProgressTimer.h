#pragma once

#include "engine/action/ActionTargets.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

namespace engine {

// Shows part of a sprite by a percentage 0..100: radial (a sweep round the midpoint, clockwise; anticlockwise
// in reverse) or bar (growing from the midpoint along the axes whose bar change rate is 1). The sprite is
// held by the timer (not a child); the content size is the sprite's.
class ProgressTimer : public Node, public ProgressTarget {
  public:
    enum class Type { RADIAL, BAR };

    // Without a sprite; one can be set later.
    static ProgressTimer* create();
    static ProgressTimer* create(Sprite* sprite);
    ProgressTimer();
    ~ProgressTimer() override;
    const char* getTypeName() const override { return "ProgressTimer"; }
    bool isDrawable() const override { return m_sprite != nullptr; }
    void recordDraw(DrawRecorder& recorder, const DrawState& state) override;

    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return m_sprite.get(); }
    void setType(Type type) { m_type = type; }
    Type getType() const { return m_type; }
    // Clamped to 0..100.
    void setPercentage(float percentage) override;
    float getPercentage() const override { return m_percentage; }
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getMidpoint() const { return m_midpoint; }
    void setBarChangeRate(const Vec2& rate) { m_barChangeRate = rate; }
    const Vec2& getBarChangeRate() const { return m_barChangeRate; }
    void setReverseDirection(bool reverse) { m_reverse = reverse; }
    bool isReverseDirection() const { return m_reverse; }

    // Bar type: the visible part of the content rect in node space.
    Rect getBarRect() const;

    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    void onEnter() override;
    void onExit() override;

  private:
    Type m_type = Type::RADIAL;
    float m_percentage = 0;
    Vec2 m_midpoint = Vec2(0.5f, 0.5f);
    Vec2 m_barChangeRate = Vec2(1, 1);
    bool m_reverse = false;
    RefPtr<Sprite> m_sprite;
};

}  // namespace engine
