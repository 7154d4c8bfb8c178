#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/core/Director.h"

namespace engine {

// A decoded image. Pixels are kept as RGBA8 (row 0 is the top row of the image) for the renderer; the
// pixel format records the format the renderer should upload in (the director's default at creation).
// Sizes are known without any graphics device: one pixel is one point.
class Texture2D : public Ref {
  public:
    // Decodes a PNG or JPEG file (full path). Null when the file is missing or not an image.
    static Texture2D* createWithFile(const std::string& fullPath);
    // Decodes PNG or JPEG bytes held in memory.
    static Texture2D* createWithData(const unsigned char* data, size_t length);
    // Takes RGBA8 pixels (width * height * 4 bytes, top row first).
    static Texture2D* createWithPixels(std::vector<uint8_t> rgba, int width, int height);

    bool initWithData(const unsigned char* data, size_t length);
    // False for a PNG whose chunks run past the end of its bytes (stb_image sizes its buffer from a chunk's
    // declared length before reading it: a 70-byte file declaring a 1 GB chunk allocated 1 GB) or whose first
    // data chunk is empty (it copies from a buffer not yet made). True for anything else.
    static bool pngChunksFit(const unsigned char* data, size_t length);
    // False for a JPEG with a Huffman table of more than 256 codes: stb_image writes the code lengths into
    // a 257-entry array without counting them. True for anything else.
    static bool jpegTablesFit(const unsigned char* data, size_t length);
    // Both checks: bytes that pass them are safe to hand to the decoder (which still refuses what it cannot
    // read).
    static bool safeToDecode(const unsigned char* data, size_t length) {
        return pngChunksFit(data, length) && jpegTablesFit(data, length);
    }
    bool initWithPixels(std::vector<uint8_t> rgba, int width, int height);

    int getPixelsWide() const { return m_width; }
    int getPixelsHigh() const { return m_height; }
    Size getContentSize() const { return Size(float(m_width), float(m_height)); }
    // RGBA8, width * height * 4 bytes, top row first.
    const std::vector<uint8_t>& getPixels() const { return m_pixels; }
    // Colour of one pixel (x from the left, y from the top); transparent black outside the image.
    Color4B getPixel(int x, int y) const;
    TexturePixelFormat getPixelFormat() const { return m_format; }
    unsigned getBitsPerPixel() const;
    // Bytes the texture takes in its pixel format.
    size_t getByteSize() const;
    // Full path of the file it came from ("" for textures made from memory).
    const std::string& getPath() const { return m_path; }
    void setPath(const std::string& path) { m_path = path; }
    // Names these pixels for renderer backends that keep uploaded copies (engine/render/ImageIds.h): a
    // new id for every image the texture is given, released with the texture.
    uint64_t getImageId() const { return m_imageId; }

    ~Texture2D() override;

  private:
    Texture2D() = default;
    int m_width = 0, m_height = 0;
    std::vector<uint8_t> m_pixels;
    TexturePixelFormat m_format = TexturePixelFormat::RGBA8888;
    std::string m_path;
    uint64_t m_imageId = 0;
};

}  // namespace engine
