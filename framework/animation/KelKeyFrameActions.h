#pragma once

#include <string>

#include "engine/action/Action.h"
#include "engine/base/RefPtr.h"

namespace kel {

class KelAnimationManager;
class KelChannel;

// Instant action with a time slice of its own: inside a sequence it sets the target's z-order when its
// slice ends (progress 1), so a z-order key frame takes effect at its frame.
class ZOrderAction : public engine::ActionInstant {
  public:
    static ZOrderAction* create(float duration, int zOrder);
    ZOrderAction* clone() const override;
    void update(float t) override;
    int getZOrder() const { return m_zOrder; }

  protected:
    int m_zOrder = 0;
};

// Zero-length step that calls the layout's named callback and runs its named instant action. The manager
// is not retained: it owns the animations that hold this action.
class CallbackAction : public engine::ActionInterval {
  public:
    static CallbackAction* create(KelAnimationManager* manager, const std::string& name,
                                  const std::string& argument);
    CallbackAction* clone() const override;
    void update(float t) override;
    const std::string& getCallbackName() const { return m_name; }
    const std::string& getCallbackArgument() const { return m_argument; }

  protected:
    KelAnimationManager* m_manager = nullptr;
    std::string m_name;
    std::string m_argument;
};

// Last step of a channel: tells the channel's end listener that the channel is over.
class ChannelEndAction : public engine::ActionInstant {
  public:
    static ChannelEndAction* create(KelChannel* channel);
    ChannelEndAction* clone() const override;
    void update(float t) override;

  protected:
    engine::RefPtr<KelChannel> m_channel;
};

}  // namespace kel
