#include "engine/render/PngWriter.h"

// Private copy of the writer: its functions stay local to this file.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "engine/base/Log.h"
#include "engine/render/Canvas.h"

namespace engine {

bool savePng(const Canvas& canvas, const std::string& path) {
    int ok = stbi_write_png(path.c_str(), canvas.width(), canvas.height(), 4, canvas.data(), canvas.pitch());
    if (!ok) log("savePng: can't write %s", path.c_str());
    return ok != 0;
}

}  // namespace engine
