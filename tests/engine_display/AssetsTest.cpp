/*
 * Exercises the asset caches with real files from the scratch directory: images decoded into
 * textures, sprite frames read from plist sheets, and a bitmap font descriptor. The three suites
 * are aliases of one fixture, which empties the caches around each test, so the exact counts below
 * start from nothing. Identity is checked by comparing pointers: the same pointer on a second
 * request shows that the cached object was handed back. Tests of the "unused" rules must run a
 * frame first, because the release pool holds a reference to new objects until then.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "DisplayTestEnv.h"
#include "engine/assets/BMFont.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"

using namespace engine;
using display_test::DisplayTest;

using TextureCacheTest = DisplayTest;

TEST_F(TextureCacheTest, DecodesPngAndJpegOnceUnderTheFullPath) {
    auto* cache = TextureCache::getInstance();
    Texture2D* png = cache->addImage("big.png");
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->getPixelsWide(), 30);
    EXPECT_EQ(png->getPixelsHigh(), 40);
    // Pixels are stored as four bytes each, also for sources without alpha: 30 x 40 x 4 = 4800,
    // the figure the cache report gives for this image further down.
    EXPECT_EQ(png->getPixels().size(), 30u * 40u * 4u);
    EXPECT_EQ(png->getPixel(0, 0), Color4B(255, 0, 0, 255));
    EXPECT_EQ(cache->addImage("big.png"), png);
    EXPECT_EQ(cache->addImage(dir() + "big.png"), png);  // the key is the full path
    EXPECT_EQ(cache->getKeyForTexture(png), dir() + "big.png");
    EXPECT_EQ(cache->getTextureForKey("big.png"), png);

    Texture2D* jpg = cache->addImage("photo.jpg");
    ASSERT_NE(jpg, nullptr);
    EXPECT_EQ(jpg->getContentSize(), Size(20, 10));
    // JPEG is lossy, so the blue of the photo is checked against a threshold and away from the
    // edge, not as an exact colour.
    EXPECT_GT(jpg->getPixel(5, 5).b, 200);

    EXPECT_EQ(cache->addImage("nothing.png"), nullptr);
    EXPECT_TRUE(logged("nothing.png"));
    EXPECT_EQ(cache->addImage("font.fnt"), nullptr);  // exists but is not an image
}

TEST_F(TextureCacheTest, RemovalRulesAndReport) {
    auto* cache = TextureCache::getInstance();
    // The RefPtr is the second owner beside the cache. It makes this texture count as used, while
    // the two loaded next are left to the cache alone.
    RefPtr<Texture2D> held = cache->addImage("big.png");
    cache->addImage("dot.png");
    cache->addImage("photo.jpg");
    EXPECT_EQ(cache->getTextureCount(), 3u);
    Director::getInstance()->mainLoop(1.0f / 60);  // new textures are autoreleased until the frame ends

    std::string info = cache->getCachedTextureInfo();
    // After the frame, rc counts the cache and the holder: 2 here, 1 for dot.png. Bytes are width
    // x height x 4, so 4800 + 256 + 800 (the 20 x 10 photo) gives the 5856 of the summary line.
    EXPECT_NE(info.find("\"" + dir() + "big.png\" rc=2 30 x 40 4800 bytes\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\"" + dir() + "dot.png\" rc=1 8 x 8 256 bytes\n"), std::string::npos) << info;
    EXPECT_NE(info.find("TextureCache: 3 textures, 5856 bytes"), std::string::npos) << info;

    cache->removeUnusedTextures();
    // dot.png and photo.jpg had no owner but the cache, so only the held texture is left.
    EXPECT_EQ(cache->getTextureCount(), 1u);
    EXPECT_EQ(cache->getTextureForKey("big.png"), held.get());

    cache->removeTextureForKey("big.png");  // as written, resolved
    EXPECT_EQ(cache->getTextureCount(), 0u);
    EXPECT_EQ(held->getPixelsWide(), 30);  // still alive for its holder

    cache->addImage("dot.png");
    cache->removeAllTextures();
    EXPECT_EQ(cache->getTextureCount(), 0u);
}

using SpriteFrameCacheTest = DisplayTest;

TEST_F(SpriteFrameCacheTest, ReadsFormatTwoAndThreeFrames) {
    auto* sfc = SpriteFrameCache::getInstance();
    ASSERT_TRUE(sfc->addSpriteFramesWithFile("sheet2.plist"));
    SpriteFrame* a = sfc->getSpriteFrameByName("a.png");
    SpriteFrame* b = sfc->getSpriteFrameByName("b.png");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getRect(), Rect(0, 0, 16, 16));
    EXPECT_FALSE(a->isRotated());
    // Width and height are those of the upright image, although the frame is stored rotated: 10 x
    // 20 fits inside the untrimmed 14 x 24 with 4 left over on each axis.
    EXPECT_EQ(b->getRect(), Rect(16, 0, 10, 20));
    EXPECT_TRUE(b->isRotated());
    EXPECT_EQ(b->getOffset(), Vec2(1, -2));
    EXPECT_EQ(b->getOriginalSize(), Size(14, 24));
    // Loading a sheet puts its image into the shared texture cache, where it is found under its
    // own file name.
    EXPECT_EQ(b->getTexture(), TextureCache::getInstance()->getTextureForKey("sheet.png"));

    // Format 3; "realTextureFileName" wins over "textureFileName".
    ASSERT_TRUE(sfc->addSpriteFramesWithFile("sheet3.plist"));
    SpriteFrame* c = sfc->getSpriteFrameByName("c.png");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getRect(), Rect(32, 32, 8, 12));
    EXPECT_TRUE(c->isRotated());
    EXPECT_EQ(c->getOffset(), Vec2(0, 1));
    EXPECT_EQ(c->getOriginalSize(), Size(10, 14));
    // Both sheets end at the same texture object, which shows which of the two names was used and
    // that the image was not decoded a second time.
    EXPECT_EQ(c->getTexture(), b->getTexture());

    EXPECT_EQ(sfc->getSpriteFrameByName("zzz.png"), nullptr);
    EXPECT_FALSE(sfc->addSpriteFramesWithFile("missing.plist"));
    EXPECT_FALSE(sfc->addSpriteFramesWithFile("font.fnt"));  // not a property list
}

TEST_F(SpriteFrameCacheTest, SheetIsReadOnceAndRemovalRules) {
    auto* sfc = SpriteFrameCache::getInstance();
    ASSERT_TRUE(sfc->addSpriteFramesWithFile("sheet2.plist"));
    SpriteFrame* a = sfc->getSpriteFrameByName("a.png");
    ASSERT_TRUE(sfc->addSpriteFramesWithFile("sheet2.plist"));
    EXPECT_EQ(sfc->getSpriteFrameByName("a.png"), a);  // not read again
    ASSERT_TRUE(sfc->addSpriteFramesWithFile("sheet3.plist"));
    // Two frames from sheet2 (a.png, b.png) and one from sheet3 (c.png). The repeated load of
    // sheet2 added none.
    EXPECT_EQ(sfc->getSpriteFrameCount(), 3u);

    // By sheet: only its frames go, and it can be loaded again.
    sfc->removeSpriteFramesFromFile("sheet3.plist");
    EXPECT_EQ(sfc->getSpriteFrameByName("c.png"), nullptr);
    EXPECT_NE(sfc->getSpriteFrameByName("a.png"), nullptr);
    EXPECT_FALSE(sfc->isSpriteFramesWithFileLoaded("sheet3.plist"));
    ASSERT_TRUE(sfc->addSpriteFramesWithFile("sheet3.plist"));
    EXPECT_NE(sfc->getSpriteFrameByName("c.png"), nullptr);

    // By name.
    sfc->removeSpriteFrameByName("c.png");
    EXPECT_EQ(sfc->getSpriteFrameByName("c.png"), nullptr);

    // Unused: a frame held elsewhere stays.
    RefPtr<SpriteFrame> held = sfc->getSpriteFrameByName("b.png");
    // Without this frame the pool's reference would make a.png look used and it would survive the
    // removal. The raw pointer taken above holds no reference, so it does not protect the frame
    // and must not be followed afterwards.
    Director::getInstance()->mainLoop(1.0f / 60);  // new frames are autoreleased until the frame ends
    sfc->removeUnusedSpriteFrames();
    EXPECT_EQ(sfc->getSpriteFrameByName("a.png"), nullptr);
    EXPECT_EQ(sfc->getSpriteFrameByName("b.png"), held.get());

    // All: the loaded marks go too, so the sheet is read again.
    sfc->removeSpriteFrames();
    EXPECT_EQ(sfc->getSpriteFrameCount(), 0u);
    EXPECT_FALSE(sfc->isSpriteFramesWithFileLoaded("sheet2.plist"));
    ASSERT_TRUE(sfc->addSpriteFramesWithFile("sheet2.plist"));
    EXPECT_NE(sfc->getSpriteFrameByName("a.png"), nullptr);
}

// A sheet is known by the file its name resolves to, remembered until FileUtils may resolve it otherwise:
// a copy put first in the search paths is another sheet, not loaded yet.
TEST_F(SpriteFrameCacheTest, SheetNamesFollowTheSearchPaths) {
    auto* sfc = SpriteFrameCache::getInstance();
    auto* fu = FileUtils::getInstance();
    ASSERT_TRUE(sfc->addSpriteFramesWithFile("sheet2.plist"));
    EXPECT_TRUE(sfc->isSpriteFramesWithFileLoaded("sheet2.plist"));
    const std::string front = dir() + "front/";
    std::filesystem::create_directories(front);
    // The copy has the same content, so the path is all that can tell the two sheets apart.
    std::filesystem::copy_file(dir() + "sheet2.plist", front + "sheet2.plist",
                               std::filesystem::copy_options::overwrite_existing);
    // The paths are restored from this copy before the directory is deleted, so that no search
    // path is left pointing at it.
    const auto saved = fu->getSearchPaths();
    fu->addSearchPath(front, true);
    EXPECT_FALSE(sfc->isSpriteFramesWithFileLoaded("sheet2.plist"));
    fu->setSearchPaths(saved);
    // Changing the search paths did not unload anything: once the name resolves to the first file
    // again, that file's mark is still there.
    EXPECT_TRUE(sfc->isSpriteFramesWithFileLoaded("sheet2.plist"));
    std::filesystem::remove_all(front);
}

using BMFontTest = DisplayTest;

TEST_F(BMFontTest, ParsesDescriptorLines) {
    BMFont* f = BMFont::getOrLoad("font.fnt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getFace(), "Test Face");
    EXPECT_EQ(f->getFontSize(), 20);
    EXPECT_EQ(f->getLineHeight(), 24);
    EXPECT_EQ(f->getBase(), 18);
    EXPECT_EQ(f->getScaleW(), 64);
    ASSERT_EQ(f->getPages().size(), 1u);
    // The page comes back as a full path, not as the bare name.
    EXPECT_EQ(f->getPages()[0], dir() + "font.png");
    EXPECT_NE(f->getPageTexture(0), nullptr);
    EXPECT_EQ(f->getCharCount(), 3u);
    const BMFontChar* a = f->getChar('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->rect, Rect(0, 0, 10, 12));
    EXPECT_EQ(a->xoffset, 1);
    EXPECT_EQ(a->yoffset, 4);
    EXPECT_EQ(a->xadvance, 12);
    // Kerning belongs to an ordered pair: A followed by B moves closer by 2, while a pair without
    // an entry, such as B followed by A, gives 0.
    EXPECT_EQ(f->getKerning('A', 'B'), -2);
    EXPECT_EQ(f->getKerning('B', 'A'), 0);
    EXPECT_EQ(BMFont::getOrLoad("font.fnt"), f);

    EXPECT_EQ(BMFont::getOrLoad("nofont.fnt"), nullptr);
    EXPECT_EQ(BMFont::createWithString("char id=65 x=0\n", ""), nullptr);  // no "common" line
}
