/*
 * Finds a pointer by linear search, comparing addresses without dereferencing them.
 */
#include "framework/VectorUtil.h"

#include <algorithm>

namespace kel {

bool VectorUtil::contains(const std::vector<void*>& list, const void* p) {
    return std::find(list.begin(), list.end(), p) != list.end();
}

}  // namespace kel
