#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/WeakPtr.h"

namespace kel {

class KelReader;

// One scripted action of a layout event handler: a verb with two text arguments and an optional delay.
// A delayed run is pending at most once; destroying the action cancels it. The pending run holds its source
// weakly (the source is often the layout root, which owns this action through its reader) and does
// nothing when the source is gone by then. While the layout is off the stage its pending runs are held
// (setHeld): a screen covered by a pushed scene runs them when it is back, with the time they had left; a
// screen that has left for good is freed with its layout, which cancels them.
class KelEventAction : public engine::Ref {
  public:
    static KelEventAction* create(const std::string& name, const std::string& target,
                                  const std::string& params, float delay);
    ~KelEventAction() override;

    // The layout that read the action; not retained (it owns the handler that owns this action).
    void setReader(KelReader* reader) { m_reader = reader; }
    KelReader* getReader() const { return m_reader; }
    const std::string& getName() const { return m_name; }
    const std::string& getTarget() const { return m_target; }
    const std::string& getParams() const { return m_params; }
    float getDelay() const { return m_delay; }
    bool isPending() const;

    // Runs the action now, or after its delay (a trigger while a run is pending replaces the source but
    // schedules nothing more). Nothing happens for a null source.
    void doDelayAction(engine::Ref* source);
    // The delayed run: doAction with the stored source.
    void onDelayTime(float dt);
    // Holds (true) or releases the pending run's clock; the layout's clean-up node calls it as the layout
    // leaves and enters the stage.
    void setHeld(bool held);
    // Interprets the verb.
    void doAction(engine::Ref* source);
    // Whether doAction knows the verb (an unknown one logs "Invalid action" and does nothing).
    static bool isVerb(const std::string& verb);

  protected:
    KelEventAction() = default;
    void doSceneAction(bool push);
    void doNodeAction(engine::Ref* source);

    KelReader* m_reader = nullptr;
    std::string m_name;
    std::string m_target;
    std::string m_params;
    float m_delay = 0;
    // The source of the pending delayed run; weak, so a pending run never keeps its screen alive.
    engine::WeakPtr<engine::Ref> m_source;
};

}  // namespace kel
