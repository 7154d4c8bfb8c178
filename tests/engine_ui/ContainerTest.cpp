/*
 * Checks where ListView, Layout and PageView place their children. The y axis points up while
 * lists and vertical layouts fill from the top, so an expected y is the container's height less
 * what has been used so far. Children are mostly bare widgets of a fixed size, compared by their
 * bottom-left corner. The page test also sends drags through the scene to turn pages.
 */
#include <vector>

#include "UiTestFixture.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/UI.h"

using namespace engine;
using namespace engine::ui;

namespace {
Widget* item(float w, float h) {
    auto* it = Widget::create();
    it->setContentSize(Size(w, h));
    return it;
}
// Bottom-left corner of a node in its parent's space.
Vec2 corner(Node* n) {
    // The bounding box already takes the anchor into account, so items with different anchors can
    // be compared directly.
    return n->getBoundingBox().origin;
}
}  // namespace

TEST_F(UiTest, ListViewStacksPlainChildrenFromTheTop) {
    auto* list = ListView::create();
    list->setContentSize(Size(300, 400));
    list->setGravity(ListView::Gravity::LEFT);
    auto* plain = Node::create();  // layout roots are often plain nodes
    plain->setContentSize(Size(50, 100));
    list->addChild(item(100, 50));
    list->addChild(plain);
    list->pushBackCustomItem(item(80, 30));
    ASSERT_EQ(list->getItems().size(), 3u);
    EXPECT_EQ(list->getItems()[1], plain);
    // Each item sits below the one before: 400 - 50 = 350, 350 - 100 = 250 and 250 - 30 = 220.
    EXPECT_EQ(corner(list->getItem(0)), Vec2(0, 350));
    EXPECT_EQ(corner(list->getItem(1)), Vec2(0, 250));
    EXPECT_EQ(corner(list->getItem(2)), Vec2(0, 220));

    list->setItemsMargin(10);
    // The margin goes between items and not above the first: 350 - 10 - 100 = 240, then 240 - 10 -
    // 30 = 200.
    EXPECT_EQ(corner(list->getItem(1)), Vec2(0, 240));
    EXPECT_EQ(corner(list->getItem(2)), Vec2(0, 200));

    // Items taller than the view grow the container; the top stays in view.
    list->pushBackCustomItem(item(100, 300));
    // The items take 50 + 100 + 30 + 300 = 480 and the three margins 30, which makes 510.
    EXPECT_EQ(list->getInnerContainerSize(), Size(300, 510));
    // The container is taller than the view, so its bottom goes to 400 - 510 = -110 to keep the
    // two top edges level.
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, -110);
    EXPECT_EQ(corner(list->getItem(0)), Vec2(0, 460));

    // Removing an item however it goes drops it from the list.
    plain->removeFromParent();
    EXPECT_EQ(list->getItems().size(), 3u);
    // SIZE_MAX is the answer for a node that is not in the list.
    EXPECT_EQ(list->getIndex(plain), SIZE_MAX);
    list->removeAllChildren();
    EXPECT_TRUE(list->getItems().empty());
    EXPECT_TRUE(list->getInnerContainer()->getChildren().empty());
    // Without items the container falls back to the size of the view.
    EXPECT_EQ(list->getInnerContainerSize(), Size(300, 400));
}

TEST_F(UiTest, ListViewGravityOnBothAxes) {
    struct Case {
        ListView::Direction dir;
        int gravity;
        Vec2 corner;  // of a 100 x 50 item in a 300 x 400 list
    };
    using D = ListView::Direction;
    // A list obeys only the gravities of its cross axis and treats the others as left or top.
    // Vertical: 1 is right (300 - 100 = 200), 2 and 5 centre (200 / 2 = 100), and 3 and 4 fall
    // back to left. Horizontal: 4 is bottom (0), 2 and 5 centre ((400 - 50) / 2 = 175), and 0 and
    // 1 fall back to top (350).
    const std::vector<Case> cases = {
        {D::VERTICAL, 0, Vec2(0, 350)},   {D::VERTICAL, 1, Vec2(200, 350)}, {D::VERTICAL, 2, Vec2(100, 350)},
        {D::VERTICAL, 3, Vec2(0, 350)},   {D::VERTICAL, 4, Vec2(0, 350)},   {D::VERTICAL, 5, Vec2(100, 350)},
        {D::HORIZONTAL, 0, Vec2(0, 350)}, {D::HORIZONTAL, 1, Vec2(0, 350)}, {D::HORIZONTAL, 2, Vec2(0, 175)},
        {D::HORIZONTAL, 3, Vec2(0, 350)}, {D::HORIZONTAL, 4, Vec2(0, 0)},   {D::HORIZONTAL, 5, Vec2(0, 175)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << int(c.dir) << " gravity " << c.gravity);
        auto* list = ListView::create();
        list->setContentSize(Size(300, 400));
        list->setDirection(c.dir);
        list->setGravity(c.gravity);
        auto* a = item(100, 50);
        list->addChild(a);
        // Anchors are respected.
        auto* b = item(100, 50);
        b->setAnchorPoint(Vec2(0.5f, 0.5f));
        list->addChild(b);
        EXPECT_EQ(corner(a), c.corner);
        // The second item follows along the list's direction, 50 down or 100 to the right, and
        // keeps the same cross position in spite of its centred anchor.
        Vec2 next =
            c.dir == D::VERTICAL ? Vec2(c.corner.x, c.corner.y - 50) : Vec2(c.corner.x + 100, c.corner.y);
        EXPECT_EQ(corner(b), next);
    }
}

TEST_F(UiTest, ListViewKeepsAnExplicitInnerSize) {
    auto* list = ListView::create();
    list->setContentSize(Size(810, 500));
    list->setInnerContainerSize(Size(0, 800));
    // A size set by hand is kept as it is, even with a width of 0 in a view 810 wide.
    EXPECT_EQ(list->getInnerContainerSize(), Size(0, 800));
    list->setInnerContainerSize(Size(300, 800));
    EXPECT_EQ(list->getInnerContainerSize(), Size(300, 800));

    list->setInnerContainerSize(Size(810, 60000));
    for (int i = 0; i < 3; ++i)
        list->addChild(item(810, 125));
    // The items need only 3 x 125 = 375, but adding them must not shrink the size that was set.
    EXPECT_EQ(list->getInnerContainerSize(), Size(810, 60000));
    EXPECT_EQ(corner(list->getItem(0)), Vec2(0, 60000 - 125));
    list->setInnerContainerSize(Size(810, 125 * 3));
    EXPECT_EQ(list->getInnerContainerSize(), Size(810, 375));
    // The size now fits exactly, so the third item ends on the bottom edge: 375 - 3 x 125 = 0.
    EXPECT_EQ(corner(list->getItem(2)), Vec2(0, 0));
    // A container smaller than the view keeps its top at the view's top.
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, 500 - 375);
}

TEST_F(UiTest, LayoutStacksChildrenByType) {
    auto* panel = Layout::create();
    panel->setContentSize(Size(300, 200));
    auto* a = item(100, 50);
    auto* b = item(60, 40);
    b->setPosition(Vec2(7, 9));
    panel->addChild(a);
    panel->addChild(b);
    EXPECT_EQ(b->getPosition(), Vec2(7, 9));  // absolute by default
    panel->setLayoutType(Layout::Type::VERTICAL);
    // Stacked from the top: 200 - 50 = 150, then 150 - 40 = 110. The position 7, 9 set by hand is
    // overwritten.
    EXPECT_EQ(corner(a), Vec2(0, 150));
    EXPECT_EQ(corner(b), Vec2(0, 110));
    panel->setLayoutType(Layout::Type::HORIZONTAL);
    EXPECT_EQ(corner(a), Vec2(0, 150));
    // b starts after a's width of 100 and is aligned to the top, 200 - 40 = 160.
    EXPECT_EQ(corner(b), Vec2(100, 160));

    // The background is drawn with the panel but is not one of its children.
    addTexture("ui_bg.png", 30, 20);
    panel->setBackGroundImage("ui_bg.png");
    EXPECT_EQ(panel->getChildrenCount(), 2u);
    auto* sprite = dynamic_cast<Sprite*>(panel->getBackGroundImageRenderer());
    ASSERT_NE(sprite, nullptr);
    // A plain background is stretched to fill the panel: 300 / 30 and 200 / 20 are both 10.
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 10);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 10);
    panel->setBackGroundImageScale9Enabled(true);
    // The renderer is fetched again because the switch changes its type. This one is given the
    // panel's size directly instead of a scale.
    auto* nine = dynamic_cast<Scale9Sprite*>(panel->getBackGroundImageRenderer());
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->getContentSize(), Size(300, 200));
}

TEST_F(UiTest, PageViewTurnsOnALongDrag) {
    auto* pv = PageView::create();
    pv->setContentSize(Size(400, 300));
    // The drags are sent through the scene, so the view has to be part of it to receive them.
    scene->addChild(pv);
    for (int i = 0; i < 3; ++i)
        pv->addPage(item(400, 300));
    int turns = 0;
    pv->addEventListener([&](Ref*, PageView::EventType) { ++turns; });
    EXPECT_EQ(corner(pv->getPages()[1]), Vec2(400, 0));
    // Moving 50 of 400 stays under a quarter page of 100, so the page remains. The next drag
    // covers 200 and turns one page.
    drag(300, 150, 250, 150);  // less than a quarter
    EXPECT_EQ(pv->getCurrentPageIndex(), 0u);
    drag(300, 150, 100, 150);
    EXPECT_EQ(pv->getCurrentPageIndex(), 1u);
    EXPECT_EQ(turns, 1);
    // Turning moves the pages themselves: page 1 goes from x = 400 to 0 in its parent.
    EXPECT_EQ(corner(pv->getPages()[1]), Vec2(0, 0));
    // An index past the end is clamped to the last page, here 2. The listener is not called for
    // this change, so turns stays at 1.
    pv->setCurrentPageIndex(9);
    EXPECT_EQ(pv->getCurrentPageIndex(), 2u);
    EXPECT_EQ(turns, 1);
}
