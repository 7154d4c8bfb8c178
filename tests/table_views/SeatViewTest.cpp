/*
 * Loads one seat from layout/player.kel, calls its PlayerSpriteController and checks what became
 * of the nodes underneath: visibility, position, scale, opacity, sprite frame and label text. The
 * fixture builds a new seat for each test, and the tests find nodes by name from the seat's root.
 * Timed effects are checked by letting seconds() or frames() pass between the call and the check,
 * so the order of calls and waits matters. Expected positions are in the seat's own space, while
 * the seat's own y decides which side of it the bubble and the rising chips use.
 */
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "table/CardSpriteController.h"
#include "table/HandClass.h"
#include "table/PlayerSpriteController.h"
#include "tests/table_views/TableViewsSupport.h"

using engine::Label;
using engine::Node;
using engine::Sprite;
using engine::Vec2;
using table::PlayerSpriteController;

namespace {

// A null node, a node that is no sprite and a sprite without a frame all give "", so a wrong node
// shows up as a failed comparison instead of a crash.
std::string frameOf(Node* node) {
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (!sprite || !sprite->getSpriteFrame()) return "";
    return sprite->getSpriteFrame()->getName();
}

class SeatViewTest : public TableViewTest {
  protected:
    // Places the seat at y 150, a lower seat; tests that need an upper one move it. If the view
    // doesn't load, the ASSERT leaves SetUp early and gtest skips the test body.
    void SetUp() override {
        TableViewTest::SetUp();
        view = load<PlayerSpriteController>("layout/player.kel", &seat);
        ASSERT_NE(view, nullptr);
        seat->setPosition(Vec2(512, 150));
    }
    Node* node(const std::string& name) { return find(seat, name); }
    // The marker for a missing label differs from "", so an absent node can't be mistaken for an
    // empty text.
    std::string text(const std::string& name) {
        auto* label = dynamic_cast<Label*>(node(name));
        return label ? label->getString() : "<no label>";
    }
    Node* seat = nullptr;
    PlayerSpriteController* view = nullptr;
};

}  // namespace

// The other tests reach these nodes by name and cast them, so both the name and the kind are
// checked. The containers in the third list need only exist.
TEST_F(SeatViewTest, LayoutNamesEveryNodeOfTheSeat) {
    for (const char* name : {"portrait", "status", "card_poker_hand", "win", "winbg", "raise_chips_bg",
                             "raise_chips_icon", "chat_bg"})
        EXPECT_NE(dynamic_cast<Sprite*>(node(name)), nullptr) << name;
    for (const char* name : {"nickname", "remain_chips_label", "add_chips_label", "card_type_label",
                             "raise_chips_label", "chat_text"})
        EXPECT_NE(dynamic_cast<Label*>(node(name)), nullptr) << name;
    for (const char* name : {"card_show", "card_font", "card_back", "thinking"})
        EXPECT_NE(node(name), nullptr) << name;
    // A fresh seat shows no cards, marks or bubbles.
    for (const char* name : {"card_show", "card_font", "card_back", "card_type_label", "card_poker_hand",
                             "win", "winbg", "add_chips_label", "raise_chips_bg", "chat_bg", "status"})
        EXPECT_FALSE(node(name)->isVisible()) << name;
}

TEST_F(SeatViewTest, DefaultPortraitByGenderAndNamedFramesScaledToTheBox) {
    view->setPortrait("", 1);
    EXPECT_EQ(frameOf(node("portrait")), "block_player_girl.png");
    view->setPortrait("", 0);
    EXPECT_EQ(frameOf(node("portrait")), "block_player_boy.png");
    // A given frame name wins over the gender: 0 is passed here, and the girl's icon still
    // appears.
    view->setPortrait("icon_user_girl.png", 0);  // a 64 x 64 frame
    Node* portrait = node("portrait");
    EXPECT_EQ(frameOf(portrait), "icon_user_girl.png");
    // Each axis is stretched by itself to a box of 130 x 127: a 64 x 64 frame gets 130 / 64 = 2.03
    // across and 127 / 64 = 1.98 up.
    EXPECT_FLOAT_EQ(portrait->getScaleX(), 130.0f / 64);
    EXPECT_FLOAT_EQ(portrait->getScaleY(), 127.0f / 64);
}

TEST_F(SeatViewTest, NicknameChipsAndNicknamePositions) {
    view->setNickname("小明");
    EXPECT_EQ(text("nickname"), "小明");
    EXPECT_TRUE(node("nickname")->isVisible());
    view->setRemainChipLabel(12500);
    EXPECT_EQ(text("remain_chips_label"), "12500");
    view->setNicknamePos(1);
    EXPECT_FLOAT_EQ(node("nickname")->getPositionY(), 150);
    // Only 0 and 1 are positions. 2 and -1 are ignored, so the nickname stays at the 150 set by
    // position 1.
    view->setNicknamePos(2);
    view->setNicknamePos(-1);
    EXPECT_FLOAT_EQ(node("nickname")->getPositionY(), 150);
    view->setNicknamePos(0);
    EXPECT_FLOAT_EQ(node("nickname")->getPositionY(), -10);
}

// "+n" rises outside the seat, on the side away from the nickname (above a lower seat, below an upper
// one), clear of the win badge and the hand title; a second rise starts from the beginning.
TEST_F(SeatViewTest, AddChipLabelRisesOutsideTheSeatAndIsParked) {
    // The seat is at y 150, so the label starts at (63, 165) and moves up. Half a second later it
    // must be on its way, between 165 and 190.
    view->setAddChipLabel(1800);
    Node* label = node("add_chips_label");
    EXPECT_EQ(text("add_chips_label"), "+1800");
    EXPECT_TRUE(label->isVisible());
    seconds(0.5f);
    EXPECT_TRUE(label->isVisible());
    EXPECT_GT(label->getPositionY(), 165);
    EXPECT_LT(label->getPositionY(), 190);
    view->setAddChipLabel(200);  // again while rising: from the start
    EXPECT_EQ(label->getPosition(), Vec2(63, 165));
    // The wait counts from the second call. Just over a second later the rise is done, and the
    // label is hidden and back at its start, ready for the next one.
    seconds(1.05f);
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(label->getPosition(), Vec2(63, 165));

    // At y 636 this is an upper seat: the label now starts at -22 and moves down, so its y falls
    // below that.
    seat->setPositionY(636);
    view->setAddChipLabel(50);
    seconds(0.5f);
    EXPECT_LT(label->getPositionY(), -22);
    seconds(0.55f);
    EXPECT_EQ(label->getPosition(), Vec2(63, -22));
}

// At the show-down the hand title, the win badge ("赢") and the rising "+n" never overlap, on a lower and
// on an upper seat, whatever the badge's pulse scale.
TEST_F(SeatViewTest, ShowDownMarksNeverOverlap) {
    // Both passes use the same view, so the second one also shows that a new show-down replaces
    // the marks of the first.
    for (float seatY : {150.0f, 636.0f}) {
        seat->setPositionY(seatY);
        view->showHoleCardAtCenter(true, {12, 51});
        view->setOverCardType(9);
        view->setPlayerWin();
        view->setAddChipLabel(12000);
        EXPECT_EQ(text("winText"), "赢");
        Node* win = node("win");
        Node* title = node("card_poker_hand");
        Node* add = node("add_chips_label");
        EXPECT_FALSE(node("status")->isVisible());
        // Samples are taken at 0, 0.08, 0.16 and so on up to 12 x 0.08 = 0.96 seconds, which
        // follows the label through its rise of about a second.
        for (int step = 0; step <= 12; ++step) {
            // The running pulse changes the scale as time passes, so it is set again before each
            // measurement to compare the badge at its widest.
            win->setScale(1.0f);  // the pulse's largest
            engine::Rect w = win->getBoundingBox(), t = title->getBoundingBox(), a = add->getBoundingBox();
            // An empty box would overlap nothing and let the checks below pass for no reason. The
            // product is above zero only if none of these sizes is zero.
            ASSERT_GT(a.size.width * a.size.height * t.size.width * w.size.width, 0);
            EXPECT_FALSE(w.intersectsRect(t)) << seatY;
            EXPECT_FALSE(w.intersectsRect(a)) << seatY << " at " << step;
            EXPECT_FALSE(t.intersectsRect(a)) << seatY << " at " << step;
            seconds(0.08f);
        }
        // Lets the rise and the pulse run out before the seat is moved for the next pass.
        seconds(0.5f);
    }
}

TEST_F(SeatViewTest, StatusIconsForEveryActionStatus) {
    // Indexed by the status value. Two icons serve two statuses each: 1 and 6 show the call icon,
    // 5 and 7 the thinking icon.
    const char* icons[] = {"icon_status_fold.png",  "icon_status_call.png",     "icon_status_check.png",
                           "icon_status_raise.png", "icon_status_allin.png",    "icon_status_thinking.png",
                           "icon_status_call.png",  "icon_status_thinking.png", "icon_status_waiting.png"};
    for (int status = 0; status < 9; ++status) {
        view->setStatue(table::PlayerChipsAction(status));
        EXPECT_EQ(frameOf(node("status")), icons[status]) << status;
        EXPECT_TRUE(node("status")->isVisible());
        EXPECT_TRUE(logged(std::string("setStatue==") + icons[status]));
    }
    // 9 is one past the last status; the seat still shows the waiting icon that 8 put there.
    view->setStatue(table::PlayerChipsAction(9));
    EXPECT_EQ(frameOf(node("status")), "icon_status_waiting.png");
}

TEST_F(SeatViewTest, DarkSeatDimsPortraitLabelsAndCardsAlike) {
    view->showHoleCardsAtRight(true, {5, 18});
    view->setOpacityDark(true);
    frames(1);
    // The seat's own opacity is set, and its children follow through their displayed opacity. With
    // their own value left at 255 they come out at 255 x 50 / 255 = 50.
    EXPECT_EQ(seat->getOpacity(), 50);
    for (const char* name : {"portrait", "nickname", "remain_chips_label", "seatFrame"})
        EXPECT_EQ(node(name)->getDisplayedOpacity(), 50) << name;
    // The card face lies deeper, inside a card added under card_font, so this checks that the
    // dimming passes through nested nodes created at run time.
    Node* face = find(node("card_font"), "font");
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->getDisplayedOpacity(), 50);
    view->setOpacityDark(false);
    frames(1);
    EXPECT_EQ(node("portrait")->getDisplayedOpacity(), 255);
    EXPECT_EQ(face->getDisplayedOpacity(), 255);
}

TEST_F(SeatViewTest, HandClassTextAndTitleImage) {
    view->setCardType("两对");
    EXPECT_EQ(text("card_type_label"), "两对");
    EXPECT_TRUE(node("card_type_label")->isVisible());
    EXPECT_TRUE(logged("PlayerSpriteController type==两对"));

    // Hand classes start at 1, so 0 and negative values show no title. The numbers run from the
    // strongest hand, 1 for the royal flush, to the weakest, 10 for the high card.
    view->setOverCardType(0);
    view->setOverCardType(-3);
    EXPECT_FALSE(node("card_poker_hand")->isVisible());
    view->setOverCardType(10);
    EXPECT_EQ(frameOf(node("card_poker_hand")), "title_0_highcard.png");
    EXPECT_TRUE(node("card_poker_hand")->isVisible());
    EXPECT_TRUE(logged("cardsType==title_0_highcard.png"));
    view->setOverCardType(1);
    EXPECT_EQ(frameOf(node("card_poker_hand")), "title_0_royalflush.png");
    // The text names use the same numbering as the title images, so 10 is the high card in both.
    EXPECT_STREQ(table::HandClass::name(10), "高牌");
}

TEST_F(SeatViewTest, WinMarkPulsesAndSettles) {
    view->setPlayerWin();
    EXPECT_TRUE(node("win")->isVisible());
    EXPECT_TRUE(node("winbg")->isVisible());
    // The badge peaks at scale 1.0 after 0.2 seconds, shrinks to 0.7 by 0.4 and has settled at 0.8
    // by 0.7. The tolerance allows for frame steps that don't end exactly on those times.
    seconds(0.2f);
    EXPECT_NEAR(node("win")->getScaleX(), 1.0f, 0.01f);
    seconds(0.2f);
    EXPECT_NEAR(node("win")->getScaleX(), 0.7f, 0.01f);
    seconds(0.3f);
    EXPECT_NEAR(node("win")->getScaleX(), 0.8f, 0.01f);
}

TEST_F(SeatViewTest, ViewerHoleCardsAreFacesBesideThePortrait) {
    // Puts up marks of a finished hand first, so the checks below prove that dealing new hole
    // cards hides them.
    view->setOverCardType(3);
    view->setPlayerWin();
    view->showHoleCardsAtRight(true, {49, 12});
    Node* font = node("card_font");
    EXPECT_TRUE(font->isVisible());
    EXPECT_FALSE(node("card_back")->isVisible());
    for (const char* name : {"card_type_label", "card_poker_hand", "win", "winbg"})
        EXPECT_FALSE(node(name)->isVisible()) << name;
    EXPECT_EQ(frameOf(node("status")), "icon_status_waiting.png");
    EXPECT_EQ(font->getLocalZOrder(), 101);
    ASSERT_EQ(font->getChildrenCount(), 2u);
    Node* first = font->getChildren()[0];
    Node* second = font->getChildren()[1];
    EXPECT_EQ(first->getPosition(), Vec2(0, 0));
    // The second card lies 25 to the right of the first and partly over it.
    EXPECT_EQ(second->getPosition(), Vec2(25, 0));
    EXPECT_FLOAT_EQ(first->getScaleX(), 0.85f);
    EXPECT_EQ(first->getAnchorPoint(), Vec2(0, 0));
    // Both faces fit a rank of number % 13 counted up from the two: 49 % 13 = 10 is the queen, 12
    // % 13 = 12 the ace.
    EXPECT_EQ(frameOf(find(first, "rank")), "card_rank_q_black.png");
    EXPECT_EQ(frameOf(find(second, "rank")), "card_rank_a_red.png");

    // Dealt again: the old faces go.
    view->showHoleCardsAtRight(true, {-1, 0});
    // -1 stands for no card and is skipped, while 0 is a real card. The remaining card keeps the
    // second place at x 25 instead of moving up to the first.
    ASSERT_EQ(font->getChildrenCount(), 1u);
    EXPECT_EQ(font->getChildren()[0]->getPosition(), Vec2(25, 0));
}

TEST_F(SeatViewTest, OtherPlayersShowBacksOnly) {
    view->showHoleCardsAtRight(false, {49, 12});
    EXPECT_FALSE(node("card_font")->isVisible());
    // The numbers passed for another player must not turn into faces, not even hidden ones: no
    // child is added.
    EXPECT_EQ(node("card_font")->getChildrenCount(), 0u);
    EXPECT_TRUE(node("card_back")->isVisible());
    EXPECT_EQ(frameOf(node("status")), "icon_status_waiting.png");
}

TEST_F(SeatViewTest, ShowDownCardsAndTheirDarkening) {
    // Shows the cards beside the portrait and a hand text first, so that the show-down has
    // something to hide.
    view->showHoleCardsAtRight(true, {1, 2});
    view->setCardType("对子");
    view->showHoleCardAtCenter(true, {40, 27});
    for (const char* name : {"card_font", "card_back", "card_type_label"})
        EXPECT_FALSE(node(name)->isVisible()) << name;
    Node* show = node("card_show");
    EXPECT_TRUE(show->isVisible());
    ASSERT_EQ(show->getChildrenCount(), 2u);
    // The cards are tagged 10 for the left and 11 for the right; setHolecardDark picks its card by
    // the same numbers.
    Node* left = show->getChildByTag(10);
    Node* right = show->getChildByTag(11);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->getPosition(), Vec2(-3, -8));
    EXPECT_EQ(right->getPosition(), Vec2(22, -8));
    EXPECT_FLOAT_EQ(right->getScaleY(), 0.95f);
    EXPECT_EQ(frameOf(find(left, "rank")), "card_rank_3_black.png");

    // Darkening swaps the background frame of the tagged card only; the other keeps its normal
    // front.
    view->setHolecardDark(true, 11);
    EXPECT_EQ(frameOf(right->getChildByName("font")), "card_bg_2.png");
    EXPECT_EQ(frameOf(left->getChildByName("font")), "card_front.png");
    view->setHolecardDark(true, 12);  // no such card
    view->setHolecardDark(true, 0);
    EXPECT_EQ(frameOf(left->getChildByName("font")), "card_front.png");

    // Missing numbers are skipped; a second show-down replaces the first.
    view->showHoleCardAtCenter(false, {-1, 30});
    ASSERT_EQ(show->getChildrenCount(), 1u);
    // The tag follows the place in the list, not the count of cards shown: with the first number
    // missing, the single card still gets 11.
    EXPECT_NE(show->getChildByTag(11), nullptr);
}

TEST_F(SeatViewTest, SpeechBubbleBelowTopSeatsAboveBottomOnesForThreeSeconds) {
    // 384 and 385 sit on either side of the limit: a seat above 384 has its bubble at y 6, and one
    // at 384 or lower has it at 133.
    struct Case {
        float seatY, bubbleY;
    } cases[] = {{600, 6}, {385, 6}, {384, 133}, {150, 133}};
    for (const Case& c : cases) {
        seat->setPositionY(c.seatY);
        view->showChatMsg("冲动是魔鬼，冷静哦", 6);
        EXPECT_TRUE(node("chat_bg")->isVisible());
        EXPECT_EQ(text("chat_text"), "冲动是魔鬼，冷静哦");
        EXPECT_FLOAT_EQ(node("chat_bg")->getPositionY(), c.bubbleY) << c.seatY;
    }
    // No time passes in the loop, so the wait counts from the last message: still visible at 2.9
    // seconds, gone at 3.1.
    seconds(2.9f);
    EXPECT_TRUE(node("chat_bg")->isVisible());
    seconds(0.2f);
    EXPECT_FALSE(node("chat_bg")->isVisible());
}

TEST_F(SeatViewTest, RaiseChipsDisplayPositionsIconAndAmount) {
    view->setRaiseChipsBGPos(table::RAISE_CHIPS_POS_TOP);
    EXPECT_EQ(node("raise_chips_bg")->getPosition(), Vec2(54, 184));
    view->setRaiseChipsBGPos(table::RAISE_CHIPS_POS_BOTTOM);
    EXPECT_EQ(node("raise_chips_bg")->getPosition(), Vec2(54, -20));
    view->setRaiseChipsLabel(400);
    EXPECT_EQ(text("raise_chips_label"), "400");
    view->setRaiseChipsIcon("images/table_bg.png");
    auto* icon = dynamic_cast<Sprite*>(node("raise_chips_icon"));
    ASSERT_NE(icon->getTexture(), nullptr);
    // The width belongs to the new image, which shows that the path was loaded as an image file
    // and replaced the icon's texture.
    EXPECT_EQ(icon->getTexture()->getPixelsWide(), 512);
    // The three room animations are no-ops.
    view->actionEnterRoom();
    view->actionThinking(3);
    view->actionLeaveRoom();
}

// A player leaves while his seat's timed actions run: the seat goes with them, nothing fires later.
TEST_F(SeatViewTest, SeatRemovedWhileItsActionsRun) {
    // The times hit different stages: before any time has passed, twice during the rise and the
    // pulse, and at 2 seconds, when the speech bubble's three are still running.
    for (float removeAt : {0.0f, 0.1f, 0.5f, 2.0f}) {
        // Each pass adds a seat of its own and leaves the fixture's alone. seatView belongs to
        // that node and must not be used after the removal.
        Node* root = kel::KelDirector::getInstance()->addNode(scene, "layout/player.kel", nullptr);
        auto* seatView = dynamic_cast<PlayerSpriteController*>(root->getComponent("PlayerSpriteController"));
        seatView->setAddChipLabel(100);
        seatView->setPlayerWin();
        seatView->showChatMsg("hi", 1);
        seatView->showHoleCardAtCenter(true, {3, 4});
        seconds(removeAt);
        root->removeFromParent();
        // Longer than the bubble's three seconds, so a timer that outlived its seat would fire
        // within this wait.
        seconds(3.5f);
    }
    // There is no value to compare: the test passes by getting here without a crash.
    SUCCEED();
}
