#pragma once

#include <string>

namespace engine {

class GlRenderer;

namespace gl {

// The process's GL renderer for offscreen frames, on the headless context (GlHeadless.h), made on first
// use; its textures stay uploaded from one frame to the next. Null when there is no GL here
// (`unavailableReason()` says why). Main thread only.
GlRenderer* offscreenRenderer();
const std::string& offscreenUnavailableReason();

}  // namespace gl
}  // namespace engine
