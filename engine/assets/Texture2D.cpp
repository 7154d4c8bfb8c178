#include "engine/assets/Texture2D.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/base/Log.h"
#include "engine/render/ImageIds.h"

namespace engine {

Texture2D* Texture2D::createWithFile(const std::string& fullPath) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) return nullptr;
    // An empty file gives zero bytes, which initWithData rejects, so the caller gets null just as
    // for a missing file.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* t = createWithData(bytes.data(), bytes.size());
    if (t) t->m_path = fullPath;
    return t;
}

Texture2D* Texture2D::createWithData(const unsigned char* data, size_t length) {
    auto* t = new Texture2D();
    if (!t->initWithData(data, length)) {
        delete t;
        return nullptr;
    }
    // Only a successfully initialized texture is autoreleased; a failed one was deleted directly
    // above, before any pool knew of it.
    t->autorelease();
    return t;
}

Texture2D* Texture2D::createWithPixels(std::vector<uint8_t> rgba, int width, int height) {
    auto* t = new Texture2D();
    if (!t->initWithPixels(std::move(rgba), width, height)) {
        delete t;
        return nullptr;
    }
    t->autorelease();
    return t;
}

bool Texture2D::pngChunksFit(const unsigned char* data, size_t length) {
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!data || length < 8 || std::memcmp(data, kPng, 8) != 0) return true;
    size_t i = 8;
    bool sawData = false;
    while (i + 8 <= length) {
        size_t n = (size_t(data[i]) << 24) | (size_t(data[i + 1]) << 16) | (size_t(data[i + 2]) << 8) | data[i + 3];
        if (n > length - i - 8 || length - i - 8 - n < 4) return false;  // the data and its CRC
        if (std::memcmp(data + i + 4, "IEND", 4) == 0) return true;
        // An empty first data chunk makes the decoder copy from a buffer it has not made yet.
        if (std::memcmp(data + i + 4, "IDAT", 4) == 0) {
            if (n == 0 && !sawData) return false;
            sawData = true;
        }
        i += 12 + n;
    }
    return true;  // the decoder stops where the bytes do
}

bool Texture2D::jpegTablesFit(const unsigned char* data, size_t length) {
    // Read the way stb_image reads it: fill bytes before a marker are skipped, a Huffman segment is read
    // table by table for as long as its length says (a table may run past it), other segments are skipped.
    if (!data || length < 2 || data[0] != 0xFF) return true;
    size_t i = 0;
    while (i < length && data[i] == 0xFF)
        ++i;
    if (i >= length || data[i] != 0xD8) return true;  // not a JPEG
    ++i;
    while (i < length) {
        if (data[i] != 0xFF) {  // entropy-coded data of a scan, up to the next marker
            ++i;
            continue;
        }
        while (i < length && data[i] == 0xFF)
            ++i;
        if (i >= length) break;
        unsigned char marker = data[i++];
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // stuffing, RSTn
        if (marker == 0xD9 || i + 2 > length) break;                          // end of image
        long left = long((size_t(data[i]) << 8) | data[i + 1]) - 2;
        i += 2;
        if (marker != 0xC4) {
            i += size_t(std::max(0L, left));
            continue;
        }
        while (left > 0 && i < length) {  // a class and id byte, 16 counts, then the codes
            size_t codes = 0;  // the decoder reads zeros past the end
            for (size_t k = 1; k <= 16; ++k)
                codes += i + k < length ? data[i + k] : 0;
            if (codes > 256) return false;
            i += 17 + codes;
            left -= long(17 + codes);
        }
    }
    return true;
}

bool Texture2D::initWithData(const unsigned char* data, size_t length) {
    if (!data || length == 0 || length > size_t(INT32_MAX)) return false;
    if (!pngChunksFit(data, length)) {
        log("Texture2D: a PNG whose chunks the decoder misreads (%zu bytes) is not decoded", length);
        return false;
    }
    if (!jpegTablesFit(data, length)) {
        log("Texture2D: a JPEG with a Huffman table of more than 256 codes (%zu bytes) is not decoded", length);
        return false;
    }
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(data, int(length), &w, &h, &channels, 4);
    if (!pixels) return false;
    std::vector<uint8_t> rgba(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return initWithPixels(std::move(rgba), w, h);
}

bool Texture2D::initWithPixels(std::vector<uint8_t> rgba, int width, int height) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return false;
    m_pixels = std::move(rgba);
    releaseImageId(m_imageId);
    m_imageId = newImageId();
    m_width = width;
    m_height = height;
    m_format = Director::getInstance()->getDefaultTexturePixelFormat();
    return true;
}

Texture2D::~Texture2D() {
    releaseImageId(m_imageId);
}

Color4B Texture2D::getPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return Color4B(0, 0, 0, 0);
    // Rows are packed without padding: in an image 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1)
    // * 4 = 36.
    const uint8_t* p = &m_pixels[(size_t(y) * size_t(m_width) + size_t(x)) * 4];
    return Color4B(p[0], p[1], p[2], p[3]);
}

unsigned Texture2D::getBitsPerPixel() const {
    switch (m_format) {
        case TexturePixelFormat::RGBA8888:
            return 32;
        case TexturePixelFormat::RGB888:
            return 24;
        case TexturePixelFormat::RGBA4444:
        case TexturePixelFormat::RGB565:
            return 16;
        case TexturePixelFormat::A8:
            return 8;
    }
    return 32;
}

size_t Texture2D::getByteSize() const {
    // Multiplies before dividing: 3 x 3 pixels at 16 bits give 144 bits, or 18 bytes.
    return size_t(m_width) * size_t(m_height) * getBitsPerPixel() / 8;
}

}  // namespace engine
