#pragma once

#include <vector>

namespace kel {

class VectorUtil {
  public:
    // True when some element is the same pointer.
    static bool contains(const std::vector<void*>& list, const void* p);
};

}  // namespace kel
