// The choice of an advertisement provider.
#include <cstdlib>

#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "framework/bridge/FunctionFactory.h"

namespace kel {

void KelManager::showAd(int32_t type, std::string text) {
    auto* bridge = fn::FunctionFactory::getInstance();
    // A weighted draw over the priorities of the providers the bridge knows: a provider of priority p is
    // chosen with the chance p / (sum of them). A priority below 1 gives no chance.
    std::vector<AdType*> candidates;
    int64_t sum = 0;
    for (AdType* ad : adTypes) {
        if (!ad || ad->type != type || ad->priority < 1) continue;
        if (!bridge->containsFunction(ad->name)) {
            engine::log("not support ad type %s ", ad->name.c_str());
            continue;
        }
        candidates.push_back(ad);
        sum += ad->priority;
    }
    if (candidates.empty()) {
        engine::log("not support ad types ");
        return;
    }
    // lrand48 gives 31 bits: one draw for a sum below 2^31, two for any larger sum of 32-bit priorities.
    uint64_t draw = uint64_t(lrand48());
    if (sum > (int64_t(1) << 31)) draw = draw << 31 | uint64_t(lrand48());
    draw %= uint64_t(sum);
    AdType* chosen = candidates.back();
    uint64_t below = 0;
    for (AdType* ad : candidates) {
        below += uint64_t(ad->priority);
        if (draw < below) {
            chosen = ad;
            break;
        }
    }
    engine::log("show ad %s %s", chosen->name.c_str(), text.c_str());
    bridge->invoke(chosen->name, text);
}

}  // namespace kel
