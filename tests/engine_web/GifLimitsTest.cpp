// GIF files that once aborted or exhausted the process: frames decoded one by one, and pictures over the
// pixel budget refused from their structure before any pixel is decoded.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <iterator>

#include "engine/assets/GifDecoder.h"
#include "engine/assets/Texture2D.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/scene/GifSprite.h"
#include "engine/web/PictureDecoder.h"

using namespace engine;

namespace {

// A GIF whose frames are 1 x 1 pictures at (0, 0) of a `width` x `height` screen, red and blue in turn,
// each with the disposal method `dispose`.
std::vector<unsigned char> screenGif(int width, int height, int frames, int dispose = 1) {
    std::vector<unsigned char> g = {'G',  'I', 'F', '8', '9', 'a', (unsigned char)(width & 0xFF),
                                    (unsigned char)(width >> 8), (unsigned char)(height & 0xFF),
                                    (unsigned char)(height >> 8), 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF};
    for (int i = 0; i < frames; ++i) {
        g.insert(g.end(), {0x21, 0xF9, 4, (unsigned char)(dispose << 2), 10, 0, 0, 0});
        g.insert(g.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0});
        g.insert(g.end(), {2, 2, (unsigned char)(i % 2 ? 0x4C : 0x44), 0x01, 0});
    }
    g.push_back(0x3B);
    return g;
}

std::vector<unsigned char> fixture(const std::string& name) {
    std::ifstream f(std::string(KEL_TEST_FIXTURES) + "/hostile/" + name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class GifLimits : public ::testing::Test {
  protected:
    void SetUp() override {
        setLogToStderr(false);
        setLogHook([this](const std::string& line) { logs.push_back(line); });
    }
    void TearDown() override {
        setLogHook(nullptr);
        setLogToStderr(true);
    }
    bool loggedContaining(const std::string& part) const {
        for (const auto& l : logs)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> logs;
};

}  // namespace

TEST_F(GifLimits, PicturesOverThePixelBudgetAreRefusedBeforeDecoding) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        int width, height;
        size_t frames;
    } cases[] = {
        {"600 frames on a 1024 x 1024 screen", screenGif(1024, 1024, 600), 1024, 1024, 600},
        {"a 23000 x 23000 screen", fixture("giant-screen.gif"), 23000, 23000, 1},
        {"7 frames of 8192 x 8192", fixture("seven-8192.gif"), 8192, 8192, 7},
    };
    long before = peakKilobytes();
    for (const Case& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.what;
        GifInfo info;
        ASSERT_TRUE(scanGif(c.bytes.data(), c.bytes.size(), info)) << c.what;
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.frames, c.frames) << c.what;
        GifImage image;
        logs.clear();
        EXPECT_FALSE(decodeGif(c.bytes.data(), c.bytes.size(), image)) << c.what;
        EXPECT_TRUE(image.frames.empty());
        EXPECT_TRUE(loggedContaining("is over the budget of")) << c.what;
        EXPECT_EQ(GifSprite::createWithData(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
        int w = 0, h = 0;
        EXPECT_TRUE(web::pictureInfo(c.bytes.data(), c.bytes.size(), w, h));
    }
    // Nothing was decoded: the process did not grow by the pictures' size.
    EXPECT_LT(peakKilobytes() - before, 64 * 1024);
}

TEST_F(GifLimits, ManyFramesWithinTheBudgetDecodeWhole) {
    // 600 frames of 64 x 64 (2.4 M pixels): the frames that once overflowed the decoder's buffer.
    auto bytes = screenGif(64, 64, 600);
    GifImage image;
    ASSERT_TRUE(decodeGif(bytes.data(), bytes.size(), image));
    ASSERT_EQ(image.frames.size(), 600u);
    EXPECT_EQ(image.frames[599].rgba.size(), 64u * 64 * 4);
    // Frame 599 painted its pixel blue; the rest of the screen is the transparent start.
    EXPECT_EQ(image.frames[599].rgba[2], 0xFF);
    EXPECT_EQ(image.frames[599].rgba[3], 0xFF);
    EXPECT_EQ(image.frames[599].rgba[4 * 64 * 64 - 1], 0);
    // A budget below them refuses the same file.
    EXPECT_FALSE(decodeGif(bytes.data(), bytes.size(), image, 64 * 64 * 599));
}

TEST_F(GifLimits, RestoreToPreviousGoesBackToTheFrameBeforeTheLast) {
    // Frame 0 red, frame 1 blue with "restore to previous", frame 2 red: frame 2 starts from frame 0's
    // screen. The decoder's own all-frames reader read that screen from before its buffer.
    auto bytes = screenGif(1, 1, 3, 3);
    GifImage image;
    ASSERT_TRUE(decodeGif(bytes.data(), bytes.size(), image));
    ASSERT_EQ(image.frames.size(), 3u);
    EXPECT_EQ(image.frames[1].rgba[2], 0xFF);  // blue
    EXPECT_EQ(image.frames[2].rgba[0], 0xFF);  // red again
}

TEST_F(GifLimits, BrokenStructuresEndTheScan) {
    auto whole = screenGif(4, 4, 3);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        GifInfo info;
        GifImage image;
        bool scanned = scanGif(whole.data(), cut, info);
        EXPECT_LE(info.frames, 3u);
        bool decoded = decodeGif(whole.data(), cut, image);
        EXPECT_LE(image.frames.size(), info.frames) << cut;
        EXPECT_TRUE(!decoded || scanned) << cut;
    }
}

TEST_F(GifLimits, APngWhoseChunkRunsPastItsEndIsNotDecoded) {
    // 70 bytes declaring a chunk of about 1 GB: the decoder would size its buffer from that first.
    auto bytes = fixture("png-chunk-past-the-end.png");
    ASSERT_EQ(bytes.size(), 70u);
    long before = peakKilobytes();
    EXPECT_FALSE(Texture2D::pngChunksFit(bytes.data(), bytes.size()));
    EXPECT_EQ(Texture2D::createWithData(bytes.data(), bytes.size()), nullptr);
    EXPECT_TRUE(loggedContaining("Texture2D: a PNG whose chunks the decoder misreads (70 bytes) is not decoded"));
    int w = 0, h = 0;
    EXPECT_FALSE(web::pictureInfo(bytes.data(), bytes.size(), w, h));
    EXPECT_FALSE(web::decodePicture(bytes.data(), bytes.size(), 400).ok());
    EXPECT_LT(peakKilobytes() - before, 64 * 1024);
    // A whole PNG passes, and decodes.
    const unsigned char red[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R', 0, 0,
                                 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0, 0x1F, 0x15, 0xC4, 0x89, 0, 0, 0, 0x0D, 'I', 'D',
                                 'A', 'T', 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0, 0x05, 0x00, 0x01, 0xFF,
                                 0x89, 0x99, 0x3D, 0x1D, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_TRUE(Texture2D::pngChunksFit(red, sizeof red));
    // An empty first data chunk is refused as well.
    auto empty = fixture("png-empty-first-data.png");
    ASSERT_FALSE(empty.empty());
    EXPECT_FALSE(Texture2D::pngChunksFit(empty.data(), empty.size()));
    EXPECT_TRUE(web::decodePicture(red, sizeof red, 400).ok());
}

TEST_F(GifLimits, AJpegWithAnOverfullHuffmanTableIsNotDecoded) {
    // A Huffman table of more than 256 codes: the decoder would write past its table of code lengths.
    auto bytes = fixture("jpeg-huffman-overflow.jpg");
    ASSERT_FALSE(bytes.empty());
    EXPECT_FALSE(Texture2D::jpegTablesFit(bytes.data(), bytes.size()));
    EXPECT_EQ(Texture2D::createWithData(bytes.data(), bytes.size()), nullptr);
    EXPECT_TRUE(loggedContaining("a JPEG with a Huffman table of more than 256 codes"));
    int w = 0, h = 0;
    EXPECT_FALSE(web::pictureInfo(bytes.data(), bytes.size(), w, h));
    // A JPEG as an encoder writes it (16x8, written by stb_image_write) passes, and decodes.
    auto jpeg = fixture("jpeg-whole.jpg");
    ASSERT_FALSE(jpeg.empty());
    EXPECT_TRUE(Texture2D::jpegTablesFit(jpeg.data(), jpeg.size()));
    Texture2D* decoded = Texture2D::createWithData(jpeg.data(), jpeg.size());
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->getPixelsWide(), 16);
}
