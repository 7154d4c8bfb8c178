/*
 * Drives menus, particle systems and other display nodes on a running stage and checks the state
 * they report. The shared fixture puts an empty scene on the Director; tests add nodes to it,
 * advance time with frame() and send input through the event dispatcher with touch(). The three
 * suite names are aliases of that one fixture, so they differ in grouping and not in setup. Time
 * moves only when a test runs a frame, which makes particle counts predictable.
 */
#include <gtest/gtest.h>

#include "DisplayTestEnv.h"
#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParallaxNode.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"

using namespace engine;
using display_test::DisplayTest;

namespace {

class StageTest : public DisplayTest {
  protected:
    void SetUp() override {
        // The base setup goes first: it prepares the search paths and caches that the images named
        // in the tests depend on.
        DisplayTest::SetUp();
        m_scene = Scene::create();
        Director::getInstance()->runWithScene(m_scene);
        frame();
    }
    // The particle tests pass 0.1 instead of the default step, so that a rate of 10 per second
    // means one birth a frame.
    void frame(float dt = 1.0f / 60) { Director::getInstance()->mainLoop(dt); }
    void touch(EventTouch::EventCode code, float x, float y) {
        // The touch id is fixed at 1, so successive calls are phases of the same touch and reach
        // whoever claimed it at BEGAN.
        Director::getInstance()->getEventDispatcher()->dispatchTouch(code, 1, Vec2(x, y));
    }
    Scene* m_scene = nullptr;
};

}  // namespace

using MenuTest = StageTest;

TEST_F(MenuTest, PressShowsSelectedAndReleaseInsideActivates) {
    std::vector<std::string> events;
    MenuItemImage* item =
        MenuItemImage::create("big.png", "dot.png", "", [&](Ref*) { events.push_back("activate"); });
    item->setSelectedCallback([&](Ref*) { events.push_back("selected"); });
    item->setUnselectedCallback([&](Ref*) { events.push_back("unselected"); });
    item->setPosition(100, 100);  // 30 x 40 around (100, 100)
    Menu* menu = Menu::createWithArray({item});
    m_scene->addChild(menu);

    // A listener behind the menu sees only the touches the menu does not claim.
    int behind = 0;
    auto* back = EventListenerTouchOneByOne::create();
    back->onTouchBegan = [&](Touch*, Event*) {
        ++behind;
        return false;
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(back, 1);

    // The item spans x 85 to 115 and y 80 to 120, so this off-centre point is still inside.
    touch(EventTouch::EventCode::BEGAN, 105, 110);
    EXPECT_TRUE(item->isSelected());
    EXPECT_EQ(item->getShownImage(), item->getSelectedImage());
    touch(EventTouch::EventCode::MOVED, 400, 400);  // leaves: shown released
    EXPECT_FALSE(item->isSelected());
    touch(EventTouch::EventCode::MOVED, 100, 100);
    touch(EventTouch::EventCode::ENDED, 100, 100);
    // Press, leave, return and release give four look changes. On release "unselected" comes
    // before "activate", so the action runs with the item already back in its normal look.
    EXPECT_EQ(events,
              (std::vector<std::string>{"selected", "unselected", "selected", "unselected", "activate"}));
    // The touch is claimed once, at BEGAN, and stays with the menu even while the finger is at
    // (400, 400).
    EXPECT_EQ(behind, 0);

    events.clear();
    touch(EventTouch::EventCode::BEGAN, 100, 100);
    touch(EventTouch::EventCode::ENDED, 300, 300);  // released outside
    // Leaving and releasing in one step still restores the normal look, but does not activate the
    // item.
    EXPECT_EQ(events, (std::vector<std::string>{"selected", "unselected"}));

    events.clear();
    touch(EventTouch::EventCode::BEGAN, 500, 500);  // misses every item
    touch(EventTouch::EventCode::ENDED, 500, 500);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(behind, 1);

    item->setEnabled(false);  // no disabled image: shows the normal one, takes no touch
    EXPECT_EQ(item->getShownImage(), item->getNormalImage());
    touch(EventTouch::EventCode::BEGAN, 100, 100);
    touch(EventTouch::EventCode::ENDED, 100, 100);
    EXPECT_TRUE(events.empty());

    // The item is enabled again first, so the silence that follows can come only from the hidden
    // menu.
    item->setEnabled(true);
    menu->setVisible(false);
    touch(EventTouch::EventCode::BEGAN, 100, 100);
    touch(EventTouch::EventCode::ENDED, 100, 100);
    EXPECT_TRUE(events.empty());
}

TEST_F(MenuTest, ToggleCyclesAndFontDefaultsApplyToLaterItems) {
    // The font defaults are static and outlive this test, so they are saved here and put back
    // below. The checks in between are EXPECTs, which do not return early, so the restoring lines
    // are reached even when one fails.
    const std::string oldName = MenuItemFont::getFontName();
    const int oldSize = MenuItemFont::getFontSize();
    MenuItemFont* before = MenuItemFont::create("On");
    MenuItemFont::setFontSize(40);
    MenuItemFont::setFontName("Courier");
    MenuItemFont* after = MenuItemFont::create("Off");
    // An item takes the defaults at the moment it is created: this one keeps the old size although
    // the default is now 40.
    EXPECT_EQ(static_cast<Label*>(before->getLabel())->getSystemFontSize(), float(oldSize));
    EXPECT_EQ(static_cast<Label*>(after->getLabel())->getSystemFontSize(), 40.f);
    EXPECT_EQ(static_cast<Label*>(after->getLabel())->getSystemFontName(), "Courier");
    MenuItemFont::setFontSize(oldSize);
    MenuItemFont::setFontName(oldName);

    std::vector<unsigned> seen;
    MenuItemToggle* toggle = MenuItemToggle::create();
    toggle->addSubItem(before);
    toggle->addSubItem(after);
    toggle->setCallback(
        [&](Ref* sender) { seen.push_back(static_cast<MenuItemToggle*>(sender)->getSelectedIndex()); });
    toggle->setPosition(200, 200);
    Menu* menu = Menu::create();
    menu->addChild(toggle);
    m_scene->addChild(menu);
    EXPECT_EQ(toggle->getSelectedItem(), before);
    for (int i = 0; i < 3; ++i) {
        touch(EventTouch::EventCode::BEGAN, 200, 200);
        touch(EventTouch::EventCode::ENDED, 200, 200);
    }
    // The toggle starts at index 0 and steps before it calls back, so three taps report 1, then 0
    // by wrapping past the last of two items, then 1.
    EXPECT_EQ(seen, (std::vector<unsigned>{1, 0, 1}));
    EXPECT_EQ(toggle->getSelectedItem(), after);

    MenuItemAtlasFont* atlas = MenuItemAtlasFont::create("12", "digits.png", 8, 12, '0');
    ASSERT_NE(atlas, nullptr);
    // Two characters in cells of 8 x 12 give 16 x 12.
    EXPECT_EQ(atlas->getContentSize(), Size(16, 12));
    MenuItemLabel* label = MenuItemLabel::create(Label::createWithSystemFont("x", "arial", 20));
    label->selected();
    // A pressed label item shows its state by growing to 1.2 times its scale, and must return to
    // exactly its old scale on release.
    EXPECT_FLOAT_EQ(label->getScale(), 1.2f);
    label->unselected();
    EXPECT_FLOAT_EQ(label->getScale(), 1.f);
}

using ParticleTest = StageTest;

TEST_F(ParticleTest, EmissionFollowsRateDurationAndCapacity) {
    ParticleSystemQuad* empty = ParticleSystemQuad::create();
    m_scene->addChild(empty);
    // A whole second passes, so a default rate above one per second would show up in the count.
    for (int i = 0; i < 10; ++i)
        frame(0.1f);
    EXPECT_EQ(empty->getParticleCount(), 0u);  // no emission rate yet

    ParticleSystemQuad* p = ParticleSystemQuad::create();
    p->setEmissionRate(10);
    // A life far longer than the test means no particle dies, so the count equals the number of
    // births.
    p->setLife(10);
    // The end falls inside the fifth 0.1 s frame and not on a frame boundary, where float rounding
    // could decide the result. That fifth frame still gives birth: 3 particles after three frames,
    // 5 in all.
    p->setDuration(0.45f);
    m_scene->addChild(p);
    for (int i = 0; i < 3; ++i)
        frame(0.1f);
    EXPECT_EQ(p->getParticleCount(), 3u);
    for (int i = 0; i < 5; ++i)
        frame(0.1f);
    EXPECT_EQ(p->getParticleCount(), 5u);  // stopped after 0.45 s
    EXPECT_FALSE(p->isActive());

    ParticleSystemQuad* shortLived = ParticleSystemQuad::create();
    shortLived->setEmissionRate(10);
    // At 0.1 s a frame, 0.15 s of life is left after the birth frame, 0.05 s after the next, and
    // none in the third. With one birth a frame, two are alive at the end of a frame.
    shortLived->setLife(0.25f);
    shortLived->setStartSize(10);
    shortLived->setEndSize(0);
    shortLived->setStartColor(Color4F(1, 0, 0, 1));
    shortLived->setEndColor(Color4F(0, 0, 1, 0));
    m_scene->addChild(shortLived);
    for (int i = 0; i < 20; ++i)
        frame(0.1f);
    EXPECT_EQ(shortLived->getParticleCount(), 2u);  // each lives through its birth frame and one more
    // Particle 0 has aged, so its values must lie strictly between start and end: size below 10,
    // red falling from 1, blue rising from 0.
    const Particle& oldest = shortLived->getParticles()[0];
    EXPECT_LT(oldest.size, 10);
    EXPECT_LT(oldest.color.r, 1);
    EXPECT_GT(oldest.color.b, 0);

    // At 100 per second the first 0.1 s frame is due about 10 births, but there is room for 3.
    // With a life of 100 s no place is freed, so the system stays full.
    ParticleSystemQuad* full = ParticleSystemQuad::createWithTotalParticles(3);
    full->setEmissionRate(100);
    full->setLife(100);
    m_scene->addChild(full);
    for (int i = 0; i < 5; ++i)
        frame(0.1f);
    EXPECT_EQ(full->getParticleCount(), 3u);
    EXPECT_TRUE(full->isFull());
}

TEST_F(ParticleTest, PresetsFileAndOtherModeSetters) {
    const char* names[] = {"Flower", "Sun",       "Fire",  "Fireworks", "Galaxy", "Meteor",
                           "Spiral", "Explosion", "Smoke", "Snow",      "Rain"};
    for (const char* name : names) {
        ParticlePreset preset;
        // The name goes to a preset and back, so the two lookups must agree for each entry.
        ASSERT_TRUE(particlePresetFromName(name, preset)) << name;
        EXPECT_STREQ(particlePresetName(preset), name);
        ParticleSystemQuad* p = ParticleSystemQuad::createWithPreset(preset);
        EXPECT_GT(p->getTotalParticles(), 0) << name;
        EXPECT_GT(p->getEmissionRate(), 0) << name;
        EXPECT_GT(p->getLife(), 0) << name;
        EXPECT_EQ(p->getEmitterMode(), ParticleEmitterMode::GRAVITY) << name;
    }
    ParticlePreset unused;
    // "Rainbow" begins with the valid name "Rain", so a match on the beginning alone would be
    // caught here.
    EXPECT_FALSE(particlePresetFromName("Rainbow", unused));
    ParticleSystemQuad* snow = ParticleSystemQuad::createWithPreset(ParticlePreset::SNOW);
    EXPECT_EQ(snow->getGravity(), Vec2(0, -1));
    EXPECT_FLOAT_EQ(snow->getAngle(), -90);
    ParticleSystemQuad* explosion = ParticleSystemQuad::createWithPreset(ParticlePreset::EXPLOSION);
    EXPECT_FLOAT_EQ(explosion->getDuration(), 0.1f);

    ParticleSystemQuad* ring = ParticleSystemQuad::create("ring.plist");
    EXPECT_EQ(ring->getEmitterMode(), ParticleEmitterMode::RADIUS);
    EXPECT_EQ(ring->getTotalParticles(), 50);
    EXPECT_FLOAT_EQ(ring->getDuration(), 2);
    // With 50 particles, a rate of 50 per second corresponds to a lifespan of one second.
    EXPECT_FLOAT_EQ(ring->getEmissionRate(), 50);  // maxParticles / particleLifespan
    EXPECT_FLOAT_EQ(ring->getStartRadius(), 100);
    EXPECT_FLOAT_EQ(ring->getEndRadius(), 10);
    EXPECT_FLOAT_EQ(ring->getRotatePerSecond(), 90);
    EXPECT_FLOAT_EQ(ring->getEndSize(), 8);
    EXPECT_EQ(ring->getStartColor(), Color4F(1, 0.5f, 0, 1));
    EXPECT_NE(ring->getTexture(), nullptr);
    EXPECT_TRUE(ring->getConfig().additive);

    // Setters of the other mode are ignored.
    ring->setGravity(Vec2(0, -100));
    ring->setSpeed(99);
    // The getters show the stored values: a setter that does not fit the emitter mode leaves them
    // at zero instead of keeping them for later.
    EXPECT_EQ(ring->getGravity(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(ring->getSpeed(), 0);
    ring->setEndRadius(20);
    EXPECT_FLOAT_EQ(ring->getEndRadius(), 20);
    snow->setStartRadius(50);
    EXPECT_FLOAT_EQ(snow->getStartRadius(), 0);
    snow->setGravity(Vec2(0, -100));
    EXPECT_EQ(snow->getGravity(), Vec2(0, -100));

    // Radius mode: particles start on the start radius and move inwards.
    m_scene->addChild(ring);
    frame(0.1f);
    ASSERT_GT(ring->getParticleCount(), 0u);
    // The end radius was set to 20 above, so over a one-second life the radius shrinks from 100 by
    // 8 in a 0.1 s frame, to about 92 when there is no variance. The upper bound proves that a
    // particle already moves in its birth frame, the lower one that it does not jump to the end.
    EXPECT_LT(ring->getParticles()[0].pos.length(), 100.f);
    EXPECT_GT(ring->getParticles()[0].pos.length(), 80.f);

    ParticleSystemQuad* missing = ParticleSystemQuad::create("nothing.plist");
    // An unreadable file still yields a system, one that emits nothing, so callers get a usable
    // node and a log message instead of null.
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(logged("nothing.plist"));
    EXPECT_FLOAT_EQ(missing->getEmissionRate(), 0);
}

TEST_F(ParticleTest, SeededRunsRepeat) {
    auto run = [&](uint32_t seed) {
        ParticleSystemQuad* p = ParticleSystemQuad::createWithPreset(ParticlePreset::FIRE);
        // The seed is set before the system joins the scene, so no particle is born from another
        // random sequence.
        p->setRandomSeed(seed);
        m_scene->addChild(p);
        for (int i = 0; i < 30; ++i)
            frame(1.0f / 60);
        std::vector<float> xs;
        // The positions are copied out before the system is removed, since its particles belong to
        // it.
        for (auto& q : p->getParticles())
            xs.push_back(q.pos.x);
        p->removeFromParent();
        return xs;
    };
    auto a = run(7), b = run(7), c = run(8);
    // Two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(a.empty());
    // Exact float comparison is intended: the same seed, step and number of frames must repeat the
    // same arithmetic.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

using DisplayNodesTest = StageTest;

TEST_F(DisplayNodesTest, ProgressTimerPercentageAndBar) {
    ProgressTimer* t = ProgressTimer::create();
    EXPECT_EQ(t->getSprite(), nullptr);
    ProgressTarget* target = t;
    // The value goes in through the ProgressTarget interface and is read from the timer. It is
    // held to 0..100, and this works before a sprite is set.
    target->setPercentage(150);
    EXPECT_FLOAT_EQ(t->getPercentage(), 100);
    target->setPercentage(-3);
    EXPECT_FLOAT_EQ(target->getPercentage(), 0);
    t->setSprite(Sprite::create("big.png"));
    EXPECT_EQ(t->getContentSize(), Size(30, 40));
    t->setType(ProgressTimer::Type::BAR);
    t->setMidpoint(Vec2(0, 0));
    // A change rate of (1, 0) lets the width follow the percentage while the height stays full:
    // half of 30 is 15.
    t->setBarChangeRate(Vec2(1, 0));
    t->setPercentage(50);
    EXPECT_EQ(t->getBarRect(), Rect(0, 0, 15, 40));
    // The midpoint is the side the bar grows from. At x 1 the right edge stays fixed, so the
    // visible part starts at 30 - 15 = 15.
    t->setMidpoint(Vec2(1, 0));
    EXPECT_EQ(t->getBarRect(), Rect(15, 0, 15, 40));
    t->setReverseDirection(true);
    EXPECT_TRUE(t->isReverseDirection());
    m_scene->addChild(t);
    // The sprite was set before the timer joined the scene, so it has to be started along with the
    // timer.
    EXPECT_TRUE(t->getSprite()->isRunning());
}

TEST_F(DisplayNodesTest, ParallaxChildrenFollowByTheirRatio) {
    ParallaxNode* px = ParallaxNode::create();
    Node* far = Node::create();
    Node* near = Node::create();
    px->addChild(far, 0, Vec2(0.5f, 0), Vec2(10, 20));
    px->addChild(near, 1, Vec2(1, 1), Vec2(0, 0));
    m_scene->addChild(px);
    px->setPosition(100, 50);
    // For x this is 10 + 100 x 0.5 = 60, and for y 20 + 50 x 0 = 20. No frame runs between the
    // move and this read, so the new place must show at once.
    EXPECT_EQ(far->convertToWorldSpace(Vec2()), Vec2(60, 20));  // offset + position x ratio
    EXPECT_EQ(near->convertToWorldSpace(Vec2()), Vec2(100, 50));
    px->removeChild(far);
    px->setPosition(0, 0);  // a removed child is no longer moved
    EXPECT_EQ(near->getPosition(), Vec2(0, 0));
}

TEST_F(DisplayNodesTest, DrawNodeKeepsPrimitives) {
    DrawNode* d = DrawNode::create();
    EXPECT_FLOAT_EQ(d->getLineWidth(), 2);
    Color4F red(1, 0, 0, 1);
    d->drawLine(Vec2(0, 0), Vec2(10, 0), red);
    d->drawRect(Vec2(0, 0), Vec2(10, 20), red);
    d->drawCircle(Vec2(50, 50), 10, 0, 10, true, 2, 1, red);
    d->setLineWidth(5);
    d->drawSegment(Vec2(0, 0), Vec2(0, 30), 3, red);
    d->drawDot(Vec2(5, 5), 4, red);
    d->drawPoint(Vec2(7, 7), 3, red);
    const auto& prims = d->getPrimitives();
    // Six draw calls leave six primitives in call order, which the indexes below rely on.
    ASSERT_EQ(prims.size(), 6u);
    EXPECT_EQ(prims[0].kind, DrawNode::Primitive::Kind::LINE);
    // The width is stored with each primitive when it is drawn, so the later change to 5 does not
    // reach this line.
    EXPECT_FLOAT_EQ(prims[0].lineWidth, 2);
    EXPECT_EQ(prims[2].vertices.size(), 12u);       // 11 rim points (closed) and the centre
    // The first rim point lies at angle 0: 50 + 10 x 2 = 70.
    EXPECT_NEAR(prims[2].vertices[0].x, 70, 1e-4);  // stretched by scale x 2
    EXPECT_EQ(prims[3].kind, DrawNode::Primitive::Kind::SEGMENT);
    // A segment is drawn with the radius given in the call, not with the current line width of 5.
    EXPECT_FLOAT_EQ(prims[3].radius, 3);
    d->clear();
    EXPECT_TRUE(d->getPrimitives().empty());
}

TEST_F(DisplayNodesTest, LayersClippingAndTypeNames) {
    LayerColor* lc = LayerColor::create();
    // Without arguments a layer takes the size of the whole stage and is fully transparent black.
    EXPECT_EQ(lc->getContentSize(), Size(960, 640));
    EXPECT_EQ(lc->getColor(), Color3B(0, 0, 0));
    EXPECT_EQ(lc->getOpacity(), 0);
    LayerColor* tinted = LayerColor::create(Color4B(10, 20, 30, 40), 100, 50);
    EXPECT_EQ(tinted->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(tinted->getOpacity(), 40);
    EXPECT_EQ(tinted->getContentSize(), Size(100, 50));
    LayerGradient* g = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 128), Vec2(1, -1));
    // Each four-part colour is split: red, green and blue go to the colour, the alpha to a
    // separate opacity.
    EXPECT_EQ(g->getStartColor(), Color3B(255, 0, 0));
    EXPECT_EQ(g->getEndColor(), Color3B(0, 0, 255));
    EXPECT_EQ(g->getEndOpacity(), 128);
    EXPECT_EQ(g->getVector(), Vec2(1, -1));
    EXPECT_EQ(LayerGradient::create()->getVector(), Vec2(0, -1));

    ClippingNode* clip = ClippingNode::create();
    Node* stencil = DrawNode::create();
    clip->setStencil(stencil);
    clip->setAlphaThreshold(0.5f);
    clip->setInverted(true);
    m_scene->addChild(clip);
    // The stencil is not a child of the clipping node, so its parent stays null; the clipping node
    // itself must start and stop it when entering and leaving the scene.
    EXPECT_TRUE(stencil->isRunning());
    EXPECT_EQ(stencil->getParent(), nullptr);
    clip->removeFromParent();
    EXPECT_FALSE(stencil->isRunning());
    EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 0.5f);

    // The nodes are held as Node pointers, so the name has to come from the object itself. Types
    // that are close to each other, such as MenuItemFont and MenuItemLabel, each need their own
    // name.
    std::vector<std::pair<Node*, std::string>> nodes = {
        {Sprite::create(), "Sprite"},
        {Scale9Sprite::create(), "Scale9Sprite"},
        {Label::create(), "Label"},
        {lc, "LayerColor"},
        {g, "LayerGradient"},
        {Menu::create(), "Menu"},
        {MenuItemImage::create(), "MenuItemImage"},
        {MenuItemFont::create("a"), "MenuItemFont"},
        {MenuItemLabel::create(nullptr), "MenuItemLabel"},
        {MenuItemToggle::create(), "MenuItemToggle"},
        {ParticleSystemQuad::create(), "ParticleSystemQuad"},
        {ProgressTimer::create(), "ProgressTimer"},
        {ParallaxNode::create(), "ParallaxNode"},
        {clip, "ClippingNode"},
        {DrawNode::create(), "DrawNode"},
    };
    for (auto& [node, name] : nodes)
        EXPECT_EQ(node->getTypeName(), name);
}
