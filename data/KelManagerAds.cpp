// The choice of an advertisement provider.
#include <algorithm>
#include <cstdlib>

#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "framework/bridge/FunctionFactory.h"

namespace kel {

namespace {
constexpr int32_t kMaxAdPriority = 1000;
}

void KelManager::showAd(int32_t type, std::string text) {
    auto* bridge = fn::FunctionFactory::getInstance();
    std::vector<AdType*> candidates;
    for (AdType* ad : adTypes) {
        if (!ad || ad->type != type) continue;
        // One chance per unit of priority; a priority past any sensible weight is read as the largest one, so
        // a broken reply cannot stall the game.
        const int32_t chances = std::min(ad->priority, kMaxAdPriority);
        if (chances < ad->priority)
            engine::log("ad type %s: priority %d read as %d", ad->name.c_str(), ad->priority, chances);
        for (int32_t i = 0; i < chances; ++i) {
            if (bridge->containsFunction(ad->name))
                candidates.push_back(ad);
            else
                engine::log("not support ad type %s ", ad->name.c_str());
        }
    }
    if (candidates.empty()) {
        engine::log("not support ad types ");
        return;
    }
    AdType* chosen = candidates[size_t(lrand48()) % candidates.size()];
    engine::log("show ad %s %s", chosen->name.c_str(), text.c_str());
    bridge->invoke(chosen->name, text);
}

}  // namespace kel
