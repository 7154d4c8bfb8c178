/*
 * Tests GIF decoding and playback, partly on tiny images built in memory and partly on the
 * emoticon files. tinyGif supplies frames with chosen colours and delays, so a test can tell from
 * one pixel which frame is showing. The decoder tests need no stage, while the sprite tests borrow
 * the table-view fixture for its scene, its frame stepping and its log. Playback moves on with the
 * frames the tests run, so their checks rest on the running total of time.
 */
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/assets/GifDecoder.h"
#include "engine/scene/GifSprite.h"
#include "framework/debug/LayoutDump.h"
#include "framework/reader/KelReader.h"
#include "tests/table_views/TableViewsSupport.h"

using engine::GifSprite;

namespace {

// A 1 x 1 GIF of a red (index 0) and a blue (index 1) pixel, one frame per entry, delays in 1/100 s.
std::vector<unsigned char> tinyGif(const std::vector<std::pair<int, int>>& frames) {
    // Header and palette come to 19 bytes, the length at which BrokenInputGivesNothing cuts a good
    // image.
    std::vector<unsigned char> g = {'G',  'I', 'F', '8',  '9', 'a', 1, 0, 1,   0,
                                    0x80, 0,   0,   0xFF, 0,   0,   0, 0, 0xFF};
    const char* loop = "NETSCAPE2.0";
    g.insert(g.end(), {0x21, 0xFF, 11});
    // Copies the 11 characters without the closing zero. The 11 written just before is their
    // length.
    g.insert(g.end(), loop, loop + 11);
    g.insert(g.end(), {3, 1, 0, 0, 0});
    for (auto [index, delay] : frames) {
        // The delay is stored low byte first: 30 becomes 30, 0 and 300 would become 44, 1.
        g.insert(g.end(),
                 {0x21, 0xF9, 4, 0x04, (unsigned char)(delay & 0xFF), (unsigned char)(delay >> 8), 0, 0});
        g.insert(g.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0});
        // LZW, minimum code size 2: clear, the index, end.
        g.insert(g.end(), {2, 2, (unsigned char)(index ? 0x4C : 0x44), 0x01, 0});
    }
    g.push_back(0x3B);
    return g;
}

std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // The stream buffer iterator takes raw bytes and skips no white space. A file that can't be
    // opened gives an empty vector.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    // Truncating matters because one test writes twice to the same path.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

using GifSpriteTest = TableViewTest;

}  // namespace

TEST(GifDecoder, FramesKeepTheirOwnDelaysAndColours) {
    engine::GifImage image;
    auto bytes = tinyGif({{0, 5}, {1, 0}, {0, 30}, {1, 1}, {0, 2}});
    ASSERT_TRUE(engine::decodeGif(bytes.data(), bytes.size(), image));
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.height, 1);
    ASSERT_EQ(image.frames.size(), 5u);
    // Hundredths become seconds, but 0 and 1 both come out as 0.1 s. A delay of 2 is kept as 0.02
    // s, so the replacement stops below that.
    const float delays[] = {0.05f, 0.1f, 0.3f, 0.1f, 0.02f};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(image.frames[i].delay, delays[i]) << i;
        const auto& px = image.frames[i].rgba;
        // One pixel is four bytes: red at 0, blue at 2 and alpha at 3.
        ASSERT_EQ(px.size(), 4u);
        bool red = i % 2 == 0;
        EXPECT_EQ(px[0], red ? 255 : 0) << i;
        EXPECT_EQ(px[2], red ? 0 : 255) << i;
        EXPECT_EQ(px[3], 255) << i;
    }
}

TEST(GifDecoder, BrokenInputGivesNothing) {
    auto good = tinyGif({{0, 5}, {1, 5}});
    std::vector<std::vector<unsigned char>> bad = {
        {},
        {'G', 'I', 'F'},
        {'G', 'I', 'F', '8', '9', 'a'},
        std::vector<unsigned char>(good.begin(), good.begin() + 19),  // header and palette only
        {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0},          // no size, no image
        {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13},
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        engine::GifImage image;
        // A width set beforehand shows that a failed decode clears the result and doesn't just
        // leave it alone.
        image.width = 7;
        // For the empty entry data() may be null, with a size of 0.
        EXPECT_FALSE(engine::decodeGif(bad[i].data(), bad[i].size(), image)) << i;
        EXPECT_EQ(image.width, 0) << i;
        EXPECT_TRUE(image.frames.empty()) << i;
    }
    EXPECT_EQ(GifSprite::createWithData(bad[3].data(), bad[3].size()), nullptr);
}

TEST_F(GifSpriteTest, EmoticonsAreAnimatedGifsOfTheirOwn) {
    for (int n = 1; n <= 6; ++n) {
        std::string file = "exp/exp" + std::to_string(n) + ".gif";
        GifSprite* gif = GifSprite::create(file);
        ASSERT_NE(gif, nullptr) << file;
        EXPECT_EQ(gif->getFrameCount(), 8u);
        EXPECT_FLOAT_EQ(gif->getFrameDelay(0), 0.12f);
        EXPECT_EQ(gif->getContentSize(), engine::Size(96, 96));
        // The sprite reports the resolved path, not the short name it was created with.
        EXPECT_EQ(gif->getFilePath(), engine::FileUtils::getInstance()->fullPathForFilename(file));
    }
}

TEST_F(GifSpriteTest, PlaysEachFrameForItsDelayAndLoops) {
    // The delays put the changes at 0.05 s and 0.15 s and the return to frame 0 at 0.45 s. The
    // frame counts below are chosen to land on either side of these.
    auto bytes = tinyGif({{0, 5}, {1, 10}, {0, 30}});
    GifSprite* gif = GifSprite::createWithData(bytes.data(), bytes.size());
    ASSERT_NE(gif, nullptr);
    // Holds the sprite while it has no parent, both before addChild and after removeFromParent.
    engine::RefPtr<GifSprite> keep(gif);
    EXPECT_EQ(gif->getFrameCount(), 3u);
    frames(10);  // off the stage nothing plays
    EXPECT_EQ(gif->getCurrentFrame(), 0u);
    EXPECT_EQ(gif->getTexture()->getPixel(0, 0).r, 255);
    scene->addChild(gif);
    frames(2);  // 0.033 s
    EXPECT_EQ(gif->getCurrentFrame(), 0u);
    frames(2);  // 0.067 s
    EXPECT_EQ(gif->getCurrentFrame(), 1u);
    EXPECT_EQ(gif->getTexture()->getPixel(0, 0).b, 255);
    frames(4);  // 0.133 s
    EXPECT_EQ(gif->getCurrentFrame(), 1u);
    frames(3);  // 0.183 s
    EXPECT_EQ(gif->getCurrentFrame(), 2u);
    frames(15);  // 0.433 s
    EXPECT_EQ(gif->getCurrentFrame(), 2u);
    frames(3);  // 0.483 s: round again
    EXPECT_EQ(gif->getCurrentFrame(), 0u);
    // A stall of 0.5 s (0.033 s into frame 0) passes the frames it covers: 0, 1, 2, 0, into 1.
    engine::Director::getInstance()->mainLoop(0.5f);
    // 0.033 + 0.5 is 0.533 s. Less one round of 0.45 s that leaves 0.083 s, which lies in frame 1.
    // Moving on one frame per update would also stop at 1, but without using up the stall.
    EXPECT_EQ(gif->getCurrentFrame(), 1u);
    gif->removeFromParent();
    frames(30);
}

TEST_F(GifSpriteTest, MissingOrCorruptFilesGiveNull) {
    EXPECT_EQ(GifSprite::create("exp/none.gif"), nullptr);
    EXPECT_TRUE(logged("GifSprite: cannot read exp/none.gif"));
    EXPECT_EQ(GifSprite::create(""), nullptr);
    // This file exists and can be read but is a PNG, so it gets a different message from the
    // missing one.
    EXPECT_EQ(GifSprite::create("images/table_bg.png"), nullptr);
    EXPECT_TRUE(logged("GifSprite: images/table_bg.png is not a readable GIF"));

    std::string good = engine::FileUtils::getInstance()->fullPathForFilename("exp/exp2.gif");
    auto bytes = fileBytes(good);
    ASSERT_GT(bytes.size(), 100u);
    std::string bad =
        std::string(KEL_TEST_BINARY_DIR) + "/table-views-cut-" + std::to_string(getpid()) + ".gif";
    // A real GIF cut off after 40 bytes: the start is right and the rest is gone.
    writeFile(bad, std::vector<unsigned char>(bytes.begin(), bytes.begin() + 40));
    EXPECT_EQ(GifSprite::create(bad), nullptr);
    auto garbage = bytes;
    // The first 781 bytes stay as they were, signature included, so the file still starts as a GIF
    // and fails on what comes later.
    for (size_t i = 13 + 768; i < garbage.size(); ++i)
        garbage[i] = (unsigned char)(i * 7);
    writeFile(bad, garbage);
    EXPECT_EQ(GifSprite::create(bad), nullptr);
    unlink(bad.c_str());
}

TEST_F(GifSpriteTest, DumpShowsFrameCountAndCurrentFrame) {
    // Held to the end because the dump needs the reader as well as the tree it built.
    engine::RefPtr<kel::KelReader> reader(kel::KelReader::create());
    auto* root = dynamic_cast<engine::Node*>(reader->readFromString(
        nullptr,
        "<Node name=\"root\"><GifSprite name=\"face\" src=\"exp/exp3.gif\" positionX=\"40\"/>"
        "<GifSprite name=\"none\" src=\"exp/missing.gif\"/></Node>"));
    ASSERT_NE(root, nullptr);
    auto* gif = dynamic_cast<GifSprite*>(reader->getNode("face"));
    ASSERT_NE(gif, nullptr);
    EXPECT_FLOAT_EQ(gif->getPositionX(), 40);
    // An unreadable picture costs its own node only: the root and the other sprite are still
    // built.
    EXPECT_EQ(reader->getNode("none"), nullptr);
    EXPECT_TRUE(logged("KelReader: can't read gif exp/missing.gif"));
    scene->addChild(root);
    // 0.25 / 0.12 is a little over 2, so two frames have passed and index 2 is showing.
    frames(15);  // 0.25 s at 0.12 s a frame
    rapidjson::Document doc;
    kel::LayoutDump::build(root, reader.get(), doc);
    // A std::function, captured by reference, lets the lambda call itself for the children. The
    // result points into doc, so doc must outlive it.
    std::function<const rapidjson::Value*(const rapidjson::Value&)> named = [&](const rapidjson::Value& n) {
        if (std::string(n["name"].GetString()) == "face") return &n;
        for (const auto& c : n["children"].GetArray())
            if (const rapidjson::Value* hit = named(c)) return hit;
        // The cast gives this return the same type as the others, which the lambda's deduced
        // return type requires.
        return static_cast<const rapidjson::Value*>(nullptr);
    };
    const rapidjson::Value* face = named(doc["root"]);
    ASSERT_NE(face, nullptr);
    EXPECT_STREQ((*face)["type"].GetString(), "GifSprite");
    EXPECT_EQ((*face)["extra"]["frames"].GetUint(), 8u);
    EXPECT_EQ((*face)["extra"]["frame"].GetUint(), 2u);
    std::string texture = (*face)["extra"]["texture"].GetString();
    // Compares the last 12 characters, the length of the short name, so the folder in front of it
    // may differ between machines.
    EXPECT_EQ(texture.substr(texture.size() - 12), "exp/exp3.gif");
}
