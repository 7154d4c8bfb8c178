#pragma once

#include <vector>

#include "engine/action/Action.h"
#include "engine/base/RefPtr.h"

namespace engine {

class FrameDisplay;

// Frame animation: shows each frame for `delayPerFrame` seconds, `loops` times over, on a target that
// implements FrameDisplay (sprites); other targets are left alone. The frames are opaque objects (sprite
// frames) handed to FrameDisplay::setDisplayFrame, which is called only when the frame changes: frame 0
// at the start, frame i after i delays, the last frame at the end. With no frames it only waits
// (duration 0). Reverse plays the frames backwards.
class Animate : public ActionInterval {
  public:
    static Animate* create(const std::vector<RefPtr<Ref>>& frames, float delayPerFrame, unsigned loops = 1);
    Animate* clone() const override;
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    const std::vector<RefPtr<Ref>>& getFrames() const { return m_frames; }
    float getDelayPerFrame() const { return m_delay; }
    unsigned getLoops() const { return m_loops; }
    // Index of the frame shown last, or -1 before the first one.
    int getCurrentFrameIndex() const { return m_shown; }

  protected:
    std::vector<RefPtr<Ref>> m_frames;
    float m_delay = 0;
    unsigned m_loops = 1;
    FrameDisplay* m_display = nullptr;
    int m_shown = -1;
};

}  // namespace engine
