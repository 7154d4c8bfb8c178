#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace kel {

class KelReader;

// Invisible last child of a layout's root: keeps the layout's reader alive as long as the tree, and runs
// the layout's "onEnter" / "onExit" event handlers each time the root enters or leaves the stage (after
// the root's controllers, which run before the children).
class CleanUpNode : public engine::Node {
  public:
    static CleanUpNode* create(KelReader* reader);
    ~CleanUpNode() override;
    const char* getTypeName() const override { return "CleanUpNode"; }

    KelReader* getReader() const { return m_reader.get(); }

    void onEnter() override;
    void onExit() override;

  private:
    explicit CleanUpNode(KelReader* reader);
    void runHandlers(const char* eventName);

    engine::RefPtr<KelReader> m_reader;
};

}  // namespace kel
