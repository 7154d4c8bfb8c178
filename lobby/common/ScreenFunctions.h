#pragma once

#include <string>
#include <vector>

#include "engine/base/WeakPtr.h"
#include "framework/bridge/FunctionFactory.h"

namespace engine {
class Node;
}

namespace kel {

// The named functions a screen registers while it is shown, with the screen as their owner. release()
// removes only the registrations the screen still holds, so a newer screen's registration under the same
// name survives an older screen's exit.
//
// A screen that shadows someone else's registration for its own lifetime (the match screen's
// "iap_callback", the activities' "innerbrowser") adds it with replace(): when the screen leaves still
// holding the name, the registration it replaced comes back, provided its owner is still there.
class ScreenFunctions {
  public:
    explicit ScreenFunctions(const void* owner) : m_owner(owner) {}

    void add(const std::string& name, fn::Callback callback);
    // `keeper` stands for the owner of the replaced registration: null when that owner lives for the process
    // (the application), else a node that is on the stage exactly while that owner is. With a keeper the
    // registration comes back in the next frame, and only when the keeper is still running by then (a whole
    // scene that leaves takes the shadowed owner with it) and nobody registered the name meanwhile.
    void replace(const std::string& name, fn::Callback callback, engine::Node* keeper);
    void release();

  private:
    struct Shadow {
        std::string name;
        fn::Callback callback;
        const void* owner = nullptr;
        bool hasKeeper = false;
        engine::WeakPtr<engine::Node> keeper;
    };
    const void* m_owner;
    std::vector<std::string> m_names;
    std::vector<Shadow> m_shadows;
};

}  // namespace kel
