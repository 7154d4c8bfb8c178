#pragma once

#include <string>

namespace engine {

class Canvas;

// Saves a canvas (RGBA8) as a PNG file. False (logged) when the file cannot be written.
bool savePng(const Canvas& canvas, const std::string& path);

}  // namespace engine
