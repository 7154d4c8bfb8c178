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

// Decodes GIF bytes; false (and `out` empty) when they are not a readable GIF with at least one frame.
// A frame delay under 20 ms counts as 100 ms, as browsers show such files.
bool decodeGif(const unsigned char* data, size_t length, GifImage& out);

// The delay rule on its own: a GIF's delay in milliseconds to seconds on screen.
float gifFrameDelay(int milliseconds);

}  // namespace engine
