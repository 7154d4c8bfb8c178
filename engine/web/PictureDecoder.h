#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace web {

// A page's picture decoded to RGBA8 (row 0 at the top), scaled down to the width it may be shown at.
struct DecodedPicture {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;                // of `rgba`
    int naturalWidth = 0, naturalHeight = 0;  // as the file says
    bool ok() const { return width > 0 && height > 0; }
};

// Pictures with a side longer than this (pixels, as the header says) are not decoded.
constexpr int kMaxPictureSide = 4096;

// What a picture's header says, read without decoding: its format is one the pages show (PNG, JPEG, GIF)
// and its natural size. A PNG whose chunks run past its end is refused here.
bool pictureInfo(const unsigned char* data, size_t length, int& width, int& height);

// The size a picture of natural size w x h is kept at: no wider than `maxWidth`, the height in proportion.
void pictureStoredSize(int w, int h, int maxWidth, int& storedWidth, int& storedHeight);

// Decodes a PNG, JPEG or a GIF's first frame and scales it to the stored size; not ok when it cannot, or when
// the header says it is over kMaxPictureSide or (a GIF) over the GIF pixel budget.
DecodedPicture decodePicture(const unsigned char* data, size_t length, int maxWidth);

// The same on the picture decoder's own thread (one for the process; decoding a large picture takes longer
// than a frame), `done` then called on the main thread through the scheduler's queue. The decoder thread
// only decodes and posts; it touches no engine object.
void decodePictureAsync(std::vector<char> data, int maxWidth, std::function<void(DecodedPicture&&)> done);

}  // namespace web
}  // namespace engine
