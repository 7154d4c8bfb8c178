#pragma once

#include <string>

#include "engine/action/Action.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"

namespace engine {
class SpriteFrame;
}

namespace kel {

class CallbackAction;

// One key frame of a channel: a value pinned to a frame number. Each subclass knows the action that takes
// its property from the node's current state (or the previous key frame) to its value.
class KelKeyFrame : public engine::Ref {
  public:
    static KelKeyFrame* create();
    ~KelKeyFrame() override;

    // The action reaching this frame's value in `duration` seconds; `type` is the channel's type.
    virtual engine::FiniteTimeAction* getAction(const std::string& type, float duration);
    // The same knowing the previous key frame of the channel (null for the first).
    virtual engine::FiniteTimeAction* getAction(const std::string& type, float duration,
                                                KelKeyFrame* previous);
    // `action` wrapped in the easing of `easingType`; unchanged for no easing, null for null.
    virtual engine::FiniteTimeAction* getEasingAction(engine::FiniteTimeAction* action);

    // Dumps and diagnostics: the frame's kind and its value as text.
    virtual const char* getFrameKind() const { return "KeyFrame"; }
    virtual std::string getValueText() const { return ""; }

    int frameIndex = -1;
    int easingType = 0;

  protected:
    KelKeyFrame() = default;
};

class ActionMoveFrame : public KelKeyFrame {
  public:
    static ActionMoveFrame* create();
    using KelKeyFrame::getAction;
    engine::FiniteTimeAction* getAction(const std::string& type, float duration) override;
    const char* getFrameKind() const override { return "Move"; }
    std::string getValueText() const override;
    engine::Vec2 position;
};

class ActionScaleFrame : public KelKeyFrame {
  public:
    static ActionScaleFrame* create();
    using KelKeyFrame::getAction;
    engine::FiniteTimeAction* getAction(const std::string& type, float duration) override;
    const char* getFrameKind() const override { return "Scale"; }
    std::string getValueText() const override;
    float scaleX = 1;
    float scaleY = 1;
};

// The first rotation frame turns to its angle; later ones turn by the difference to the previous frame,
// so 0, 360, 720 makes two full turns.
class ActionRotationFrame : public KelKeyFrame {
  public:
    static ActionRotationFrame* create();
    engine::FiniteTimeAction* getAction(const std::string& type, float duration) override;
    engine::FiniteTimeAction* getAction(const std::string& type, float duration,
                                        KelKeyFrame* previous) override;
    const char* getFrameKind() const override { return "Rotation"; }
    std::string getValueText() const override;
    float rotation = 0;
};

class ActionFadeFrame : public KelKeyFrame {
  public:
    static ActionFadeFrame* create();
    using KelKeyFrame::getAction;
    engine::FiniteTimeAction* getAction(const std::string& type, float duration) override;
    const char* getFrameKind() const override { return "Fade"; }
    std::string getValueText() const override;
    float opacity = 255;
};

class ActionTintFrame : public KelKeyFrame {
  public:
    static ActionTintFrame* create();
    using KelKeyFrame::getAction;
    engine::FiniteTimeAction* getAction(const std::string& type, float duration) override;
    const char* getFrameKind() const override { return "Tint"; }
    std::string getValueText() const override;
    engine::Color3B color{255, 255, 255};
};

// An image of a sprite channel; the channel builds one frame animation from all of them.
class SpriteNodeFrame : public KelKeyFrame {
  public:
    static SpriteNodeFrame* create();
    using KelKeyFrame::getAction;
    engine::FiniteTimeAction* getAction(const std::string& type, float duration) override;
    const char* getFrameKind() const override { return "Sprite"; }
    std::string getValueText() const override { return name; }
    // "sheet.plist/frame" loads the sheet and gives its frame; any other name is a cached frame or else
    // an image file. Null when nothing can be found.
    static engine::SpriteFrame* getSpriteFrame(const std::string& name);
    std::string name;
};

// Plays a sound effect at full gain when its frame is reached.
class EffectFrame : public KelKeyFrame {
  public:
    static EffectFrame* create();
    using KelKeyFrame::getAction;
    engine::FiniteTimeAction* getAction(const std::string& type, float duration) override;
    const char* getFrameKind() const override { return "Effect"; }
    std::string getValueText() const override { return effect; }
    std::string effect;
};

// Starts background music (not looped) when its frame is reached, then holds the channel for `duration`
// whole seconds.
class MusicFrame : public KelKeyFrame {
  public:
    static MusicFrame* create();
    using KelKeyFrame::getAction;
    engine::FiniteTimeAction* getAction(const std::string& type, float duration) override;
    const char* getFrameKind() const override { return "Music"; }
    std::string getValueText() const override;
    std::string music;
    int duration = 0;
};

class CallbackFrame : public KelKeyFrame {
  public:
    static CallbackFrame* create(CallbackAction* action);
    using KelKeyFrame::getAction;
    engine::FiniteTimeAction* getAction(const std::string& type, float duration) override;
    const char* getFrameKind() const override { return "Callback"; }
    std::string getValueText() const override;
    engine::RefPtr<CallbackAction> callbackAction;
};

class VisibleFrame : public KelKeyFrame {
  public:
    static VisibleFrame* create();
    using KelKeyFrame::getAction;
    engine::FiniteTimeAction* getAction(const std::string& type, float duration) override;
    const char* getFrameKind() const override { return "Visible"; }
    std::string getValueText() const override { return visible ? "true" : "false"; }
    bool visible = false;
};

class ZOrderFrame : public KelKeyFrame {
  public:
    static ZOrderFrame* create();
    using KelKeyFrame::getAction;
    engine::FiniteTimeAction* getAction(const std::string& type, float duration) override;
    const char* getFrameKind() const override { return "ZOrder"; }
    std::string getValueText() const override;
    int zorder = 0;
};

class FlipFrame : public KelKeyFrame {
  public:
    static FlipFrame* create();
    using KelKeyFrame::getAction;
    engine::FiniteTimeAction* getAction(const std::string& type, float duration) override;
    const char* getFrameKind() const override { return "Flip"; }
    std::string getValueText() const override;
    bool flipX = false;
    bool flipY = false;
};

// Runs a progress timer from the previous frame's percent (0 for the first frame) to this one.
class ProgressFrame : public KelKeyFrame {
  public:
    static ProgressFrame* create();
    using KelKeyFrame::getAction;
    engine::FiniteTimeAction* getAction(const std::string& type, float duration,
                                        KelKeyFrame* previous) override;
    const char* getFrameKind() const override { return "Progress"; }
    std::string getValueText() const override;
    float percent = 0;
};

}  // namespace kel
