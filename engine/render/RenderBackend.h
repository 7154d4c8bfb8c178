#pragma once

#include <string>

namespace engine {

// Which backend draws the frames: the engine's own rasteriser (the reference, and the fallback whenever GL
// is not there) or OpenGL ES 2 (engine/render/gl).
enum class RenderBackend { Software, Gl };

// "software" or "gl"; false for anything else.
bool parseRenderBackend(const std::string& name, RenderBackend& out);
const char* renderBackendName(RenderBackend backend);

}  // namespace engine
