#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/action/ActionInstant.h"
#include "engine/base/RefPtr.h"
#include "framework/animation/KelAnimation.h"

namespace kel {

// Every animation read by one layout reader, in reading order, with the index by action tag and the named
// callbacks and instant actions that callback key frames and the "callback" action reach. Created with the
// reader, destroyed with it.
class KelAnimationManager : public engine::Ref {
  public:
    using Callback = std::function<void(engine::Ref*, const std::string&)>;

    static KelAnimationManager* create();
    ~KelAnimationManager() override;

    // Indexes a positive tag (a later animation with the same tag replaces the entry), sets the
    // animation's manager and appends it.
    void addAnimation(KelAnimation* animation);
    const std::vector<KelAnimation*>& getAnimations() const { return m_animationList; }
    KelAnimation* getAnimationByTag(int tag) const;
    // Stops the animation indexed under `tag` when it is playing.
    void stop(int tag);
    // Starts every animation marked for automatic play, in reading order (called by the layout loader).
    void playAutoAnimations();

    void setCallback(const std::string& name, Callback callback);
    const Callback* getCallback(const std::string& name) const;
    void setInstantAction(const std::string& name, engine::CallFunc* action);
    engine::CallFunc* getInstantAction(const std::string& name) const;

    bool chainNext = true;

  protected:
    KelAnimationManager() = default;

    std::unordered_map<std::string, Callback> m_callbacks;
    std::unordered_map<std::string, engine::RefPtr<engine::CallFunc>> m_instantActions;
    std::vector<engine::RefPtr<KelAnimation>> m_animations;
    std::vector<KelAnimation*> m_animationList;  // the same, as plain pointers for iteration
    std::unordered_map<int, KelAnimation*> m_tagIndex;
};

}  // namespace kel
