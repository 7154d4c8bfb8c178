/*
 * Hands out process-wide image ids from an atomic counter and passes each released id to the
 * registered listeners, whose list is guarded by one mutex.
 */
#include "engine/render/ImageIds.h"

#include <atomic>
#include <map>
#include <mutex>

namespace engine {

namespace {
// Counting starts at 1, which leaves 0 to mean no image; releaseImageId ignores it.
std::atomic<uint64_t> g_nextId{1};

struct Listeners {
    std::mutex mutex;
    std::map<int, std::function<void(uint64_t)>> byHandle;
    int next = 1;
};

Listeners& listeners() {
    // Textures freed by static destructors still find the list.
    static Listeners* l = new Listeners();
    return *l;
}
}  // namespace

uint64_t newImageId() {
    return g_nextId.fetch_add(1, std::memory_order_relaxed);
}

void releaseImageId(uint64_t id) {
    if (id == 0) return;
    Listeners& l = listeners();
    // Stays locked while the listeners run, so a listener must not add, remove or release from
    // inside its callback: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(l.mutex);
    for (auto& [handle, f] : l.byHandle)
        f(id);
}

int addImageReleaseListener(std::function<void(uint64_t)> listener) {
    Listeners& l = listeners();
    std::lock_guard<std::mutex> lock(l.mutex);
    int handle = l.next++;
    l.byHandle.emplace(handle, std::move(listener));
    return handle;
}

void removeImageReleaseListener(int handle) {
    Listeners& l = listeners();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.byHandle.erase(handle);
}

}  // namespace engine
