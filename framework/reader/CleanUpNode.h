#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

namespace kel {

class KelReader;

// Invisible last child of a layout's root: holds the layout's reader and runs the layout's "onEnter" /
// "onExit" event handlers each time the root enters or leaves the stage. (The root's exit hook holds the
// reader too, so it lives as long as the root.)
//
// It sits at the highest z-order, so it enters after every other child of the root (whatever their
// "zorder"): "onEnter" runs once the root's controllers and the whole tree have entered. "onExit" runs
// from an exit hook, a component of the root, before the root's controllers and before any child leaves.
// While the root is off the stage the pending delayed runs of the layout's actions are held (see
// KelEventAction::setHeld).
class CleanUpNode : public engine::Node {
  public:
    static CleanUpNode* create(KelReader* reader);
    ~CleanUpNode() override;
    const char* getTypeName() const override { return "CleanUpNode"; }

    KelReader* getReader() const { return m_reader.get(); }
    // Puts the clean-up node under `root` and the exit hook on it.
    void attachTo(engine::Node* root);

    void onEnter() override;
    void onExit() override;

  private:
    explicit CleanUpNode(KelReader* reader);
    void holdPendingRuns(bool held);

    engine::RefPtr<KelReader> m_reader;
};

// The component that runs a layout's "onExit" handlers as its root starts to leave the stage. It also
// holds the reader, so that the reader lives as long as the root even when code takes the clean-up node
// out (a "removeChildren" on the root, say): the root's controllers keep a plain pointer to it.
class LayoutExitHook : public engine::Component {
  public:
    static LayoutExitHook* create(KelReader* reader);
    void onExit() override;

  private:
    engine::RefPtr<KelReader> m_reader;
};

// Runs the layout's handlers of that event ("onEnter", "onExit") in reading order.
void runLayoutHandlers(KelReader* reader, const char* eventName);

}  // namespace kel
