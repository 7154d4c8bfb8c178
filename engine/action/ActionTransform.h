#pragma once

#include "engine/action/Action.h"
#include "engine/base/Types.h"

namespace engine {

// Moves the target by a delta. Other changes made to the position while it runs (another move, a drag)
// are kept and added to, so several MoveBy actions on one node combine.
class MoveBy : public ActionInterval {
  public:
    static MoveBy* create(float d, const Vec2& delta);
    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  protected:
    Vec2 m_delta;
    Vec2 m_start;
    Vec2 m_previous;
};

// Moves the target from where it is at the start to a position, and ends exactly there.
class MoveTo : public ActionInterval {
  public:
    static MoveTo* create(float d, const Vec2& position);
    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  protected:
    Vec2 m_end;
    Vec2 m_start;
};

class ScaleTo : public ActionInterval {
  public:
    static ScaleTo* create(float d, float scale) { return create(d, scale, scale); }
    static ScaleTo* create(float d, float sx, float sy);
    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  protected:
    float m_startX = 1, m_startY = 1;
    float m_endX = 1, m_endY = 1;
};

// Multiplies the scale at the start by (sx, sy). Reverse divides.
class ScaleBy : public ScaleTo {
  public:
    static ScaleBy* create(float d, float scale) { return create(d, scale, scale); }
    static ScaleBy* create(float d, float sx, float sy);
    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;

  protected:
    float m_byX = 1, m_byY = 1;
};

// Turns the target to an angle (degrees, positive clockwise) the shorter way round: the turn is the
// difference reduced to [-180, 180) (an exact half turn goes counter-clockwise, -180). At the end the
// rotation is set to the given angle itself, which differs from the turned-to value by whole turns only.
class RotateTo : public ActionInterval {
  public:
    static RotateTo* create(float d, float angle);
    RotateTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  protected:
    float m_angle = 0;
    float m_start = 0;
    float m_turn = 0;
};

// Turns the target by a number of degrees (may exceed 360).
class RotateBy : public ActionInterval {
  public:
    static RotateBy* create(float d, float delta);
    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

  protected:
    float m_delta = 0;
    float m_start = 0;
};

}  // namespace engine
