#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// An animated GIF decoded into whole RGBA8 frames (row 0 at the top), each already composed over the
// frames before it as the file's disposal rules say, with the time it stays on screen.
struct GifImage {
    struct Frame {
        std::vector<uint8_t> rgba;
        float delay = 0;  // seconds
    };
    int width = 0;
    int height = 0;
    std::vector<Frame> frames;
};

// What a GIF's structure says before any pixel is decoded: its logical screen and its count of frames.
struct GifInfo {
    int width = 0;
    int height = 0;
    size_t frames = 0;
    // The pixels that decoding would hold: every frame is a whole screen.
    size_t pixels() const { return size_t(width) * size_t(height) * frames; }
};

// Pixels (frames x width x height) a GIF may decode to: 8 M pixels are 32 MB of frames. A chat emoticon is
// a few hundred thousand.
constexpr size_t kGifPixelBudget = size_t(8) << 20;

// Reads the header and walks the blocks; false when the bytes are not a GIF with a screen.
bool scanGif(const unsigned char* data, size_t length, GifInfo& info);

// Decodes GIF bytes; false (and `out` empty) when they are not a readable GIF with at least one frame, or
// when its frames would take more than `maxPixels` (logged, refused before decoding). A frame delay under
// 20 ms counts as 100 ms, as browsers show such files.
bool decodeGif(const unsigned char* data, size_t length, GifImage& out, size_t maxPixels = kGifPixelBudget);

// The delay rule on its own: a GIF's delay in milliseconds to seconds on screen.
float gifFrameDelay(int milliseconds);

}  // namespace engine
