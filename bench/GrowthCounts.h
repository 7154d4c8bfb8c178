#pragma once

// What the growth benchmarks count: nodes under a scene and the process's resident memory.
#include <cstddef>
#include <fstream>

#include "engine/scene/Node.h"

namespace bench {

inline size_t countNodes(engine::Node* n) {
    if (!n) return 0;
    size_t c = 1;
    for (engine::Node* child : n->getChildren())
        c += countNodes(child);
    return c;
}

inline long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

}  // namespace bench
