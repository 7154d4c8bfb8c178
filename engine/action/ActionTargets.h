#pragma once

namespace engine {

class Ref;

// Small interfaces that display nodes implement so that actions can drive them without knowing their
// class. Actions find them with dynamic_cast on their target node; a target that does not implement the
// interface is left untouched. They are plain abstract classes (no Ref base), so a node class can add them
// as extra bases.

// Horizontal and vertical mirroring (sprites). Used by FlipX and FlipY.
class Flippable {
  public:
    virtual ~Flippable() = default;
    virtual void setFlippedX(bool flipped) = 0;
    virtual void setFlippedY(bool flipped) = 0;
};

// Shows one frame of a frame animation (sprites). Used by Animate. The frame objects are whatever the
// implementing class understands (sprite frames); Animate only holds references to them.
class FrameDisplay {
  public:
    virtual ~FrameDisplay() = default;
    virtual void setDisplayFrame(Ref* frame) = 0;
};

// A percentage 0..100 shown by the node (progress timers). Used by ProgressTo and ProgressFromTo.
class ProgressTarget {
  public:
    virtual ~ProgressTarget() = default;
    virtual void setPercentage(float percentage) = 0;
    virtual float getPercentage() const = 0;
};

}  // namespace engine
