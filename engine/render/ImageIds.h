#pragma once

#include <cstdint>
#include <functional>

namespace engine {

// Names for the pixels the renderer reads (a texture's image, a cached glyph), so that a backend keeping
// uploaded copies (the GL backend's textures and atlas pages) can find them again from frame to frame and
// drop them when the pixels go. An id is never given twice in a process.
uint64_t newImageId();
// The pixels of `id` are gone (their texture was freed, the glyph cache let go of them). Any thread.
void releaseImageId(uint64_t id);

// Called with every released id, on the thread that released it; the return value removes the listener.
int addImageReleaseListener(std::function<void(uint64_t)> listener);
void removeImageReleaseListener(int handle);

}  // namespace engine
