/*
 * Decodes GIF bytes through stb_image into separate RGBA frames. The library returns all frames as
 * one block, which is cut into equal pieces and copied out before the block and the delay array
 * are freed. The output is cleared first, so a failed call leaves it empty.
 */
#include "engine/assets/GifDecoder.h"

#include <climits>
#include <cstdlib>
#include <cstring>

// A private copy of stb_image restricted to GIF: static functions only, so it does not clash with the
// PNG/JPEG decoder of Texture2D.cpp.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace engine {

float gifFrameDelay(int milliseconds) {
    // Exactly 20 ms stays 0.02 s, while 19, 0 and negative values become 0.1 s.
    if (milliseconds < 20) return 0.1f;
    return float(milliseconds) / 1000.0f;
}

bool decodeGif(const unsigned char* data, size_t length, GifImage& out) {
    out = GifImage();
    // The signature test reads six bytes, and stb_image takes the length as an int.
    if (!data || length < 6 || length > size_t(INT_MAX)) return false;
    if (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0) return false;
    int* delays = nullptr;
    int width = 0, height = 0, count = 0, channels = 0;
    stbi_uc* pixels =
        stbi_load_gif_from_memory(data, int(length), &delays, &width, &height, &count, &channels, 4);
    if (!pixels || width <= 0 || height <= 0 || count <= 0) {
        stbi_image_free(pixels);
        STBI_FREE(delays);
        return false;
    }
    const size_t frameBytes = size_t(width) * size_t(height) * 4;
    out.width = width;
    out.height = height;
    out.frames.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        GifImage::Frame& frame = out.frames[size_t(i)];
        const stbi_uc* begin = pixels + frameBytes * size_t(i);
        frame.rgba.assign(begin, begin + frameBytes);
        // Without a delay array, 0 ms is passed and the frame gets 0.1 s.
        frame.delay = gifFrameDelay(delays ? delays[i] : 0);
    }
    stbi_image_free(pixels);
    STBI_FREE(delays);
    return true;
}

}  // namespace engine
