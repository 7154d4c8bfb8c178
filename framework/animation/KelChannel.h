#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/action/Action.h"
#include "engine/base/RefPtr.h"
#include "engine/base/WeakPtr.h"
#include "engine/scene/Node.h"
#include "framework/animation/KelKeyFrame.h"

namespace kel {

class KelAnimation;

// One animated property of an animation's node: key frames in the order they were added, turned into
// one timed engine action by getActions().
class KelChannel : public engine::Ref {
  public:
    using EndListener = std::function<void(KelChannel*, const std::string&)>;

    static KelChannel* create();
    ~KelChannel() override;

    // Ignores null; a frame without an index gets the number of frames already in the channel.
    void addFrame(KelKeyFrame* frame);
    const std::vector<engine::RefPtr<KelKeyFrame>>& getFrames() const { return m_frames; }
    // The channel's complete action (steps, loops, delay), or null when it has nothing to play.
    engine::FiniteTimeAction* getActions();

    KelAnimation* getOwner() const { return m_owner; }
    void setOwner(KelAnimation* owner) { m_owner = owner; }

    float unitTime = 0.01f;
    float delay = 0;
    // 0 or 1: once; n > 1: n times; -1: 10000 times; other negative values: once. A channel that takes
    // no time plays once whatever its loop.
    int loop = 0;
    std::string type;
    // The animation's node, for key-frame positions while reading; weak, like the animation's.
    engine::WeakPtr<engine::Node> node;
    EndListener endListener;

  protected:
    KelChannel() = default;
    engine::FiniteTimeAction* buildNormal();
    engine::FiniteTimeAction* buildSpline();
    engine::FiniteTimeAction* buildBezier();
    engine::FiniteTimeAction* buildSprite();
    // `action` with a wait of `frames` units in front when frames > 0.
    engine::FiniteTimeAction* withLeadingWait(int frames, engine::FiniteTimeAction* action) const;

    std::vector<engine::RefPtr<KelKeyFrame>> m_frames;
    KelAnimation* m_owner = nullptr;
};

}  // namespace kel
