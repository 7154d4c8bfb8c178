// Scenes built in code for what layouts reach only in part: every display-object kind with the options
// that take other raster paths (turned, flipped, tinted, faded, stored-rotated frames, additive particles),
// clipping of every kind (stencil node with alpha threshold, inverted, widget scissor and stencil), opacity
// cascades, a letterboxed design resolution, and every transition at two moments.
#include <cmath>
#include <string>
#include <vector>

#include "RenderDiffSupport.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Director.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TransitionScene.h"
#include "engine/ui/Layout.h"

using namespace engine;

namespace {

// A 64 x 64 picture with every alpha from clear to opaque and colours changing across it.
Texture2D* ramp() {
    // The side of 64 keeps the colour steps below inside a byte: x and y end at 63, so the first
    // two channels end at 252 and the third falls from 255 to 129 without wrapping.
    const int n = 64;
    std::vector<uint8_t> px(size_t(n) * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Rows are packed without padding, four bytes a pixel, so pixel (x, y) starts at (y *
            // 64 + x) * 4.
            uint8_t* p = &px[(size_t(y) * n + x) * 4];
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 4);
            p[2] = uint8_t(255 - x * 2);
            // The sum of both distances from (32, 32) makes a diamond: opaque while d is below 20,
            // then fading. At d = 20 the formula still gives 255, at 30 it gives 127 and at 40 it
            // gives 0, so there is no jump at either end and the corners stay clear.
            int d = std::abs(x - 32) + std::abs(y - 32);
            p[3] = uint8_t(d < 20 ? 255 : d > 40 ? 0 : (40 - d) * 255 / 20);
        }
    return Texture2D::createWithPixels(std::move(px), n, n);
}

// The sprite comes back already attached, so a caller can chain an option onto the call; the
// position is in the parent's coordinates.
Sprite* addSprite(Node* parent, Texture2D* tex, float x, float y) {
    auto* s = Sprite::createWithTexture(tex);
    s->setPosition(x, y);
    parent->addChild(s);
    return s;
}

// Every display object on one screen.
Scene* objectsScene() {
    auto* scene = Scene::create();
    auto* bg = LayerGradient::create(Color4B(20, 40, 90, 255), Color4B(90, 20, 40, 255), Vec2(1, -1));
    bg->setCompressedInterpolation(true);
    scene->addChild(bg);
    Texture2D* tex = ramp();

    // The only plain sprite at a fractional position. With no turn, scale or tint, a change in its
    // pixels points at sub-pixel placement alone.
    addSprite(scene, tex, 60.5f, 700.25f);
    addSprite(scene, tex, 140, 700)->setRotation(30);
    // One axis stretched and one shrunk: 64 x 64 becomes 108.8 x 51.2, so neither side is a whole
    // number of pixels.
    addSprite(scene, tex, 230, 700)->setScale(1.7f, 0.8f);
    auto* flipped = addSprite(scene, tex, 320, 700);
    flipped->setFlippedX(true);
    flipped->setFlippedY(true);
    flipped->setRotation(-12);
    auto* tinted = addSprite(scene, tex, 400, 700);
    tinted->setColor(Color3B(255, 120, 40));
    tinted->setOpacity(150);
    // A frame stored turned in its sheet, trimmed with an offset.
    auto* rotFrame = SpriteFrame::createWithTexture(tex, Rect(8, 4, 40, 24), true, Vec2(2, -3), Size(50, 34));
    // Both sprites share this frame. The trimmed 40 x 24 picture leaves 10 spare units each way in
    // its 50 x 34 original, and the offset (2, -3) takes it off the middle, so a mistake in the
    // offset's sign or axis moves pixels.
    auto* rot = Sprite::createWithSpriteFrame(rotFrame);
    rot->setPosition(480, 700);
    scene->addChild(rot);
    auto* rot2 = Sprite::createWithSpriteFrame(rotFrame);
    rot2->setPosition(560, 700);
    rot2->setRotation(70);
    rot2->setFlippedX(true);
    scene->addChild(rot2);

    // Opacity and colour cascades through three levels.
    auto* parent = LayerColor::create(Color4B(200, 200, 60, 255), 180, 120);
    parent->setPosition(620, 600);
    // The sprites two levels down are faded by both factors: 150/255 times 200/255 is about 0.46.
    // The values are set here before any child is attached, so they have to reach nodes that join
    // later.
    parent->setOpacity(150);
    parent->setCascadeOpacityEnabled(true);
    parent->setColor(Color3B(255, 128, 255));
    parent->setCascadeColorEnabled(true);
    scene->addChild(parent);
    // A node with no picture of its own: it only passes opacity on. Cascading of colour is not
    // switched on here, unlike on the parent.
    auto* child = Node::create();
    child->setCascadeOpacityEnabled(true);
    child->setOpacity(200);
    parent->addChild(child);
    addSprite(child, tex, 60, 60);
    auto* grand = Sprite::createWithTexture(tex);
    grand->setPosition(130, 60);
    child->addChild(grand);

    // Stencil clipping: a sprite's opaque part with an alpha threshold, and an inverted draw-node stencil.
    auto* stencil = Sprite::createWithTexture(tex);
    stencil->setScale(2);
    auto* clip = ClippingNode::create(stencil);
    // The threshold falls between two steps of the ramp: alpha is 140 at d = 29 and 127 at d = 30,
    // against 127.5. The stencil is thus a hard-edged diamond, reaching about 58 units from its
    // centre at scale 2.
    clip->setAlphaThreshold(0.5f);
    clip->setPosition(100, 520);
    clip->addChild(LayerColor::create(Color4B(255, 255, 255, 255), 60, 60));
    scene->addChild(clip);
    auto* holeShape = DrawNode::create();
    holeShape->drawDot(Vec2(0, 0), 30, Color4F(1, 1, 1, 1));
    auto* inverted = ClippingNode::create(holeShape);
    inverted->setInverted(true);
    inverted->setPosition(250, 520);
    auto* filler = LayerColor::create(Color4B(0, 200, 100, 255), 100, 100);
    // Half the filler's size, which centres it on the dot at (0, 0). The hole of radius 30 then
    // keeps at least 20 units of filler on each side.
    filler->setPosition(-50, -50);
    inverted->addChild(filler);
    scene->addChild(inverted);

    // Widget clipping: scissor, and stencil on a turned panel (nested inside a clipping node).
    auto* scissor = ui::Layout::create();
    scissor->setContentSize(Size(80, 60));
    scissor->setPosition(Vec2(340, 480));
    scissor->setClippingEnabled(true);
    scissor->setClippingType(ui::Layout::ClippingType::SCISSOR);
    // Doubled to 128 x 128 the sprite is larger than the 80 x 60 panel, so part of it must be cut.
    addSprite(scissor, tex, 10, 10)->setScale(2);
    scene->addChild(scissor);
    auto* stencilPanel = ui::Layout::create();
    stencilPanel->setContentSize(Size(80, 60));
    stencilPanel->setPosition(Vec2(470, 480));
    stencilPanel->setRotation(20);
    // No clipping type is set, so the layout's default applies. A panel turned by 20 degrees is
    // not an axis-aligned rectangle, the only shape a scissor can cut.
    stencilPanel->setClippingEnabled(true);
    addSprite(stencilPanel, tex, 70, 50)->setScale(2);
    scene->addChild(stencilPanel);

    // Progress timers.
    auto* bar = ProgressTimer::create(Sprite::createWithTexture(tex));
    bar->setType(ProgressTimer::Type::BAR);
    // The midpoint on the left edge and a change rate along x only make the bar grow rightwards at
    // full height. 40 % of 64 is 25.6, so the cut falls inside a texel.
    bar->setMidpoint(Vec2(0, 0.5f));
    bar->setBarChangeRate(Vec2(1, 0));
    bar->setPercentage(40);
    bar->setPosition(620, 480);
    scene->addChild(bar);
    auto* radial = ProgressTimer::create(Sprite::createWithTexture(tex));
    radial->setType(ProgressTimer::Type::RADIAL);
    radial->setReverseDirection(true);
    // 63 % of a turn is 226.8 degrees, so the sector's edge lies on neither an axis nor a
    // diagonal.
    radial->setPercentage(63);
    radial->setPosition(700, 480);
    // The entries of kGlExceptions in RenderDiffSupport.h rest on this scale of 1.5. Another scale
    // or position moves the texel edges, so check those entries along with the reference hashes.
    radial->setScale(1.5f);
    scene->addChild(radial);

    // Nine-patch, stretched and turned.
    auto* s9 = Scale9Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(tex, Rect(0, 0, 64, 64)),
                                                   Rect(16, 16, 32, 32));
    // The corners keep their 16 units, so the 32 x 32 centre is stretched to 128 x 38: four times
    // in width, barely in height.
    s9->setContentSize(Size(160, 70));
    s9->setPosition(860, 480);
    s9->setRotation(8);
    scene->addChild(s9);

    // Draw node: every primitive, on a scaled node.
    auto* dn = DrawNode::create(3);
    dn->drawLine(Vec2(0, 0), Vec2(120, 40), Color4F(1, 0, 0, 1));
    // Alpha below 1 matters here and in the shapes below: a pixel blended twice where two
    // triangles meet would show, while at full alpha it would not.
    dn->drawRect(Vec2(10, 50), Vec2(110, 100), Color4F(0, 1, 0, 0.7f));
    dn->drawCircle(Vec2(180, 60), 40, 0.3f, 24, true, Color4F(0, 0.5f, 1, 1));
    dn->drawSegment(Vec2(240, 20), Vec2(330, 90), 8, Color4F(1, 1, 0, 0.6f));
    dn->drawDot(Vec2(370, 60), 18, Color4F(1, 0, 1, 0.8f));
    dn->drawPoint(Vec2(420, 60), 9, Color4F(1, 1, 1, 1));
    dn->setPosition(40, 300);
    dn->setScale(1.3f);
    scene->addChild(dn);

    // Text: system font, coloured and faded, and a wrapped block.
    auto* label = Label::createWithSystemFont("Hold'em 1234 ¥ 你好", "arial", 28);
    label->setTextColor(Color4B(255, 230, 120, 255));
    label->setPosition(800, 300);
    label->setRotation(-5);
    scene->addChild(label);
    auto* block = Label::createWithSystemFont("A longer line of text that wraps inside its box", "arial", 18,
                                              Size(200, 0), TextHAlignment::CENTER);
    block->setPosition(800, 230);
    block->setOpacity(180);
    scene->addChild(block);

    // Particles, additive and normal, stepped to a fixed state.
    auto* fire = ParticleSystemQuad::createWithPreset(ParticlePreset::FIRE);
    // The seed must be set before the first frame runs. Together with the fixed step of frames()
    // it gives the same particles in every run.
    fire->setRandomSeed(3);
    fire->setPosition(200, 120);
    scene->addChild(fire);
    auto* flower = ParticleSystemQuad::createWithPreset(ParticlePreset::FLOWER);
    flower->setRandomSeed(4);
    flower->setPosition(500, 120);
    scene->addChild(flower);
    return scene;
}

// A plain scene for the other side of a transition.
Scene* otherScene() {
    // Nothing in this scene is random or timed, so it adds no variation of its own to a
    // transition's frame.
    auto* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(240, 200, 40, 255)));
    auto* label = Label::createWithSystemFont("NEXT", "arial", 96);
    label->setTextColor(Color4B(30, 30, 30, 255));
    label->setPosition(512, 384);
    scene->addChild(label);
    auto* dn = DrawNode::create(4);
    for (int i = 0; i < 12; ++i)
        dn->drawLine(Vec2(0, float(i) * 64), Vec2(1024, float(i) * 64 + 40), Color4F(0.2f, 0.3f, 1, 1));
    scene->addChild(dn);
    return scene;
}

// The director is a singleton, so it is reset before and after each case; otherwise a scene or
// view of one case would reach the next.
class DisplayObjects : public ::testing::Test {
  protected:
    void SetUp() override {
        Director::getInstance()->reset();
        Director::getInstance()->setView(new View(Size(1024, 768)));
    }
    void TearDown() override { Director::getInstance()->reset(); }
    // Time advances by a constant 1/60 second and never by the clock, so a frame count names an
    // exact moment: 30 frames are half a second.
    static void frames(int n) {
        for (int i = 0; i < n; ++i)
            Director::getInstance()->mainLoop(1.0f / 60);
    }
    // The size comes from the current view, so a case that replaces the view needs no other
    // change. Without GL the skip inside checkScene returns from that function only, and a calling
    // loop goes on to its next picture.
    static void check(const std::string& name) {
        const Size frame = Director::getInstance()->getFrameSize();
        renderdiff::checkScene(name, int(frame.width), int(frame.height));
    }
};

TEST_F(DisplayObjects, EveryKindOnOneScreen) {
    Director::getInstance()->runWithScene(objectsScene());
    frames(30);
    check("objects");
}

TEST_F(DisplayObjects, BandCountDoesNotChangeAPixel) {
    // Clips, stencils and polygons crossing band edges, with bands of one row, odd sizes and one band.
    Director::getInstance()->runWithScene(objectsScene());
    // The same scene and frame count as in EveryKindOnOneScreen, because both compare with the
    // reference "objects"; change them together.
    frames(30);
    // No frame runs between these renders, so only the band count differs. On 768 rows, 768 bands
    // are one row each, and 7 does not divide the height evenly.
    for (int bands : {1, 2, 7, 64, 768}) {
        OffscreenTarget target;
        target.renderer().setBandCount(bands);
        target.render();
        SCOPED_TRACE(bands);
        renderdiff::checkFrame("objects", target.canvas());
    }
    // Staged as the transition case stages it.
    Director::getInstance()->reset();
    Director::getInstance()->setView(new View(Size(1024, 768)));
    Director::getInstance()->runWithScene(objectsScene());
    frames(2);
    auto* t = TransitionScene::create(TransitionType::TurnOffTiles, 1.0f, otherScene());
    Director::getInstance()->replaceScene(t);
    // The counts 2 and 16, the type and the duration must equal those in
    // EveryTransitionAtTwoMoments, whose reference is used here.
    frames(16);
    for (int bands : {1, 3, 768}) {
        OffscreenTarget target;
        target.renderer().setBandCount(bands);
        target.render();
        SCOPED_TRACE(bands);
        renderdiff::checkFrame("transition_TurnOffTiles_early", target.canvas());
    }
}

TEST_F(DisplayObjects, LetterboxedDesignResolution) {
    Director::getInstance()->setView(new View(Size(1334, 750)));
    // SHOW_ALL takes the smaller of 1334/1024 and 750/768, about 0.977, so the design area is 1000
    // x 750 with bars of 167 at each side. It is set before the scene is built, so nodes sized
    // from the window see the design size.
    Director::getInstance()->getView()->setDesignResolutionSize(1024, 768, ResolutionPolicy::SHOW_ALL);
    Director::getInstance()->runWithScene(objectsScene());
    frames(30);
    check("objects_letterbox");
}

TEST_F(DisplayObjects, EveryTransitionAtTwoMoments) {
    for (int type = 0; type < kTransitionTypeCount; ++type) {
        // Each type starts from a fresh director and scene, so its frames do not depend on the
        // types before it. A type added to the enumeration needs two new references.
        Director::getInstance()->reset();
        Director::getInstance()->setView(new View(Size(1024, 768)));
        Director::getInstance()->runWithScene(objectsScene());
        frames(2);
        auto* t = TransitionScene::create(TransitionType(type), 1.0f, otherScene());
        Director::getInstance()->replaceScene(t);
        const std::string name = std::string("transition_") + TransitionScene::typeName(TransitionType(type));
        // 16 frames are about 0.27 of the one-second transition, and the 27 below bring it to
        // about 0.72. The assertions make sure that it is under way at the first picture and
        // unfinished at the second.
        frames(16);
        ASSERT_GT(t->getProgress(), 0.1f) << name;
        check(name + "_early");
        frames(27);
        ASSERT_LT(t->getProgress(), 1.0f) << name;
        check(name + "_late");
    }
}

}  // namespace
