/*
 * Checks the geometry of sprites, nine-part sprites and labels: content size, texture rect,
 * offsets, wrapping and where each glyph is placed. Sizes that follow from the fixture images and
 * the bitmap font are compared exactly, while text drawn with real fonts is checked by
 * inequalities and tolerances, since its advances depend on the font file. Most tests keep plain
 * pointers from the create functions without owning them, which works as long as no frame is run
 * in between. The last test covers the order of calls: labels put off their layout, so setters and
 * questions may come in any order and must still agree.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "DisplayTestEnv.h"
#include "engine/assets/FontCache.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"

using namespace engine;
using display_test::DisplayTest;

using SpriteTest = DisplayTest;

TEST_F(SpriteTest, ContentSizeFollowsImageOrFrameOriginalSize) {
    Sprite* empty = Sprite::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getContentSize(), Size(0, 0));
    EXPECT_EQ(empty->getTexture(), nullptr);

    Sprite* s = Sprite::create("big.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(30, 40));
    EXPECT_EQ(s->getTextureRect(), Rect(0, 0, 30, 40));
    // A missing image gives no sprite at all, unlike create() without a name, which gives an empty
    // one.
    EXPECT_EQ(Sprite::create("nothing.png"), nullptr);

    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet2.plist"));
    Sprite* f = Sprite::createWithSpriteFrameName("b.png");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getContentSize(), Size(14, 24));  // untrimmed size
    EXPECT_EQ(f->getTextureRect(), Rect(16, 0, 10, 20));
    EXPECT_TRUE(f->isTextureRectRotated());
    // The margins around the trimmed image are split evenly before the offset is added: (14 - 10)
    // / 2 = 2 across and (24 - 20) / 2 = 2 up, then 2 + 1 = 3 and 2 - 2 = 0.
    EXPECT_EQ(f->getOffsetPosition(), Vec2(3, 0));  // centred (2, 2) moved by the offset (1, -2)
    EXPECT_EQ(Sprite::createWithSpriteFrameName("zzz.png"), nullptr);
}

TEST_F(SpriteTest, SetTextureResetsRectAndUnknownFrameLeavesSpriteUnchanged) {
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet2.plist"));
    Sprite* s = Sprite::createWithSpriteFrameName("b.png");
    ASSERT_NE(s, nullptr);
    // Everything taken from the frame has to go with it. A rect of (16, 0, 10, 20), the rotation
    // or the offset left behind would address a region that the 8 x 8 image does not have.
    s->setTexture("dot.png");
    EXPECT_EQ(s->getTextureRect(), Rect(0, 0, 8, 8));
    EXPECT_EQ(s->getContentSize(), Size(8, 8));
    EXPECT_FALSE(s->isTextureRectRotated());
    EXPECT_EQ(s->getOffsetPosition(), Vec2(0, 0));
    EXPECT_EQ(s->getSpriteFrame(), nullptr);

    s->setTexture("nothing.png");  // cannot load: unchanged
    EXPECT_EQ(s->getContentSize(), Size(8, 8));
    EXPECT_TRUE(logged("Sprite: can't load texture nothing.png"));

    s->setSpriteFrame("a.png");
    EXPECT_EQ(s->getContentSize(), Size(16, 16));
    // Remembered so that the failed change below can be shown to keep the texture as well as the
    // size.
    Texture2D* tex = s->getTexture();
    s->setSpriteFrame("portrait_from_server.png");
    EXPECT_TRUE(logged("Sprite: unknown sprite frame portrait_from_server.png"));
    EXPECT_EQ(s->getContentSize(), Size(16, 16));
    EXPECT_EQ(s->getTexture(), tex);
    EXPECT_TRUE(s->isFrameDisplayed(SpriteFrameCache::getInstance()->getSpriteFrameByName("a.png")));
}

TEST_F(SpriteTest, ActionInterfacesReachTheSprite) {
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet2.plist"));
    Sprite* s = Sprite::create("big.png");
    // The casts start from a plain Node pointer, so the interfaces have to be found through the
    // object's run-time type, without the caller knowing that it is a Sprite.
    Node* node = s;
    auto* flip = dynamic_cast<Flippable*>(node);
    auto* frames = dynamic_cast<FrameDisplay*>(node);
    ASSERT_NE(flip, nullptr);
    ASSERT_NE(frames, nullptr);
    flip->setFlippedX(true);
    flip->setFlippedY(true);
    EXPECT_TRUE(s->isFlippedX());
    EXPECT_TRUE(s->isFlippedY());
    frames->setDisplayFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName("b.png"));
    EXPECT_EQ(s->getContentSize(), Size(14, 24));
    // The parameter type is wide enough to accept a Sprite, so the check for a real frame happens
    // at run time. The size stays that of b.png.
    frames->setDisplayFrame(Sprite::create());  // not a frame: ignored
    EXPECT_EQ(s->getContentSize(), Size(14, 24));
}

using Scale9SpriteTest = DisplayTest;

TEST_F(Scale9SpriteTest, ZeroInsetsSliceInThirdsAndPreferredSizeStretchesTheMiddle) {
    Scale9Sprite* empty = Scale9Sprite::create();
    EXPECT_TRUE(empty->getPatches().empty());

    Scale9Sprite* s = Scale9Sprite::create("big.png");  // 30 x 40
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(30, 40));
    // With no insets set, each side is cut in three: 30 / 3 = 10 across and 40 / 3, about 13.33,
    // down. The middle cell therefore starts at (10, 13.33) and has the same size.
    Rect in = s->getEffectiveCapInsets();
    EXPECT_FLOAT_EQ(in.origin.x, 10);
    EXPECT_FLOAT_EQ(in.size.width, 10);
    EXPECT_FLOAT_EQ(in.origin.y, 40.f / 3);
    EXPECT_FLOAT_EQ(in.size.height, 40.f / 3);

    s->setPreferredSize(Size(90, 100));
    EXPECT_EQ(s->getContentSize(), Size(90, 100));
    auto patches = s->getPatches();
    // Patches are indexed from the top-left corner, 0, and the centre is 4. The indices below
    // depend on this order.
    ASSERT_EQ(patches.size(), 9u);
    // Top-left corner keeps its size at the top of the node; the centre takes the rest.
    EXPECT_EQ(patches[0].source, Rect(0, 0, 10, 40.f / 3));
    // Source rects count y from the top of the image, dest rects from the bottom of the node, so
    // the top row begins at 100 - 13.33 = 86.67.
    EXPECT_FLOAT_EQ(patches[0].dest.origin.y, 100 - 40.f / 3);
    // The centre gets what the fixed corners leave: 90 - 2 x 10 = 70 wide and 100 - 2 x 13.33 =
    // 73.33 high.
    EXPECT_FLOAT_EQ(patches[4].dest.size.width, 70);
    EXPECT_FLOAT_EQ(patches[4].dest.size.height, 100 - 80.f / 3);

    s->setCapInsets(Rect(5, 6, 20, 30));
    // The cap rect is the middle cell in image coordinates, and the far insets are what remains of
    // 30 x 40: 30 - 5 - 20 = 5 on the right and 40 - 6 - 30 = 4 at the bottom.
    EXPECT_FLOAT_EQ(s->getInsetRight(), 5);
    EXPECT_FLOAT_EQ(s->getInsetBottom(), 4);

    // The preferred size survives a frame change.
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet2.plist"));
    // The new frame is 16 x 16. Without a remembered preferred size the node would shrink to it.
    s->setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName("a.png"));
    EXPECT_EQ(s->getContentSize(), Size(90, 100));
    EXPECT_EQ(Scale9Sprite::create("nothing.png"), nullptr);
}

using LabelTest = DisplayTest;

TEST_F(LabelTest, SystemFontNamesResolveToAFontThatDrawsChinese) {
    auto* fc = FontCache::getInstance();
    // The test needs this font installed on the machine that runs it.
    EXPECT_NE(FontCache::defaultFontPath().find("wqy-microhei"), std::string::npos);
    // Known names, another spelling in case and an unknown name all end at the same file, so a
    // label never lacks a font because of its name.
    for (const char* name : {"arial", "Arial", "Marker Felt", "Courier", "No Such Font"})
        EXPECT_EQ(fc->resolveSystemFont(name), FontCache::defaultFontPath()) << name;
    int face = fc->faceForPath(FontCache::defaultFontPath());
    ASSERT_GE(face, 0);
    // The default font has this ideograph itself, so the lookup returns the face it was given and
    // not a fallback.
    EXPECT_EQ(fc->faceForCodepoint(face, 0x4F60), face);  // 你

    GlyphBitmap bm = fc->rasterize(face, 'A', 24);
    EXPECT_GT(bm.width, 0);
    EXPECT_GT(bm.height, 0);
    // Coverage is one value per pixel, with rows packed without padding.
    EXPECT_EQ(bm.alpha.size(), size_t(bm.width * bm.height));
}

TEST_F(LabelTest, MeasuresAsciiAndChineseWithRealAdvances) {
    Label* ascii = Label::createWithSystemFont("iiii", "Arial", 20);
    Label* wide = Label::createWithSystemFont("WWWW", "Arial", 20);
    Label* chinese = Label::createWithSystemFont("你好世界", "Arial", 20);
    ASSERT_TRUE(ascii && wide && chinese);
    // Length counts characters, not bytes: these four take twelve bytes in UTF-8.
    EXPECT_EQ(chinese->getStringLength(), 4u);
    EXPECT_GT(ascii->getContentSize().width, 0);
    // Same number of letters, different widths: the label adds up each glyph's own advance.
    EXPECT_LT(ascii->getContentSize().width, wide->getContentSize().width);
    // Ideographs are one em wide.
    EXPECT_NEAR(chinese->getContentSize().width, 80, 8);
    EXPECT_GT(chinese->getContentSize().height, 20);
    EXPECT_EQ(chinese->getGlyphs().size(), 4u);
    EXPECT_EQ(chinese->getStringNumLines(), 1);

    // A font file without Chinese glyphs takes them from the fallback font.
    Label* dejavu = Label::createWithTTF("你好", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 20);
    ASSERT_NE(dejavu, nullptr);
    // Two ideographs at 20 points are about 40 wide, the same rule as above, although the glyphs
    // come from another font.
    EXPECT_NEAR(dejavu->getContentSize().width, 40, 4);
    // Each glyph records the face it is drawn with, which may differ from the label's own face.
    // This check needs the DejaVu file to be present at that path.
    EXPECT_NE(dejavu->getGlyphs()[0].face, dejavu->getFontFace());

    Label* empty = Label::createWithSystemFont("", "arial", 20);
    EXPECT_EQ(empty->getContentSize(), Size(0, 0));
}

TEST_F(LabelTest, WrapsAtTheBoxWidthAndAligns) {
    const std::string text = "the quick brown fox jumps over the lazy dog";
    Label* one = Label::createWithSystemFont(text, "arial", 20);
    Label* boxed = Label::createWithSystemFont(text, "arial", 20, Size(100, 0));
    ASSERT_TRUE(one && boxed);
    EXPECT_EQ(one->getStringNumLines(), 1);
    EXPECT_GT(one->getContentSize().width, 100);
    EXPECT_GT(boxed->getStringNumLines(), 2);
    // The width is that of the box, not of the longest line. The height given as 0 is free and
    // grows with the number of lines.
    EXPECT_EQ(boxed->getContentSize().width, 100);
    EXPECT_FLOAT_EQ(boxed->getContentSize().height, boxed->getStringNumLines() * boxed->getLineHeight());
    for (auto& g : boxed->getGlyphs())
        EXPECT_LE(g.pen.x, 100);

    // Chinese breaks between characters: 20 ideographs of about 20 points in 100 points.
    std::string han;
    for (int i = 0; i < 20; ++i)
        han += "字";
    Label* cjk = Label::createWithSystemFont(han, "arial", 20, Size(100, 0));
    // At least 20 x 20 / 100 = 4 lines. It is a lower bound because a slightly wider advance lets
    // only four characters fit on a line, which gives 5.
    EXPECT_GE(cjk->getStringNumLines(), 4);

    // A fixed box keeps its size; vertical alignment moves the text inside it.
    Label* top = Label::createWithSystemFont("x", "arial", 20, Size(200, 76), TextHAlignment::LEFT,
                                             TextVAlignment::TOP);
    Label* bottom = Label::createWithSystemFont("x", "arial", 20, Size(200, 76), TextHAlignment::RIGHT,
                                                TextVAlignment::BOTTOM);
    EXPECT_EQ(top->getContentSize(), Size(200, 76));
    // Pen positions count y upwards, so text at the top has the larger value.
    EXPECT_GT(top->getGlyphs()[0].pen.y, bottom->getGlyphs()[0].pen.y);
    EXPECT_EQ(top->getGlyphs()[0].pen.x, 0);
    // A single "x" at 20 points is far narrower than 50, so its pen lies beyond 150 in a box of
    // 200 when it is pushed to the right.
    EXPECT_GT(bottom->getGlyphs()[0].pen.x, 150);

    // The box is still 100 wide, but the new text fits on one line, so the old line breaks must
    // not survive.
    boxed->setString("short");
    EXPECT_EQ(boxed->getStringNumLines(), 1);
}

TEST_F(LabelTest, MissingFontFallsBackAndSizeZeroIsEmpty) {
    Label* l = Label::createWithTTF("abc", "fonts/none.ttf", 20);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(logged("can't load font fonts/none.ttf"));
    EXPECT_GT(l->getContentSize().width, 0);
    // The fallback changes the font in use, not the kind of label.
    EXPECT_EQ(l->getLabelType(), Label::Type::TTF);

    // Size zero still gives a label, one with no extent, so callers need no null check for it.
    Label* zero = Label::createWithTTF("abc", "fonts/none.ttf", 0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->getContentSize(), Size(0, 0));
}

TEST_F(LabelTest, BitmapFontAndCharacterMap) {
    Label* bm = Label::createWithBMFont("font.fnt", "AB");
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->getLabelType(), Label::Type::BMFONT);
    EXPECT_EQ(bm->getContentSize(), Size(20, 24));  // 12 - 2 (kerning) + 10
    // Dest rects are measured from the label's bottom: the line is 24 high, so a glyph that starts
    // 4 below the top and is 12 high has its lower edge at 24 - 4 - 12 = 8.
    ASSERT_EQ(bm->getGlyphs().size(), 2u);
    // "A": xoffset 1; 4 below the line top, which is at the label's top.
    EXPECT_EQ(bm->getGlyphs()[0].dest, Rect(1, 8, 10, 12));
    EXPECT_EQ(bm->getGlyphs()[1].source, Rect(10, 0, 9, 12));
    EXPECT_EQ(Label::createWithBMFont("nofont.fnt", "AB"), nullptr);

    // digits.png: 5 x 2 cells of 8 x 12; the first cell holds '0'.
    Label* digits = Label::createWithCharMap("digits.png", 8, 12, '0');
    ASSERT_NE(digits, nullptr);
    digits->setString("16");
    EXPECT_EQ(digits->getContentSize(), Size(16, 12));
    ASSERT_EQ(digits->getGlyphs().size(), 2u);
    // The cell index is the character minus the first one, laid out in rows of five. '1' is index
    // 1, so column 1, row 0, at (8, 0). '6' is index 6, so column 1, row 1, at (8, 12).
    EXPECT_EQ(digits->getGlyphs()[0].source, Rect(8, 0, 8, 12));
    EXPECT_EQ(digits->getGlyphs()[1].source, Rect(8, 12, 8, 12));
    // Every character advances by the cell width, so the second digit starts at x = 8 and the two
    // together are 16 wide.
    EXPECT_EQ(digits->getGlyphs()[1].dest, Rect(8, 0, 8, 12));

    // With '4' as the first character it takes index 0, the top-left cell. Counted from '0' it
    // would be the fifth cell, at x = 32.
    Label* fours = Label::createWithCharMap("digits.png", 8, 12, '4');
    fours->setString("4");
    ASSERT_EQ(fours->getGlyphs().size(), 1u);
    EXPECT_EQ(fours->getGlyphs()[0].source, Rect(0, 0, 8, 12));
    EXPECT_EQ(Label::createWithCharMap("nothing.png", 8, 12, '0'), nullptr);
    // A cell without width cannot divide the image into columns, so no label is made.
    EXPECT_EQ(Label::createWithCharMap("digits.png", 0, 12, '0'), nullptr);
}

// Labels lay their text out when first asked: every way of asking sees the finished layout, and a label
// styled setter by setter ends as one made in one call.
TEST_F(LabelTest, LayoutIsTheSameWhicheverQuestionComesFirst) {
    // Makes a new label on each call, so no earlier question can have settled its layout.
    auto made = [] {
        return RefPtr<Label>(
            Label::createWithSystemFont("Seat 3 of 9", "arial", 18, Size(60, 0), TextHAlignment::CENTER));
    };
    RefPtr<Label> reference = made();
    const Size size = reference->getContentSize();
    ASSERT_GT(size.height, 0);
    // The text has to wrap, otherwise the box width would have no effect on the layouts compared
    // below.
    ASSERT_GT(reference->getStringNumLines(), 1);

    // The first text and the size 30 are passing values. Nothing asks for a layout until all
    // setters have run, and neither value may leave a trace in the result.
    RefPtr<Label> styled = Label::create();
    styled->setString("x");
    styled->setSystemFontSize(30);
    styled->setString("Seat 3 of 9");
    styled->setSystemFontSize(18);
    styled->setDimensions(60, 0);
    styled->setHorizontalAlignment(TextHAlignment::CENTER);
    EXPECT_EQ(styled->getContentSize(), size);
    // Equal counts are required before the loop, which uses one index for both lists.
    ASSERT_EQ(styled->getGlyphs().size(), reference->getGlyphs().size());
    for (size_t i = 0; i < styled->getGlyphs().size(); ++i)
        EXPECT_EQ(styled->getGlyphs()[i].pen, reference->getGlyphs()[i].pen) << i;

    // Each first question settles the layout on its own.
    using Ask = std::function<bool(Label*)>;
    // One entry for each way of asking, with a name for the failure message. The expected values
    // come from the reference label, which is already laid out; 11 is the length of "Seat 3 of 9".
    const std::vector<std::pair<const char*, Ask>> asks = {
        {"bounding box", [&](Label* l) { return l->getBoundingBox().size == size; }},
        {"anchor in points",
         [&](Label* l) { return l->getAnchorPointInPoints() == Vec2(size.width / 2, size.height / 2); }},
        {"lines", [&](Label* l) { return l->getStringNumLines() == reference->getStringNumLines(); }},
        {"length", [&](Label* l) { return l->getStringLength() == 11u; }},
        {"line height", [&](Label* l) { return l->getLineHeight() == reference->getLineHeight(); }},
        {"face",
         [&](Label* l) { return l->getFontFace() == reference->getFontFace() && l->getFontFace() >= 0; }},
        {"drawable", [&](Label* l) { return l->isDrawable(); }},
    };
    // The temporary RefPtr lives until the end of the whole expression, so the label stays alive
    // while its question runs.
    for (const auto& [what, ask] : asks)
        EXPECT_TRUE(ask(made().get())) << what;

    // An explicit size holds until the text or its style changes, as when the layout ran at each setter.
    styled->setString("Seat 4 of 9");
    // The text has just changed and its layout is still due. The size set here must win over that
    // pending layout instead of being overwritten when the size is next asked for.
    styled->setContentSize(Size(300, 40));
    EXPECT_EQ(styled->getContentSize(), Size(300, 40));
    styled->setString("Seat 3 of 9");
    EXPECT_EQ(styled->getContentSize(), size);

    // Setting the text it already has changes nothing, laid out yet or not.
    styled->setContentSize(Size(300, 40));
    // If equal text counted as a change, the layout would run again and put back the wrapped size
    // in place of 300 x 40.
    styled->setString("Seat 3 of 9");
    EXPECT_EQ(styled->getContentSize(), Size(300, 40));
}
