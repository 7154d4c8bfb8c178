#include "engine/assets/GifDecoder.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"

// A private copy of stb_image restricted to GIF: static functions only, so it does not clash with the
// PNG/JPEG decoder of Texture2D.cpp. Its frame-by-frame reader (stbi__gif_load_next) is driven here rather
// than through stbi_load_gif_from_memory, whose all-frames buffer grows by an int product (it overflows past
// 2 GB and then frees the delays twice) and whose "restore to previous" frame points before that buffer.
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

namespace {

// Skips a chain of data sub-blocks starting at `i`; false when the data ends first.
bool skipSubBlocks(const unsigned char* data, size_t length, size_t& i) {
    while (i < length) {
        size_t n = data[i++];
        if (n == 0) return true;
        i += n;
    }
    return false;
}

}  // namespace

float gifFrameDelay(int milliseconds) {
    // Exactly 20 ms stays 0.02 s, while 19, 0 and negative values become 0.1 s.
    if (milliseconds < 20) return 0.1f;
    return float(milliseconds) / 1000.0f;
}

bool scanGif(const unsigned char* data, size_t length, GifInfo& info) {
    info = GifInfo();
    if (!data || length < 13) return false;
    if (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0) return false;
    info.width = data[6] | (data[7] << 8);
    info.height = data[8] | (data[9] << 8);
    size_t i = 13;
    if (data[10] & 0x80) i += 3u * (2u << (data[10] & 7));
    while (i < length) {
        unsigned char block = data[i++];
        if (block == 0x3B) break;  // trailer
        if (block == 0x21) {       // extension: label, then sub-blocks
            if (i >= length) break;
            ++i;
            if (!skipSubBlocks(data, length, i)) break;
        } else if (block == 0x2C) {  // image: descriptor, local colour table, LZW code size, sub-blocks
            if (i + 9 > length) break;
            unsigned char flags = data[i + 8];
            i += 9;
            if (flags & 0x80) i += 3u * (2u << (flags & 7));
            if (i >= length) break;
            ++i;
            ++info.frames;
            if (!skipSubBlocks(data, length, i)) break;
        } else {
            break;  // not a block the format knows: the decoder stops there too
        }
    }
    return info.width > 0 && info.height > 0;
}

bool decodeGif(const unsigned char* data, size_t length, GifImage& out, size_t maxPixels) {
    out = GifImage();
    if (!data || length < 6 || length > size_t(INT_MAX)) return false;
    GifInfo info;
    if (!scanGif(data, length, info) || info.frames == 0) return false;
    // What the frames will take is known from the structure alone: refused before anything is decoded.
    if (info.pixels() > maxPixels) {
        log("GifDecoder: a %dx%d picture of %zu frames is over the budget of %zu pixels, not decoded", info.width,
            info.height, info.frames, maxPixels);
        return false;
    }
    stbi__context s;
    stbi__start_mem(&s, data, int(length));
    stbi__gif g;
    std::memset(&g, 0, sizeof(g));
    int comp = 0;
    for (;;) {
        // "Restore to previous" goes back to the frame before the last one.
        stbi_uc* twoBack = out.frames.size() >= 2 ? out.frames[out.frames.size() - 2].rgba.data() : nullptr;
        stbi_uc* u = stbi__gif_load_next(&s, &g, &comp, 4, twoBack);
        if (!u || u == reinterpret_cast<stbi_uc*>(&s)) break;  // an error or the end: the frames so far stay
        if (g.w != info.width || g.h != info.height || out.frames.size() >= info.frames) break;
        const size_t frameBytes = size_t(g.w) * size_t(g.h) * 4;
        GifImage::Frame frame;
        frame.rgba.assign(u, u + frameBytes);
        frame.delay = gifFrameDelay(g.delay);
        out.frames.push_back(std::move(frame));
    }
    STBI_FREE(g.out);
    STBI_FREE(g.history);
    STBI_FREE(g.background);
    if (out.frames.empty()) {
        out = GifImage();
        return false;
    }
    out.width = info.width;
    out.height = info.height;
    return true;
}

}  // namespace engine
