/*
 * Tracks the bridge functions registered for one owner and the foreign registrations they
 * displaced. add() and replace() both record the name, and replace() first copies the previous
 * holder's callback and owner into a shadow. release() removes the names, uses the ones it really
 * removed to decide which shadows come back, and leaves both lists empty.
 */
#include "lobby/common/ScreenFunctions.h"

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/scene/Node.h"

namespace kel {

void ScreenFunctions::add(const std::string& name, fn::Callback callback) {
    fn::FunctionFactory::getInstance()->addFunction(name, std::move(callback), m_owner);
    m_names.push_back(name);
}

void ScreenFunctions::replace(const std::string& name, fn::Callback callback, engine::Node* keeper) {
    auto* bridge = fn::FunctionFactory::getInstance();
    auto it = bridge->namedFunctions.find(name);
    // An empty callback has nothing to restore, and a shadow of this owner's own registration
    // would bring it back after release(). The copy must be taken before add() takes over the
    // name.
    if (it != bridge->namedFunctions.end() && it->second && bridge->ownerOf(name) != m_owner) {
        Shadow shadow;
        shadow.name = name;
        shadow.callback = it->second;
        shadow.owner = bridge->ownerOf(name);
        // Recorded apart from the weak pointer, which also reads null once the node is gone; a
        // dead keeper must not pass for an owner that lives for the process.
        shadow.hasKeeper = keeper != nullptr;
        shadow.keeper = keeper;
        m_shadows.push_back(std::move(shadow));
    }
    add(name, std::move(callback));
}

void ScreenFunctions::release() {
    auto* bridge = fn::FunctionFactory::getInstance();
    std::vector<std::string> removed;
    for (const std::string& name : m_names)
        if (bridge->removeFunction(name, m_owner)) removed.push_back(name);
    m_names.clear();
    for (Shadow& shadow : m_shadows) {
        bool mine = false;
        for (const std::string& name : removed)
            mine = mine || name == shadow.name;
        if (!mine) continue;  // a newer screen holds the name now; it decides
        if (!shadow.hasKeeper) {
            bridge->addFunction(shadow.name, shadow.callback, shadow.owner);
            continue;
        }
        // The shadow is captured by copy because m_shadows is cleared before this runs.
        engine::Director::getInstance()->getScheduler()->performFunctionInMainThread([shadow] {
            engine::Node* keeper = shadow.keeper.get();
            if (!keeper || !keeper->isRunning()) return;
            auto* factory = fn::FunctionFactory::getInstance();
            auto held = factory->namedFunctions.find(shadow.name);
            if (held != factory->namedFunctions.end() && held->second) return;
            factory->addFunction(shadow.name, shadow.callback, shadow.owner);
        });
    }
    m_shadows.clear();
}

}  // namespace kel
