/*
 * Reads small XML layouts through KelReader and checks the engine nodes that come out, along with
 * the helper functions that turn colour and texture strings into values. The fixture builds a
 * scratch resource directory, makes it the only search path and empties the texture and frame
 * caches, so lookups depend on files made here. Each read call makes a new reader and parent, and
 * log lines are captured for the cases where a message is part of the result. Many checks concern
 * absent or unusable attributes, where the outcome is either a node with fallback values or no
 * node.
 */
#include <unistd.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/assets/FontCache.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "framework/reader/KelReader.h"
#include "framework/reader/KelReaderSprites.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// The process id keeps test processes running side by side out of each other's files. The trailing
// slash lets callers append a bare file name.
std::string scratch() {
    return std::string(KEL_TEST_BINARY_DIR) + "/framework_sprites_res-" + std::to_string(getpid()) + "/";
}

void writePng(const std::string& name, int w, int h) {
    // Every byte is 255, so the image is opaque white; only its dimensions matter to the tests.
    std::vector<unsigned char> px(size_t(w) * size_t(h) * 4, 255);
    stbi_write_png((scratch() + name).c_str(), w, h, 4, px.data(), w * 4);
}

// Layouts read under a 960 x 640 parent, with generated images and the display fixtures in the search path.
class ReaderSpritesTest : public ::testing::Test {
  protected:
    // The directory must exist before anything is copied or written into it. Emptying both caches
    // matters because they outlive a test case, and a sheet loaded earlier would defeat the checks
    // on when loading happens.
    void SetUp() override {
        Director::getInstance()->reset();
        Director::getInstance()->setView(new View(Size(960, 640)));
        fs::create_directories(scratch());
        for (const char* f : {"sheet2.plist", "font.fnt", "ring.plist"})
            fs::copy_file(std::string(KEL_TEST_FIXTURES) + "/engine_display/" + f, scratch() + f,
                          fs::copy_options::overwrite_existing);
        writePng("sheet.png", 64, 64);
        writePng("font.png", 64, 64);
        writePng("dot.png", 8, 8);
        writePng("big.png", 30, 40);
        writePng("digits.png", 200, 30);  // ten cells of 20 x 30
        fs::copy_file(FontCache::defaultFontPath(), scratch() + "font.ttf",
                      fs::copy_options::overwrite_existing);
        FileUtils::getInstance()->setSearchPaths({scratch()});
        TextureCache::getInstance()->removeAllTextures();
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        setLogToStderr(false);
        // The hook captures this fixture, so TearDown has to restore the previous one before the
        // fixture is destroyed.
        m_hook = setLogHook([this](const std::string& l) { logs.push_back(l); });
    }
    void TearDown() override {
        setLogHook(m_hook);
        setLogToStderr(true);
        Director::getInstance()->reset();
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        TextureCache::getInstance()->removeAllTextures();
    }
    // Replaces the reader and parent of the previous call, so finish checking one result before
    // reading the next layout. The cast gives null both when the reader returns nothing and when
    // the result is not a Node.
    Node* read(const std::string& xml) {
        reader = kel::KelReader::create();
        parent = Node::create();
        parent->setContentSize(Size(960, 640));
        return dynamic_cast<Node*>(reader->loadFromString(parent.get(), xml));
    }
    bool logged(const std::string& line) const {
        // Matches a whole log line, not a part of it.
        return std::find(logs.begin(), logs.end(), line) != logs.end();
    }

    RefPtr<kel::KelReader> reader;
    RefPtr<Node> parent;
    std::vector<std::string> logs;
    LogHook m_hook;
};

TEST_F(ReaderSpritesTest, ColourReaders) {
    // With eight digits the first pair is alpha and is dropped here: FF, then 00 FF 00 gives pure
    // green.
    EXPECT_EQ(kel::getColor3B("#FF00FF00"), Color3B(0, 255, 0));
    EXPECT_EQ(kel::getColor3B("#3366CC"), Color3B(0x33, 0x66, 0xCC));
    // Seven digits fit neither accepted length, so the colour falls back to white, as it does for
    // null.
    EXPECT_EQ(kel::getColor3B("#FF00FF0"), Color3B(255, 255, 255));
    EXPECT_EQ(kel::getColor3B(nullptr), Color3B(255, 255, 255));
    Color4F c = kel::getColor4F("#80FF0000");
    EXPECT_FLOAT_EQ(c.r, 1);
    EXPECT_FLOAT_EQ(c.g, 0);
    // Alpha 0x80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(c.a, 0.502f, 0.001f);
    Color4F d = kel::getColor4F(std::string("#3366CC"));
    // 0x33 is 51, and 51 / 255 = 0.2. The other channels scale the same way, and six digits imply
    // full alpha.
    EXPECT_FLOAT_EQ(d.r, 0.2f);
    EXPECT_FLOAT_EQ(d.g, 0.4f);
    EXPECT_FLOAT_EQ(d.b, 0.8f);
    EXPECT_FLOAT_EQ(d.a, 1);
    EXPECT_EQ(kel::getColor4F("red"), Color4F(1, 1, 1, 1));
}

TEST_F(ReaderSpritesTest, ResourceReferences) {
    EXPECT_TRUE(kel::isPlist("sheet2.plist/a.png"));
    EXPECT_FALSE(kel::isPlist(".plist/a.png"));  // must come after the first character
    EXPECT_FALSE(kel::isPlist("big.png"));
    EXPECT_FALSE(SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("sheet2.plist"));
    // Asking for the name has a side effect: it loads the sheet, which the checks on either side
    // of this line show. What remains of the reference is the frame name alone.
    EXPECT_EQ(kel::getTextureName("sheet2.plist/a.png"), "a.png");
    EXPECT_TRUE(SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("sheet2.plist"));
    EXPECT_EQ(kel::getTextureName("big.png"), "big.png");

    Sprite* framed = kel::createSprite("sheet2.plist/b.png");
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->getContentSize(), Size(14, 24));
    ASSERT_NE(kel::createSprite("big.png"), nullptr);
    // The helper returns null for a missing frame or file, whereas the Sprite element further down
    // still yields a sprite, only without a texture.
    EXPECT_EQ(kel::createSprite("sheet2.plist/zzz.png"), nullptr);
    EXPECT_EQ(kel::createSprite("nothing.png"), nullptr);

    // Compares pointers: the helper hands back the cached frame itself, not a copy.
    EXPECT_EQ(kel::getSpriteFrame("sheet2.plist/a.png"),
              SpriteFrameCache::getInstance()->getSpriteFrameByName("a.png"));
    // A bare frame name resolves only because the sheet was loaded above. A name that is no cached
    // frame is tried as an image file, giving a frame that covers the whole picture.
    EXPECT_EQ(kel::getSpriteFrame("a.png"), SpriteFrameCache::getInstance()->getSpriteFrameByName("a.png"));
    SpriteFrame* whole = kel::getSpriteFrame("big.png");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->getRect(), Rect(0, 0, 30, 40));
    EXPECT_EQ(kel::getSpriteFrame("nothing.png"), nullptr);
}

TEST_F(ReaderSpritesTest, SpritesAndNinePatches) {
    Node* s = read(R"(<Sprite src="sheet2.plist/b.png" name="s"/>)");
    ASSERT_NE(dynamic_cast<Sprite*>(s), nullptr);
    EXPECT_EQ(s->getContentSize(), Size(14, 24));
    EXPECT_EQ(s->getParent(), parent.get());
    EXPECT_EQ(reader->getSprite("s"), s);

    Node* missing = read(R"(<Sprite texture="nothing.png"/>)");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(logged("can't find sprite nothing.png"));
    EXPECT_EQ(static_cast<Sprite*>(missing)->getTexture(), nullptr);
    EXPECT_EQ(missing->getParent(), parent.get());  // still attached

    Node* noFrame = read(R"(<Sprite src="sheet2.plist/zzz.png"/>)");
    EXPECT_EQ(static_cast<Sprite*>(noFrame)->getTexture(), nullptr);

    Node* nine = read(
        R"(<Scale9Sprite src="big.png" width="10" preferredWidth="0.5" preferredHeight="0.1" sizeType="Percent"/>)");
    ASSERT_NE(dynamic_cast<Scale9Sprite*>(nine), nullptr);
    // Percent sizes are fractions of the 960 x 640 parent: 0.5 * 960 = 480 and 0.1 * 640 = 64. The
    // preferred size wins over the width of 10.
    EXPECT_EQ(nine->getContentSize(), Size(480, 64));
    EXPECT_EQ(static_cast<Scale9Sprite*>(nine)->getCapInsets(), Rect::ZERO);
}

TEST_F(ReaderSpritesTest, LayersTakeColoursAndDirection) {
    auto* g = dynamic_cast<LayerGradient*>(
        read(R"(<LayerGradient startColor="#FF0000" endColor="#8000FF00" vectorX="1" vectorY="-1"/>)"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getStartColor(), Color3B(255, 0, 0));
    EXPECT_EQ(g->getEndColor(), Color3B(0, 255, 0));
    EXPECT_EQ(g->getVector(), Vec2(1, -1));
    auto* g2 = dynamic_cast<LayerGradient*>(read(R"(<LayerGradient vectorY="-1"/>)"));
    // Giving one component sets the whole vector, with the absent one as 0.
    EXPECT_EQ(g2->getVector(), Vec2(0, -1));

    auto* c = dynamic_cast<LayerColor*>(read(R"(<LayerColor color="#80102030" touchEnabled="true"/>)"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getColor(), Color3B(0x10, 0x20, 0x30));
    // Unlike the gradient, a plain colour layer keeps the alpha pair, as its opacity.
    EXPECT_EQ(c->getOpacity(), 0x80);
    EXPECT_TRUE(c->isTouchEnabled());
}

TEST_F(ReaderSpritesTest, LabelKindsAndFirstCharacters) {
    auto* sys = dynamic_cast<Label*>(
        read(R"(<Label text="hi" fontSize="25" width="200" height="76" hAlign="Right"/>)"));
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->getLabelType(), Label::Type::SYSTEM_FONT);
    EXPECT_EQ(sys->getSystemFontName(), "arial");
    EXPECT_EQ(sys->getDimensions(), Size(200, 76));
    EXPECT_EQ(sys->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(sys->getVerticalAlignment(), TextVAlignment::CENTER);

    auto* ttf = dynamic_cast<Label*>(read(R"(<Label texture="font.ttf" text="x"/>)"));
    ASSERT_NE(ttf, nullptr);
    EXPECT_EQ(ttf->getLabelType(), Label::Type::TTF);
    // A TTF label without a fontSize gets size 0, not some readable default.
    EXPECT_EQ(ttf->getTTFFontSize(), 0);

    auto* bm = dynamic_cast<Label*>(read(R"(<Label texture="font.fnt" text="AB"/>)"));
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->getLabelType(), Label::Type::BMFONT);

    auto* map = dynamic_cast<Label*>(
        read(R"(<Label texture="digits.png" charWidth="20" charHeight="30" firstChar="0" text="123"/>)"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getStartCharMap(), '0');
    // Three characters in cells of 20 x 30 make 60 x 30.
    EXPECT_EQ(map->getContentSize(), Size(60, 30));
    auto* fours = dynamic_cast<Label*>(
        read(R"(<Label texture="digits.png" charWidth="20" charHeight="30" firstChar="48" text="4"/>)"));
    // Label takes the first character of the attribute, so "48" means '4'. LabelAtlas and
    // MenuItemAtlasFont below read it as a number instead, where 48 is the code of '0'.
    EXPECT_EQ(fours->getStartCharMap(), '4');
    // A character map without firstChar cannot be built, so no node results.
    EXPECT_EQ(read(R"(<Label texture="digits.png" charWidth="20" charHeight="30" text="4"/>)"), nullptr);

    auto* atlas = dynamic_cast<Label*>(
        read(R"(<LabelAtlas texture="digits.png" charWidth="20" charHeight="30" firstChar="48" text="7"/>)"));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getStartCharMap(), '0');
    auto* item = dynamic_cast<MenuItemAtlasFont*>(read(
        R"(<MenuItemAtlasFont texture="digits.png" charWidth="20" charHeight="30" firstChar="304" text="7"/>)"));
    ASSERT_NE(item, nullptr);  // 304 reduced to 8 bits is 48
    EXPECT_EQ(static_cast<Label*>(item->getLabel())->getStartCharMap(), '0');

    // A texture of another kind gives nothing; its children are read with no parent.
    EXPECT_EQ(read(R"(<Label texture="fonts/title.jpg"><Node name="orphan"/></Label>)"), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(ReaderSpritesTest, MenuItems) {
    auto* image = dynamic_cast<MenuItemImage*>(read(
        R"(<MenuItemImage normalTexture="big.png" selectedTexture="sheet2.plist/a.png" disabledTexture="no.png"/>)"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getContentSize(), Size(30, 40));
    EXPECT_NE(image->getSelectedImage(), nullptr);
    EXPECT_EQ(image->getDisabledImage(), nullptr);

    // The font name and size are static state shared by all MenuItemFont objects. They are saved
    // here and put back below so that later tests see the old values.
    const std::string name = MenuItemFont::getFontName();
    const int size = MenuItemFont::getFontSize();
    auto* first =
        dynamic_cast<MenuItemFont*>(read(R"(<MenuItemFont fontSize="50" text="a" fontName="Courier"/>)"));
    ASSERT_NE(first, nullptr);
    // The item is built before its own font attributes take effect, so it still has the old size.
    // The next item is the first to use 50 and Courier.
    EXPECT_EQ(static_cast<Label*>(first->getLabel())->getSystemFontSize(), float(size));
    auto* second = dynamic_cast<MenuItemFont*>(read(R"(<MenuItemFont text="b"/>)"));
    EXPECT_EQ(static_cast<Label*>(second->getLabel())->getSystemFontSize(), 50.f);
    EXPECT_EQ(static_cast<Label*>(second->getLabel())->getSystemFontName(), "Courier");
    MenuItemFont::setFontName(name);
    MenuItemFont::setFontSize(size);

    auto* toggle = dynamic_cast<MenuItemToggle*>(read(R"(<MenuItemToggle name="t">
        <MenuItemImage normalTexture="big.png"/>
        <Node name="skipped"/>
        <MenuItemSprite/>
        <MenuItemFont text="two"/>
    </MenuItemToggle>)"));
    ASSERT_NE(toggle, nullptr);
    // Of the four children only the image and font items count. The plain Node is never read, and
    // a MenuItemSprite without images yields no item.
    EXPECT_EQ(toggle->getSubItems().size(), 2u);
    EXPECT_EQ(reader->getNode("skipped"), nullptr);
    EXPECT_EQ(toggle->getParent(), parent.get());

    auto* label = dynamic_cast<MenuItemLabel*>(read(R"(<MenuItemLabel text="go" fontSize="20"/>)"));
    ASSERT_NE(label, nullptr);
    EXPECT_NE(dynamic_cast<Label*>(label->getLabel()), nullptr);
    auto* bare = dynamic_cast<MenuItemLabel*>(read(R"(<MenuItemLabel texture="x.jpg"/>)"));
    ASSERT_NE(bare, nullptr);
    // An unusable texture costs the item its label, but the item itself is still created.
    EXPECT_EQ(bare->getLabel(), nullptr);
}

TEST_F(ReaderSpritesTest, ParticlesChooseByFirstSourceAttribute) {
    auto* snow = dynamic_cast<ParticleSystemQuad*>(read(R"(<Particles type="Snow" src="ring.plist"/>)"));
    ASSERT_NE(snow, nullptr);
    // type comes first in the element, so the preset decides and src is ignored. The next layout
    // swaps the two attributes and gets the 50 particles of the file.
    EXPECT_EQ(snow->getTotalParticles(), 700);
    auto* file = dynamic_cast<ParticleSystemQuad*>(read(R"(<Particles src="ring.plist" type="Snow"/>)"));
    EXPECT_EQ(file->getEmitterMode(), ParticleEmitterMode::RADIUS);
    EXPECT_EQ(file->getTotalParticles(), 50);
    auto* rain = dynamic_cast<ParticleSystemQuad*>(read(
        R"(<Particles type="Rain" gravityY="-100" totalParticles="12.9" startColor="#80FF0000" emitRate="5"/>)"));
    EXPECT_EQ(rain->getGravity(), Vec2(0, -100));
    // Fractions are cut off, not rounded: 12.9 becomes 12.
    EXPECT_EQ(rain->getTotalParticles(), 12);
    EXPECT_FLOAT_EQ(rain->getEmissionRate(), 5);
    EXPECT_FLOAT_EQ(rain->getStartColor().r, 1);
    auto* other = dynamic_cast<ParticleSystemQuad*>(read(R"(<Particles type="Rainbow" positionX="10"/>)"));
    // Preset names must match in full, so "Rainbow" does not select Rain. The system stays without
    // emission, yet common attributes such as the position still apply.
    EXPECT_FLOAT_EQ(other->getEmissionRate(), 0);
    EXPECT_FLOAT_EQ(other->getPositionX(), 10);
    auto* missing = dynamic_cast<ParticleSystemQuad*>(read(R"(<Particles src="none.plist"/>)"));
    ASSERT_NE(missing, nullptr);
}

TEST_F(ReaderSpritesTest, ProgressClippingAndDrawing) {
    auto* bar = dynamic_cast<ProgressTimer*>(read(
        R"(<ProgressTimer type="Bar" percentage="75" reverseDirection="true"><Sprite src="big.png"/></ProgressTimer>)"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getType(), ProgressTimer::Type::BAR);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 75);
    EXPECT_TRUE(bar->isReverseDirection());
    // Without their attributes both points are set to zero, so a layout has to state them to get
    // anything else.
    EXPECT_EQ(bar->getMidpoint(), Vec2(0, 0));
    EXPECT_EQ(bar->getBarChangeRate(), Vec2(0, 0));
    ASSERT_NE(bar->getSprite(), nullptr);

    auto* clip = dynamic_cast<ClippingNode*>(read(R"(<ClippingNode alphaThreshold="0.05" inverted="true">
        <ClippingStencil><DrawNode><DrawDot radius="5"/></DrawNode></ClippingStencil>
    </ClippingNode>)"));
    ASSERT_NE(clip, nullptr);
    EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 0.05f);
    EXPECT_TRUE(clip->isInverted());
    ASSERT_NE(clip->getStencil(), nullptr);
    // The stencil is held apart from the children, so it does not add to the count. The DrawNode
    // sits one level below the stencil node.
    EXPECT_EQ(clip->getChildrenCount(), 0u);
    ASSERT_EQ(clip->getStencil()->getChildrenCount(), 1u);
    EXPECT_EQ(static_cast<DrawNode*>(clip->getStencil()->getChildren()[0])->getPrimitives().size(), 1u);
    // Outside a ClippingNode the stencil element adds nothing to its parent.
    EXPECT_EQ(read(R"(<Node><ClippingStencil/></Node>)")->getChildrenCount(), 0u);

    // The circle's attribute has to be spelled linceToCenter, since that is the key that sets
    // lineToCenter on the primitive. Renaming it would affect layouts that use it.
    auto* draw = dynamic_cast<DrawNode*>(read(R"(<DrawNode alpha="0.5">
        <DrawLine fromX="1" toX="10" toY="5"/>
        <DrawCircle positionX="5" radius="3" segments="8" linceToCenter="true" scaleX="1" scaleY="2" color="#FF0000"/>
        <DrawRect toX="4" toY="4"/><DrawSegment toX="3" radius="2"/><DrawPoint pointSize="3"/>
    </DrawNode>)"));
    ASSERT_NE(draw, nullptr);
    EXPECT_TRUE(logged("parseDrawNode"));
    const auto& prims = draw->getPrimitives();
    // Each of the five elements adds one primitive, in document order, so the indexes below follow
    // the layout.
    ASSERT_EQ(prims.size(), 5u);
    EXPECT_EQ(prims[0].from, Vec2(1, 0));
    EXPECT_EQ(prims[0].color, Color4F(0, 0, 0, 1));  // opaque black when absent
    // The line gives no width and gets 2.
    EXPECT_FLOAT_EQ(prims[0].lineWidth, 2);
    EXPECT_EQ(prims[1].segments, 8u);
    EXPECT_TRUE(prims[1].lineToCenter);
    EXPECT_FLOAT_EQ(prims[1].scaleY, 2);
    EXPECT_EQ(prims[1].color, Color4F(1, 0, 0, 1));

    Node* plain = read(R"(<Node><DrawLine toX="10"/></Node>)");
    EXPECT_EQ(plain->getChildrenCount(), 0u);  // drawn nowhere, nothing added
}

}  // namespace
