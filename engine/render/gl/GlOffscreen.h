#pragma once

#include <functional>
#include <string>

namespace engine {

class GlRenderer;

namespace gl {

// The process's GL renderer for offscreen frames, on the headless context (GlHeadless.h), made on first
// use; its textures stay uploaded from one frame to the next. Null when there is no GL here
// (`unavailableReason()` says why). Main thread only.
GlRenderer* offscreenRenderer();
const std::string& offscreenUnavailableReason();

// While a window draws with GL, its renderer draws the offscreen frames too (into its framebuffer object),
// on the window's context: a second context of another window system on the same thread stalls Mesa.
// `makeCurrent` makes the window's context current; null `renderer` ends it.
void setWindowRenderer(GlRenderer* renderer, std::function<void()> makeCurrent);

}  // namespace gl
}  // namespace engine
