#pragma once

#include "engine/base/RefPtr.h"
#include "engine/base/WeakPtr.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

namespace kel {

class KelReader;

// Invisible last child of a layout's root: keeps the layout's reader alive as long as the tree and runs
// the layout's "onEnter" / "onExit" event handlers each time the root enters or leaves the stage.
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
    void runHandlers(const char* eventName);

  private:
    explicit CleanUpNode(KelReader* reader);
    void holdPendingRuns(bool held);

    engine::RefPtr<KelReader> m_reader;
};

// The component that runs a layout's "onExit" handlers as its root starts to leave the stage. Holds its
// clean-up node weakly: code that removed the clean-up node (and with it the layout) leaves a hook that
// does nothing.
class LayoutExitHook : public engine::Component {
  public:
    static LayoutExitHook* create(CleanUpNode* cleanUp);
    void onExit() override;

  private:
    engine::WeakPtr<CleanUpNode> m_cleanUp;
};

}  // namespace kel
