/*
 * Paints cards by number on a loaded card layout and reads the result back from the node tree as
 * frame names, visibility, draw order and camera angle. SetUp keeps both the root node and its
 * controller: tests give orders through the controller and look at the nodes under the root.
 * onCreate comes before onCreateBack or the turn, so there is a known face to cover or reveal. The
 * turn is stepped with seconds(), and its checks depend on the sum of the steps so far.
 */
#include "engine/scene/Sprite.h"
#include "framework/reader/KelReader.h"
#include "table/CardSpriteController.h"
#include "tests/table_views/TableViewsSupport.h"

using engine::Node;
using engine::Sprite;
using engine::Vec2;
using table::CardSpriteController;

namespace {

// A missing node, a node that is no Sprite and a sprite without a frame all give "", so a wrong
// layout shows up as a failed comparison instead of a null access.
std::string frameOf(Node* root, const std::string& name) {
    auto* sprite = dynamic_cast<Sprite*>(TableViewTest::find(root, name));
    if (!sprite || !sprite->getSpriteFrame()) return "";
    return sprite->getSpriteFrame()->getName();
}

class CardViewTest : public TableViewTest {
  protected:
    void SetUp() override {
        TableViewTest::SetUp();
        view = load<CardSpriteController>("layout/card.kel", &card);
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests use
        // view without checking it again.
        ASSERT_NE(view, nullptr);
    }
    Node* card = nullptr;
    CardSpriteController* view = nullptr;
};

}  // namespace

TEST_F(CardViewTest, LayoutNamesEveryPictureAndTheFaceUnderTheRoot) {
    EXPECT_EQ(card->getName(), "card");
    for (const char* name : {"rank", "suit_small", "suit_large", "back"})
        EXPECT_NE(find(card, name), nullptr) << name;
    // The face is asked of the root with getChildByName, not with find. SeatViewTest reads a
    // card's face by the same route.
    ASSERT_NE(card->getChildByName("font"), nullptr);
    EXPECT_FALSE(find(card, "back")->isVisible());
}

TEST_F(CardViewTest, PaintsEachKindOfCard) {
    // The expected names follow number / 13 for the suit (diamond, club, heart, spade) and number
    // % 13 for the rank, counted from the 2. So 49 is 3 * 13 + 10, the queen of spades. In these
    // cases the large picture differs from the small one for jack, queen and king.
    struct Case {
        int number;
        const char *rank, *small, *large;
    } cases[] = {
        {0, "card_rank_2_red.png", "card_suit_diamond_shape.png", "card_suit_diamond_shape.png"},
        {12, "card_rank_a_red.png", "card_suit_diamond_shape.png", "card_suit_diamond_shape.png"},
        {13, "card_rank_2_black.png", "card_suit_club_shape.png", "card_suit_club_shape.png"},
        {25, "card_rank_a_black.png", "card_suit_club_shape.png", "card_suit_club_shape.png"},
        {34, "card_rank_10_red.png", "card_suit_heart_shape.png", "card_suit_heart_shape.png"},
        {35, "card_rank_j_red.png", "card_suit_heart_shape.png", "card_suit_heart_j.png"},
        {49, "card_rank_q_black.png", "card_suit_spade_shape.png", "card_suit_spade_q.png"},
        {50, "card_rank_k_black.png", "card_suit_spade_shape.png", "card_suit_spade_k.png"},
        {51, "card_rank_a_black.png", "card_suit_spade_shape.png", "card_suit_spade_shape.png"},
    };
    // One view paints all the cases in turn, so each call must replace what the last one set: 51
    // has to bring back the plain spade after the king picture of 50.
    for (const Case& c : cases) {
        view->onCreate(c.number);
        EXPECT_EQ(frameOf(card, "rank"), c.rank) << c.number;
        EXPECT_EQ(frameOf(card, "suit_small"), c.small) << c.number;
        EXPECT_EQ(frameOf(card, "suit_large"), c.large) << c.number;
        EXPECT_TRUE(logged("CardSpriteController onCreate num == " + std::to_string(c.number)));
    }
}

TEST_F(CardViewTest, NumbersOutsideTheDeckLeaveTheCardAsItWas) {
    // A valid card is painted first, so that "unchanged" can be told from "blank". -1 and 52 are
    // the nearest numbers outside 0 to 51.
    view->onCreate(49);
    for (int n : {-1, 52, 1000}) {
        view->onCreate(n);
        EXPECT_EQ(frameOf(card, "rank"), "card_rank_q_black.png") << n;
        EXPECT_EQ(frameOf(card, "suit_large"), "card_suit_spade_q.png") << n;
    }
    EXPECT_EQ(CardSpriteController::rankFrame(-1), "");
}

TEST_F(CardViewTest, BackCoversTheFace) {
    view->onCreate(3);
    view->onCreateBack();
    Node* back = find(card, "back");
    EXPECT_TRUE(back->isVisible());
    // The back covers by draw order: it stands at 2 and the four parts of the face stay below
    // that.
    EXPECT_EQ(back->getLocalZOrder(), 2);
    for (const char* name : {"rank", "suit_small", "suit_large", "font"})
        EXPECT_LT(find(card, name)->getLocalZOrder(), 2) << name;
}

// The turn: hidden for the delay, then the back narrows to edge-on in 0.5 s, the back goes, and the face
// widens back in 0.5 s.
TEST_F(CardViewTest, TurnOverKeepsItsTimingAndEndsFaceUp) {
    view->onCreate(49);
    card->setPosition(Vec2(300, 200));
    // The argument is the delay in seconds. With 2.2 the card is edge-on at 2.7 s and flat again
    // at 3.2 s, which the steps below straddle.
    view->actionTurnOverCardAtY(2.2f);
    Node* back = find(card, "back");
    // It turns about its centre, where its anchor is, and stays where the table laid it.
    const engine::Vec2 centre = card->convertToWorldSpace(Vec2(30, 42));
    EXPECT_EQ(centre, Vec2(300, 200));
    // isVisible tells a node's own flag: the back is already switched on while its hidden parent
    // keeps it off the screen.
    EXPECT_FALSE(card->isVisible());
    EXPECT_TRUE(back->isVisible());
    seconds(2.1f);
    EXPECT_FALSE(card->isVisible());
    seconds(0.35f);  // 2.45 s: a quarter of the first half-turn done
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(back->isVisible());
    // 0.25 s of the 0.5 s narrowing gives 45 of 90 degrees. One frame of 1/60 s turns the card by
    // 3 degrees, so the tolerance of 4 covers a step more or less.
    EXPECT_NEAR(card->getCameraAngleZ(), 45, 4);
    EXPECT_EQ(card->convertToWorldSpace(Vec2(30, 42)), centre);
    seconds(0.3f);  // 2.75 s: past edge-on, the face is turning in
    EXPECT_FALSE(back->isVisible());
    // The second half runs from 270 to 360, not on from 90, so the face opens the right way round.
    // At 2.75 s it is near 279.
    EXPECT_GT(card->getCameraAngleZ(), 270);
    EXPECT_LT(card->getCameraAngleZ(), 360);
    seconds(0.5f);  // 3.25 s: done
    EXPECT_NEAR(card->getCameraAngleZ(), 360, 0.01);
    EXPECT_EQ(card->getNumberOfRunningActions(), 0u);
    EXPECT_TRUE(card->isVisible());
    EXPECT_FALSE(back->isVisible());
    EXPECT_EQ(frameOf(card, "rank"), "card_rank_q_black.png");
    EXPECT_EQ(card->getPosition(), Vec2(300, 200));
}

TEST_F(CardViewTest, CardRemovedWhileItTurnsLeavesNothingBehind) {
    // With no delay, 0.1 and 0.45 fall in the narrowing, 0.5 at the change from back to face and
    // 0.75 in the widening.
    for (float removeAt : {0.1f, 0.45f, 0.5f, 0.75f}) {
        Node* root = kel::KelDirector::getInstance()->addNode(scene, "layout/card.kel", nullptr);
        auto* turning = dynamic_cast<CardSpriteController*>(root->getComponent("CardSpriteController"));
        turning->onCreate(7);
        turning->actionTurnOverCardAtY(0);
        seconds(removeAt);
        root->removeFromParent();
        // Longer than the whole turn of 1 s, so a step left behind by the removed card would come
        // due here. The test passes by getting through without a crash.
        seconds(1.5f);
    }
    SUCCEED();
}
