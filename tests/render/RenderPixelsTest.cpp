// Offscreen frames checked pixel by pixel: colours, visibility, opacity, transforms, clipping, text,
// nine-patches, progress timers, the design-resolution mapping and the transitions.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Director.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TransitionScene.h"
#include "engine/ui/Layout.h"

using namespace engine;

namespace {

const Color4B kRed(255, 0, 0, 255), kBlue(0, 0, 255, 255), kGreen(0, 255, 0, 255), kWhite(255, 255, 255, 255);

// A texture of four coloured quadrants: top-left red, top-right green, bottom-left blue, bottom-right white.
Texture2D* quadrants(int n) {
    // Four bytes a pixel, rows from the top down, so y < n / 2 is the upper half of the picture
    // although y points up in the scene. An even n makes the quadrants equal.
    std::vector<uint8_t> px(size_t(n) * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            Color4B c = y < n / 2 ? (x < n / 2 ? kRed : kGreen) : (x < n / 2 ? kBlue : kWhite);
            uint8_t* p = &px[(size_t(y) * n + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return Texture2D::createWithPixels(std::move(px), n, n);
}

// Gives each test an empty running scene in a 200 x 200 view, where one design point is one pixel.
// Tests add nodes to the scene and read the colours back through shot, or through at when they
// need several pixels of one frame.
class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Director::getInstance()->reset();
        Director::getInstance()->setView(new View(Size(200, 200)));
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->mainLoop(1.0f / 60);
    }
    void TearDown() override { Director::getInstance()->reset(); }

    // Pixel at a design point (y up); the canvas is the frame, one pixel per point here.
    Color4B at(OffscreenTarget& t, float x, float y) {
        // The renderer's own mapping turns y over, so design height 110 is read near pixel row 90.
        // Going through it keeps the tests right when frame and design sizes differ.
        Vec2 p = t.renderer().designToPixels().apply(Vec2(x, y));
        return t.canvas().pixel(int(p.x), int(p.y));
    }
    // Each call draws the current tree into a target of its own and runs no frame, so a changed
    // node shows at once and nothing stays from an earlier shot.
    Color4B shot(float x, float y) {
        OffscreenTarget t;
        t.render();
        return at(t, x, y);
    }

    Scene* scene = nullptr;
};

TEST_F(RenderTest, ColourLayerFillsItsRectAndHiddenNodesLeaveTheBackground) {
    // A layer's position is its lower left corner, so this one covers 50 to 150 both ways.
    auto* red = LayerColor::create(kRed, 100, 100);
    red->setPosition(50, 50);
    scene->addChild(red);
    EXPECT_EQ(shot(100, 100), kRed);
    EXPECT_EQ(shot(20, 20), Color4B(0, 0, 0, 255));  // outside: the clear colour
    red->setVisible(false);
    EXPECT_EQ(shot(100, 100), Color4B(0, 0, 0, 255));
}

TEST_F(RenderTest, ZOrderAndOpacityCascade) {
    auto* parent = Node::create();
    scene->addChild(parent);
    auto* top = LayerColor::create(kRed, 200, 200);
    auto* below = LayerColor::create(kBlue, 200, 200);
    // The upper layer is added first: drawing in the order of adding would leave blue on top, so
    // only the z order can make the point red.
    parent->addChild(top, 1);
    parent->addChild(below, -1);
    EXPECT_EQ(shot(100, 100), kRed);
    // The parent draws nothing itself, so its opacity shows only by cascading. Each child is
    // blended at half strength by itself: blue leaves 128, red then covers half of that, and 64 of
    // blue remains.
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    Color4B c = shot(100, 100);
    // Half red over half blue over black.
    EXPECT_NEAR(c.r, 128, 3);
    EXPECT_NEAR(c.b, 64, 3);
}

TEST_F(RenderTest, SpriteOrientationFlipsRotationAndRotatedFrames) {
    // The reference is held because the pixels are read again further down to build the turned
    // texture.
    RefPtr<Texture2D> tex(quadrants(40));
    auto* s = Sprite::createWithTexture(tex.get());
    s->setPosition(100, 100);
    scene->addChild(s);
    EXPECT_EQ(shot(90, 110), kRed);  // top-left of the image is top-left on screen (y up)
    EXPECT_EQ(shot(110, 90), kWhite);
    s->setFlippedX(true);
    EXPECT_EQ(shot(90, 110), kGreen);
    s->setFlippedX(false);
    s->setRotation(90);  // clockwise: the top-left quadrant goes to the top right
    EXPECT_EQ(shot(110, 110), kRed);
    s->setRotation(0);
    // At twice its size the sprite covers 60 to 140, so the next point lies outside its old 80 to
    // 120 and is red only if the scale took effect.
    s->setScale(2);
    EXPECT_EQ(shot(65, 135), kRed);

    // A frame stored turned clockwise in its texture shows upright: build the stored block by turning the
    // quadrant image, so the upright top-left (red) sits at the stored top-right.
    std::vector<uint8_t> stored(40 * 40 * 4);
    const auto& src = tex->getPixels();
    // The pixel at column x and row y moves to column 39 - y and row x: the top left one, (0, 0),
    // lands at column 39 of row 0, which is the top right.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            for (int k = 0; k < 4; ++k)
                stored[(size_t(x) * 40 + (39 - y)) * 4 + k] = src[(size_t(y) * 40 + x) * 4 + k];
    RefPtr<Texture2D> turned(Texture2D::createWithPixels(std::move(stored), 40, 40));
    // The true says that the block is stored turned, so the sprite has to turn it back when
    // drawing.
    auto* frame =
        SpriteFrame::createWithTexture(turned.get(), Rect(0, 0, 40, 40), true, Vec2(), Size(40, 40));
    auto* r = Sprite::createWithSpriteFrame(frame);
    r->setPosition(100, 100);
    // Hidden, so that the first sprite at the same place cannot supply the colours expected from
    // the second.
    s->setVisible(false);
    scene->addChild(r);
    EXPECT_EQ(shot(90, 110), kRed);
    EXPECT_EQ(shot(110, 110), kGreen);
    EXPECT_EQ(shot(90, 90), kBlue);
}

TEST_F(RenderTest, ClippedChildIsCutAtTheClipEdge) {
    auto* stencil = LayerColor::create(kWhite, 100, 100);
    stencil->setPosition(50, 50);
    auto* clip = ClippingNode::create(stencil);
    clip->addChild(LayerColor::create(kRed, 200, 200));
    scene->addChild(clip);
    // The points lie two on either side of the left edge at 50 and of the upper edge at 150. The
    // red layer reaches past both, so only the stencil can make the cut.
    EXPECT_EQ(shot(52, 100), kRed);
    EXPECT_EQ(shot(48, 100), Color4B(0, 0, 0, 255));
    EXPECT_EQ(shot(100, 148), kRed);
    EXPECT_EQ(shot(100, 152), Color4B(0, 0, 0, 255));
    // Inverted, the stencil's area is cut out and the child shows around it.
    clip->setInverted(true);
    EXPECT_EQ(shot(100, 100), Color4B(0, 0, 0, 255));
    EXPECT_EQ(shot(20, 20), kRed);
}

TEST_F(RenderTest, NestedClipsIntersectAndLayoutsClipByScissorOrStencil) {
    auto* outerStencil = LayerColor::create(kWhite, 100, 200);  // x 0..100
    auto* outer = ClippingNode::create(outerStencil);
    auto* innerStencil = LayerColor::create(kWhite, 200, 100);  // y 0..100
    auto* inner = ClippingNode::create(innerStencil);
    inner->addChild(LayerColor::create(kRed, 200, 200));
    outer->addChild(inner);
    scene->addChild(outer);
    // Only the square from 0 to 100 both ways lies in both stencils. Each dark point below lies in
    // just one of them, (150, 50) in the inner and (50, 150) in the outer, so ignoring either clip
    // would show red.
    EXPECT_EQ(shot(50, 50), kRed);
    EXPECT_EQ(shot(150, 50), Color4B(0, 0, 0, 255));
    EXPECT_EQ(shot(50, 150), Color4B(0, 0, 0, 255));
    outer->removeFromParent();

    // The two ways of clipping must give the same picture. The panel covers 70 to 130 and its
    // child reaches far beyond, so blue at 135 would mean no clip was applied.
    for (auto type : {ui::Layout::ClippingType::SCISSOR, ui::Layout::ClippingType::STENCIL}) {
        auto* panel = ui::Layout::create();
        panel->setContentSize(Size(60, 60));
        panel->setPosition(Vec2(70, 70));
        panel->setClippingEnabled(true);
        panel->setClippingType(type);
        panel->addChild(LayerColor::create(kBlue, 200, 200));
        scene->addChild(panel);
        EXPECT_EQ(shot(100, 100), kBlue);
        EXPECT_EQ(shot(135, 100), Color4B(0, 0, 0, 255));
        panel->removeFromParent();
    }
}

TEST_F(RenderTest, ChineseLabelPutsInkInsideItsBox) {
    auto* label = Label::createWithSystemFont("你好世界", "Arial", 32);
    label->setPosition(100, 100);
    scene->addChild(label);
    OffscreenTarget t;
    t.render();
    // The label hangs directly in the untransformed scene, so its box is already in the scene's
    // coordinates.
    Rect box = label->getBoundingBox();
    ASSERT_GT(box.size.width, 60);
    int inside = 0, outside = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            Color4B c = t.canvas().pixel(x, y);
            // Faint pixels at the edges of the strokes do not count as ink.
            bool ink = c.r > 60;
            // Takes the pixel's centre and turns the row over into a height, as the box is
            // measured upwards; the test against it allows one point for smoothing.
            Vec2 d(x + 0.5f, 200 - (y + 0.5f));
            bool in = d.x >= box.getMinX() - 1 && d.x <= box.getMaxX() + 1 && d.y >= box.getMinY() - 1 &&
                      d.y <= box.getMaxY() + 1;
            if (ink) (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 200);  // four ideographs leave a lot of ink
    EXPECT_EQ(outside, 0);
}

TEST_F(RenderTest, NinePatchKeepsCornersAndStretchesTheCentre) {
    // 30 x 30: a red 10-pixel border round a blue centre.
    std::vector<uint8_t> px(30 * 30 * 4);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            bool border = x < 10 || x >= 20 || y < 10 || y >= 20;
            uint8_t* p = &px[(size_t(y) * 30 + x) * 4];
            p[0] = border ? 255 : 0, p[1] = 0, p[2] = border ? 0 : 255, p[3] = 255;
        }
    RefPtr<Texture2D> tex(Texture2D::createWithPixels(std::move(px), 30, 30));
    auto* s9 =
        Scale9Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(tex.get(), Rect(0, 0, 30, 30)));
    // At four times the size, centred on 100, the patch covers 40 to 160. Plain scaling would make
    // the border 40 wide and leave x = 55 red, so blue there proves the corners kept their size.
    s9->setPreferredSize(Size(120, 120));
    s9->setPosition(100, 100);
    scene->addChild(s9);
    EXPECT_EQ(shot(45, 100), kRed);    // left border: 10 wide from x = 40
    EXPECT_EQ(shot(55, 100), kBlue);   // already the centre
    EXPECT_EQ(shot(145, 100), kBlue);  // the centre stretched to 100 points
    EXPECT_EQ(shot(155, 100), kRed);   // right border: x 150..160
    EXPECT_EQ(shot(100, 145), kBlue);
    EXPECT_EQ(shot(100, 155), kRed);
}

TEST_F(RenderTest, ProgressTimersShowTheirPart) {
    // The sprite covers 50 to 150, so each point checked lies in the middle of a quadrant.
    RefPtr<Texture2D> tex(quadrants(100));
    auto* pt = ProgressTimer::create(Sprite::createWithTexture(tex.get()));
    pt->setPosition(100, 100);
    pt->setType(ProgressTimer::Type::RADIAL);
    pt->setPercentage(25);  // clockwise from 12 o'clock: the top-right quarter
    scene->addChild(pt);
    EXPECT_EQ(shot(125, 125), kGreen);
    EXPECT_EQ(shot(75, 125), Color4B(0, 0, 0, 255));
    EXPECT_EQ(shot(125, 75), Color4B(0, 0, 0, 255));
    pt->setType(ProgressTimer::Type::BAR);
    // The midpoint's x of 0 makes the bar grow from the left edge, and the change rate (1, 0) lets
    // only its width follow the percentage: at 50 it ends at x = 100 in full height.
    pt->setMidpoint(Vec2(0, 0.5f));
    pt->setBarChangeRate(Vec2(1, 0));
    pt->setPercentage(50);  // the left half
    EXPECT_EQ(shot(75, 125), kRed);
    EXPECT_EQ(shot(125, 125), Color4B(0, 0, 0, 255));
}

TEST_F(RenderTest, DesignResolutionMapsOntoTheFrame) {
    // The smaller of 400 / 200 and 200 / 200 sets the scale, so the design keeps scale 1 and sits
    // in the middle, at x 100 to 300, with a bar of 100 pixels on either side.
    Director::getInstance()->getView()->setFrameSize(Size(400, 200));
    Director::getInstance()->getView()->setDesignResolutionSize(200, 200, ResolutionPolicy::SHOW_ALL);
    scene->addChild(LayerColor::create(kRed, 200, 200));
    // Made after the frame size changed, so that the target takes the new width.
    OffscreenTarget t;
    t.render();
    EXPECT_EQ(t.canvas().width(), 400);
    EXPECT_EQ(t.canvas().pixel(50, 100), Color4B(0, 0, 0, 255));  // letterbox
    EXPECT_EQ(t.canvas().pixel(150, 100), kRed);
    EXPECT_EQ(t.canvas().pixel(350, 100), Color4B(0, 0, 0, 255));
}

// Every transition draws; near its end the incoming scene is what shows.
TEST_F(RenderTest, TransitionsDrawBothScenes) {
    for (int type = 0; type < kTransitionTypeCount; ++type) {
        SCOPED_TRACE(TransitionScene::typeName(TransitionType(type)));
        // Each pass starts from a fresh director and view, so no transition of the pass before is
        // still running.
        Director::getInstance()->reset();
        Director::getInstance()->setView(new View(Size(200, 200)));
        auto* out = Scene::create();
        out->addChild(LayerColor::create(kBlue, 200, 200));
        Director::getInstance()->runWithScene(out);
        Director::getInstance()->mainLoop(1.0f / 60);
        auto* in = Scene::create();
        in->addChild(LayerColor::create(kRed, 200, 200));
        Director::getInstance()->replaceScene(TransitionScene::create(TransitionType(type), 1.0f, in));
        // Thirty frames are half of the one second that the transition takes, the point where both
        // scenes have a share.
        for (int i = 0; i < 30; ++i)
            Director::getInstance()->mainLoop(1.0f / 60);
        OffscreenTarget t;
        t.render();
        // The incoming red scene comes from the left and is half way in, so the frame is split at
        // x = 100.
        if (TransitionType(type) == TransitionType::MoveInL) {
            EXPECT_EQ(at(t, 50, 100), kRed);
            EXPECT_EQ(at(t, 150, 100), kBlue);
        }
        if (TransitionType(type) == TransitionType::CrossFade) {
            EXPECT_NEAR(at(t, 100, 100).r, 128, 10);
        }
        // After 59 frames, 0.98 s, the transition has not quite ended, so this picture is still
        // the transition's own and not that of the incoming scene running alone.
        for (int i = 0; i < 29; ++i)
            Director::getInstance()->mainLoop(1.0f / 60);
        t.render();
        Color4B c = at(t, 50, 50);
        // The bounds leave room for the last trace of the outgoing blue.
        EXPECT_GT(c.r, 200);
        EXPECT_LT(c.b, 60);
    }
}

}  // namespace
