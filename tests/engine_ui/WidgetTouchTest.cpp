/*
 * Sends simulated touches to widgets and checks who reacts, in what order events arrive and what
 * the widget then shows. Touch tests typically place a button with makeButton, attach listeners
 * with record, send a tap, drag or raw touch, and read the counters in the Probe. The later tests
 * leave touch aside and cover widget defaults and the images and title of a button. Positions are
 * in scene units with y growing upwards, and the expected values follow from the sizes set in each
 * test.
 */
#include <functional>
#include <string>
#include <vector>

#include "UiTestFixture.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/UI.h"

using namespace engine;
using namespace engine::ui;

namespace {
// A 100 x 50 button centred at (200, 200) inside a plain node, recording its events.
struct Probe {
    // Set by makeButton only; tests that build their own button inside a scroll view leave it
    // null.
    Node* holder = nullptr;
    Button* button = nullptr;
    int clicks = 0;
    std::vector<Widget::TouchEventType> events;
};

// Attaches no listeners, because the Probe is returned by value and listeners need its final
// address. Call record once the result is stored.
Probe makeButton(Node* parent) {
    Probe p;
    p.holder = Node::create();
    parent->addChild(p.holder);
    p.button = Button::create();
    p.button->setContentSize(Size(100, 50));
    // With the centred anchor the button covers x 150..250 and y 175..225, the area the touch
    // points below are chosen against.
    p.button->setPosition(Vec2(200, 200));
    p.holder->addChild(p.button);
    return p;
}

// Both listeners keep a reference to p, so p must stay in place and outlive every touch that can
// reach the button.
void record(Probe& p) {
    p.button->addClickEventListener([&p](Ref*) { ++p.clicks; });
    p.button->addTouchEventListener([&p](Ref*, Widget::TouchEventType t) { p.events.push_back(t); });
}
}  // namespace

TEST_F(UiTest, ClickNeedsAVisibleEnabledTouchableWidgetUnderThePoint) {
    struct Case {
        const char* name;
        std::function<void(Probe&)> setup;
        Vec2 at;
        int clicks;
    };
    // The points follow from the button's area. (249, 224) is one unit inside its corner; scale 2
    // widens it to x 100..300 and y 150..250, which takes in (290, 240); moving the holder by 500
    // puts its centre at (700, 200).
    const std::vector<Case> cases = {
        {"inside", [](Probe&) {}, Vec2(200, 200), 1},
        {"near the edge inside", [](Probe&) {}, Vec2(249, 224), 1},
        {"outside", [](Probe&) {}, Vec2(260, 200), 0},
        {"disabled", [](Probe& p) { p.button->setEnabled(false); }, Vec2(200, 200), 0},
        {"touch disabled", [](Probe& p) { p.button->setTouchEnabled(false); }, Vec2(200, 200), 0},
        {"hidden", [](Probe& p) { p.button->setVisible(false); }, Vec2(200, 200), 0},
        {"hidden ancestor", [](Probe& p) { p.holder->setVisible(false); }, Vec2(200, 200), 0},
        {"opacity 0 still clickable", [](Probe& p) { p.button->setOpacity(0); }, Vec2(200, 200), 1},
        {"scaled to cover more", [](Probe& p) { p.button->setScale(2); }, Vec2(290, 240), 1},
        {"moved ancestor", [](Probe& p) { p.holder->setPosition(Vec2(500, 0)); }, Vec2(700, 200), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the button of the previous case, whose listeners refer to a Probe that no
        // longer exists.
        scene->removeAllChildren();
        Probe p = makeButton(scene);
        record(p);
        c.setup(p);
        tap(c.at.x, c.at.y);
        EXPECT_EQ(p.clicks, c.clicks);
    }
}

TEST_F(UiTest, DisabledWidgetAncestorBlocksTouches) {
    auto* panel = Layout::create();
    panel->setContentSize(Size(960, 640));
    scene->addChild(panel);
    // The holder, a plain Node, sits between panel and button, so the search for a disabled
    // ancestor has to go on past nodes that are not widgets.
    Probe p = makeButton(panel);
    record(p);
    panel->setEnabled(false);
    tap(200, 200);
    EXPECT_EQ(p.clicks, 0);
    panel->setEnabled(true);
    tap(200, 200);
    EXPECT_EQ(p.clicks, 1);
}

TEST_F(UiTest, ClippingAncestorHidesThePartOutsideIt) {
    // The panel covers x 0..220; the button spans x 150..250.
    auto* panel = Layout::create();
    panel->setContentSize(Size(220, 640));
    scene->addChild(panel);
    Probe p = makeButton(panel);
    record(p);
    panel->setClippingEnabled(true);
    // 240 is on the button but beyond the panel's edge at 220, while 210 below is inside both.
    // With clipping off again, the first point counts once more.
    tap(240, 200);
    EXPECT_EQ(p.clicks, 0);
    tap(210, 200);
    EXPECT_EQ(p.clicks, 1);
    panel->setClippingEnabled(false);
    tap(240, 200);
    EXPECT_EQ(p.clicks, 2);
}

TEST_F(UiTest, ReleaseOutsideCancelsAndFrontMostButtonSwallows) {
    // Both buttons cover the same area; the one added later lies in front.
    Probe back = makeButton(scene);
    Probe front = makeButton(scene);
    record(back);
    record(front);
    tap(200, 200);
    EXPECT_EQ(front.clicks, 1);
    EXPECT_EQ(back.clicks, 0);
    // The button behind gets no events at all, not even a BEGAN followed by a cancel.
    EXPECT_TRUE(back.events.empty());

    // Drops the events of the tap, so that the list compared below holds this gesture alone. The
    // click count is kept and must stay at 1.
    front.events.clear();
    touch(EventTouch::EventCode::BEGAN, 200, 200);
    EXPECT_TRUE(front.button->isHighlighted());
    touch(EventTouch::EventCode::MOVED, 400, 200);
    EXPECT_FALSE(front.button->isHighlighted());
    touch(EventTouch::EventCode::ENDED, 400, 200);
    EXPECT_EQ(front.clicks, 1);
    // The release arrives as CANCELED in place of ENDED because the finger had left the button.
    EXPECT_EQ(front.events, (std::vector<Widget::TouchEventType>{Widget::TouchEventType::BEGAN,
                                                                 Widget::TouchEventType::MOVED,
                                                                 Widget::TouchEventType::CANCELED}));
    // Press outside, release inside: no click either.
    touch(EventTouch::EventCode::BEGAN, 400, 200);
    touch(EventTouch::EventCode::ENDED, 200, 200);
    EXPECT_EQ(front.clicks, 1);
}

TEST_F(UiTest, WidgetSurvivesRemovingItselfInItsClickCallback) {
    // Sets a flag in its destructor so the test can see when the last reference goes.
    struct Tracked : Button {
        bool* destroyed = nullptr;
        ~Tracked() override { *destroyed = true; }
    };
    bool destroyed = false;
    auto* b = new Tracked();
    b->destroyed = &destroyed;
    // Using new instead of create means that init and autorelease have to be called by hand.
    b->init();
    b->autorelease();
    b->setContentSize(Size(100, 100));
    b->setPosition(Vec2(100, 100));
    scene->addChild(b);
    frame();  // the pool lets go of the creation reference: only the scene holds it now
    std::string seen;
    b->addClickEventListener([&](Ref* sender) {
        auto* w = static_cast<Widget*>(sender);
        // Gives up the only reference the test left in place. The touch handling must hold its own
        // until the callback returns, or the type name below would be read from a deleted object.
        w->removeFromParent();
        EXPECT_FALSE(destroyed);
        seen = w->getTypeName();
    });
    tap(100, 100);
    EXPECT_EQ(seen, "Button");
    // That extra reference must also be released by the end of the tap, or the button would leak.
    EXPECT_TRUE(destroyed);
}

TEST_F(UiTest, DragInScrollViewTakesOverFromTheButton) {
    auto* sv = ScrollView::create();
    sv->setContentSize(Size(400, 300));
    sv->setInnerContainerSize(Size(400, 900));
    scene->addChild(sv);
    // 300 of view height minus 900 of content: at -600 the upper edges of both meet.
    EXPECT_FLOAT_EQ(sv->getInnerContainerPosition().y, -600);  // the top shows first
    Probe p;
    p.button = Button::create();
    p.button->setContentSize(Size(100, 50));
    p.button->setPosition(Vec2(200, 800));  // (200, 200) on screen
    sv->addChild(p.button);
    // Children added to the scroll view go into its inner container, so they move with the
    // content.
    EXPECT_EQ(p.button->getParent(), sv->getInnerContainer());
    record(p);

    // A small wobble is still a click.
    drag(200, 200, 200, 203);
    // A move of 3 units is too small to count as scrolling: the button keeps the touch and the
    // content stays put.
    EXPECT_EQ(p.clicks, 1);
    EXPECT_FLOAT_EQ(sv->getInnerContainerPosition().y, -600);

    p.events.clear();
    drag(200, 200, 200, 240);
    // After 40 units the scroll view has taken the touch over. The button is told by CANCELED and
    // the count remains at 1.
    EXPECT_EQ(p.clicks, 1);
    EXPECT_EQ(p.events.back(), Widget::TouchEventType::CANCELED);
    EXPECT_GT(sv->getInnerContainerPosition().y, -600);

    // Without bounce the content stops at the bounds.
    for (int i = 0; i < 3; ++i)
        drag(200, 10, 200, 290);
    // The three drags ask for 840 units in total, more than the 600 there are between top and
    // bottom, so the position has to stop at 0.
    EXPECT_FLOAT_EQ(sv->getInnerContainerPosition().y, 0);

    // With bounce the content follows past the bounds and settles back after release.
    sv->setBounceEnabled(true);
    drag(200, 10, 200, 110);
    // 0 is the limit, so a positive value is the overshoot while bounce is on.
    EXPECT_GT(sv->getInnerContainerPosition().y, 0);
    // The return is animated, so it needs frames to run before the position is checked.
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_FLOAT_EQ(sv->getInnerContainerPosition().y, 0);

    // Content outside the view is clipped for touches.
    sv->jumpToTop();
    p.button->setPosition(Vec2(200, 500));  // below the view on screen (y -100)
    sv->setPosition(Vec2(0, 100));
    // The content offset of -600 and the view's new y of 100 put the button's centre at 500 - 600
    // + 100 = 0. The point hits the button, but the view begins at y 100 and clips it away.
    EXPECT_FALSE(p.button->canTakeTouchAt(Vec2(200, 0)));
}

TEST_F(UiTest, ScrollViewWithoutDirectionOrTouchDoesNotTakeDrags) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        scene->removeAllChildren();
        auto* sv = ScrollView::create();
        sv->setContentSize(Size(400, 300));
        sv->setInnerContainerSize(Size(400, 900));
        // The two variants switch scrolling off in different ways, by direction and by touch; the
        // outcome has to be the same.
        if (variant == 0)
            sv->setDirection(ScrollView::Direction::NONE);
        else
            sv->setTouchEnabled(false);
        scene->addChild(sv);
        Probe p;
        p.button = Button::create();
        p.button->setContentSize(Size(300, 300));
        // Centred at 750 - 600 = 150 on screen, the button spans y 0..300, so the whole drag stays
        // on it and ends as a click.
        p.button->setPosition(Vec2(200, 750));
        sv->addChild(p.button);
        record(p);
        drag(200, 150, 200, 160);
        EXPECT_EQ(p.clicks, 1);
        EXPECT_FLOAT_EQ(sv->getInnerContainerPosition().y, -600);
    }
}

TEST_F(UiTest, DefaultsAndTypeNames) {
    struct Case {
        Widget* w;
        const char* type;
        Vec2 anchor;
        bool touch;
    };
    // These widgets have no parent and live only until the autorelease pool is emptied, so no
    // frame() may run before the checks are done.
    const std::vector<Case> cases = {
        {Widget::create(), "Widget", Vec2(0.5f, 0.5f), false},
        {Button::create(), "Button", Vec2(0.5f, 0.5f), true},
        {Layout::create(), "Layout", Vec2(0, 0), false},
        {ScrollView::create(), "ScrollView", Vec2(0, 0), true},
        {ListView::create(), "ListView", Vec2(0, 0), true},
        {PageView::create(), "PageView", Vec2(0, 0), true},
        {TextField::create(), "TextField", Vec2(0.5f, 0.5f), true},
        {TextBMFont::create(), "TextBMFont", Vec2(0.5f, 0.5f), false},
        {TextAtlas::create(), "TextAtlas", Vec2(0.5f, 0.5f), false},
        {LoadingBar::create(), "LoadingBar", Vec2(0.5f, 0.5f), false},
        {Slider::create(), "Slider", Vec2(0.5f, 0.5f), true},
        {CheckBox::create(), "CheckBox", Vec2(0.5f, 0.5f), true},
        {ImageView::create(), "ImageView", Vec2(0.5f, 0.5f), false},
        {RichText::create(), "RichText", Vec2(0.5f, 0.5f), false},
        {WebView::create(), "WebView", Vec2(0.5f, 0.5f), true},  // takes taps on links and drags
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_STREQ(c.w->getTypeName(), c.type);
        EXPECT_EQ(c.w->getAnchorPoint(), c.anchor);
        EXPECT_EQ(c.w->isTouchEnabled(), c.touch);
        EXPECT_TRUE(c.w->isEnabled());
    }
    // Index 4 is the ListView, so keep this in step with the order of the table. It has to be a
    // ScrollView but not a PageView.
    Node* n = cases[4].w;
    EXPECT_NE(dynamic_cast<ScrollView*>(n), nullptr);
    EXPECT_EQ(dynamic_cast<PageView*>(n), nullptr);
    EXPECT_STREQ(RichElementText::create(0, Color3B::WHITE, 255, "a", "arial", 10)->getTypeName(),
                 "RichElementText");
    EXPECT_STREQ(RichElementImage::create(0, Color3B::WHITE, 255, "a.png")->getTypeName(),
                 "RichElementImage");
}

TEST_F(UiTest, ButtonTexturesSizeAndDisabledImage) {
    addTexture("ui_normal.png", 80, 40);
    addTexture("ui_pressed.png", 80, 40);
    addTexture("ui_disabled.png", 80, 40);
    auto* b = Button::create("ui_normal.png", "ui_pressed.png", "ui_disabled.png");
    // No size was set, so the button takes that of its normal image.
    EXPECT_EQ(b->getContentSize(), Size(80, 40));
    EXPECT_EQ(b->getShownTexture().file, "ui_normal.png");
    b->setEnabled(false);
    EXPECT_EQ(b->getShownTexture().file, "ui_disabled.png");
    ASSERT_NE(b->getShownRenderer(), nullptr);
    EXPECT_TRUE(b->getShownRenderer()->isVisible());
    b->setEnabled(true);
    b->setHighlighted(true);
    EXPECT_EQ(b->getShownTexture().file, "ui_pressed.png");
    // A missing image leaves that state without image and does not fail.
    auto* missing = Button::create("no_such_image.png");
    ASSERT_NE(missing, nullptr);
    // The button itself is still created; only the renderer for that state is null, so callers
    // have to check for it.
    EXPECT_EQ(missing->getShownRenderer(), nullptr);
    b->setTitleText("OK");
    b->setTitleFontSize(24);
    b->setTitleColor(Color3B::RED);
    ASSERT_NE(b->getTitleRenderer(), nullptr);
    EXPECT_EQ(b->getTitleRenderer()->getString(), "OK");
    EXPECT_EQ(b->getTitleRenderer()->getSystemFontSize(), 24);
    EXPECT_EQ(b->getTitleRenderer()->getColor(), Color3B::RED);
    // The display parts fade with the button.
    b->setOpacity(100);
    // The parts keep their own opacity; the displayed value is what includes the parent's 100.
    EXPECT_EQ(b->getShownRenderer()->getDisplayedOpacity(), 100);
    EXPECT_EQ(b->getTitleRenderer()->getDisplayedOpacity(), 100);
}

// A button makes a state's image and its title only when they are first wanted; whatever changed in
// between, what it then shows is what a button built in that state at once shows: one visible image, the
// shown state's, stretched over the button, under the title.
TEST_F(UiTest, ButtonPartsMadeWhenFirstWantedFollowEveryChangeBeforeAndAfter) {
    // The images differ in size, so stretching each over the same button needs its own scale.
    addTexture("ui_normal.png", 80, 40);
    addTexture("ui_pressed.png", 60, 30);
    addTexture("ui_other.png", 50, 50);
    addTexture("ui_disabled.png", 40, 20);
    auto* b = Button::create("ui_normal.png", "ui_pressed.png");
    scene->addChild(b);
    // Checks which image is shown, that it is the only visible one and that it fills the button. A
    // failed ASSERT in here leaves only this lambda, and the test carries on with the next step.
    auto expectShows = [&](const char* file, const char* step) {
        SCOPED_TRACE(step);
        Node* shown = b->getShownRenderer();
        ASSERT_NE(shown, nullptr);
        // The shown node is a Scale9Sprite when nine-patch is on and a Sprite otherwise, so the
        // texture is fetched by its actual type.
        Texture2D* texture = dynamic_cast<Sprite*>(shown) ? static_cast<Sprite*>(shown)->getTexture()
                                                          : dynamic_cast<Scale9Sprite*>(shown)->getTexture();
        EXPECT_EQ(texture, TextureCache::getInstance()->addImage(file));
        int visibleImages = 0;
        // The title is a protected child too and may be visible, so it is left out of the count.
        for (const auto& part : b->getProtectedChildren())
            if (part->isVisible() && part.get() != b->getTitleRenderer()) ++visibleImages;
        EXPECT_EQ(visibleImages, 1);
        const Size& s = shown->getContentSize();
        // For instance, a 40 x 20 image on a 200 x 50 button needs scales of 5 and 2.5. A
        // nine-patch has the button's size as its own content size and so needs a scale of 1.
        EXPECT_FLOAT_EQ(s.width * shown->getScaleX(), b->getContentSize().width);
        EXPECT_FLOAT_EQ(s.height * shown->getScaleY(), b->getContentSize().height);
    };
    b->setHighlighted(true);
    b->setHighlighted(false);
    expectShows("ui_normal.png", "pressed and released before anything was drawn");
    b->setHighlighted(true);
    expectShows("ui_pressed.png", "pressed");
    // The replaced image is the one on show, so the change must appear without another change of
    // state.
    b->loadTexturePressed("ui_other.png");
    expectShows("ui_other.png", "the pressed image replaced while pressed");
    b->setHighlighted(false);
    b->setEnabled(false);
    // A state without an image of its own falls back to the normal one.
    expectShows("ui_normal.png", "disabled without a disabled image");
    // Loaded while the button is already disabled: the fallback must give way to the new image,
    // which then has to follow the new size as well.
    b->loadTextureDisabled("ui_disabled.png");
    b->setContentSize(Size(200, 50));
    expectShows("ui_disabled.png", "a disabled image given, then a new size");
    b->setEnabled(true);
    b->setScale9Enabled(true);
    expectShows("ui_normal.png", "enabled as a nine-patch");
    ASSERT_NE(dynamic_cast<Scale9Sprite*>(b->getShownRenderer()), nullptr);
    // The nine-patch was made after the resize and must still pick up the current size.
    EXPECT_EQ(b->getShownRenderer()->getContentSize(), Size(200, 50));

    // The title: set, restyled and set again around its first drawing.
    b->setTitleText("Join");
    b->setTitleColor(Color3B::RED);
    b->setTitleFontSize(30);
    // Draws the title once, so the changes after this apply to an existing label and those before
    // it to a title just being set up.
    frame();
    ASSERT_NE(b->getTitleRenderer(), nullptr);
    b->setTitleText("Leave");
    b->setTitleFontName("serif");
    Label* title = b->getTitleRenderer();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "Leave");
    EXPECT_EQ(title->getSystemFontName(), "serif");
    // Size and colour were set before the frame and must survive the new text and font name.
    EXPECT_EQ(title->getSystemFontSize(), 30);
    EXPECT_EQ(title->getColor(), Color3B::RED);
    // The middle of the 200 x 50 button, so the title follows the size set earlier.
    EXPECT_EQ(title->getPosition(), Vec2(100, 25));
    int titles = 0;
    // Counts labels among the button's parts: changing the text or font must reuse or replace the
    // label, never add a second one.
    for (const auto& part : b->getProtectedChildren())
        titles += dynamic_cast<Label*>(part.get()) != nullptr;
    EXPECT_EQ(titles, 1);
}
