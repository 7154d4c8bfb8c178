// Renders the seat, card and chat views as the table shows them, into PNGs in the build folder
// (table-views-*.png) for a look, and checks that each picture shows what it should where it should.
#include "engine/render/OffscreenTarget.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "table/CardSpriteController.h"
#include "table/ChatController.h"
#include "table/PlayerSpriteController.h"
#include "tests/table_views/TableViewsSupport.h"

using engine::Node;
using engine::Vec2;
using table::CardSpriteController;
using table::PlayerSpriteController;

namespace {

class PicturesTest : public TableViewTest {
  protected:
    void SetUp() override {
        TableViewTest::SetUp();
        auto* bg = engine::Sprite::create("images/table_bg.png");
        ASSERT_NE(bg, nullptr);
        bg->setAnchorPoint(Vec2(0, 0));
        bg->setScale(2);
        scene->addChild(bg, -1);
    }
    PlayerSpriteController* seat(Vec2 at, const std::string& name, int chips, int gender) {
        Node* root = nullptr;
        auto* view = load<PlayerSpriteController>("layout/player.kel", &root);
        root->setPosition(at);
        view->setPortrait("", gender);
        view->setNickname(name);
        view->setNicknamePos(at.y > 384 ? 1 : 0);
        view->setRemainChipLabel(chips);
        return view;
    }
    Node* chips(Vec2 at, int amount) {
        Node* root = kel::KelDirector::getInstance()->addNode(scene, "layout/chip.kel", nullptr);
        root->setPosition(at);
        if (auto* l = dynamic_cast<engine::Label*>(find(root, "chip_num")))
            l->setString(std::to_string(amount));
        return root;
    }
    CardSpriteController* card(Vec2 at, int number, Node** root) {
        auto* view = load<CardSpriteController>("layout/card.kel", root);
        (*root)->setPosition(at);
        view->onCreate(number);
        return view;
    }
    std::string out(const std::string& name) {
        return std::string(KEL_TEST_BINARY_DIR) + "/table-views-" + name;
    }
    // The colour at a design point (y up), as drawn.
    static engine::Color4B at(engine::OffscreenTarget& target, Vec2 p) {
        return target.canvas().pixel(int(p.x), target.canvas().height() - 1 - int(p.y));
    }
};

}  // namespace

TEST_F(PicturesTest, SeatsCardsAndChipsMidHand) {
    auto* self = seat(Vec2(512, 130), "我自己", 15800, 0);
    self->showHoleCardsAtRight(true, {51, 47});
    self->setCardType("两对");
    self->setStatue(table::PLAYER_CALL);
    auto* other = seat(Vec2(170, 420), "小红", 9200, 1);
    other->showHoleCardsAtRight(false, {-1, -1});
    other->setStatue(table::PLAYER_THINKING);
    auto* winner = seat(Vec2(512, 640), "老王", 32000, 0);
    winner->showHoleCardAtCenter(false, {35, 22});
    winner->setHolecardDark(true, 11);
    winner->setOverCardType(8);
    winner->setPlayerWin();
    winner->setAddChipLabel(2400);
    auto* folded = seat(Vec2(854, 420), "阿强", 500, 0);
    folded->setStatue(table::PLAYER_FOLD);
    folded->setOpacityDark(true);
    folded->showChatMsg("冲动是魔鬼，冷静哦", 6);
    chips(Vec2(512, 240), 400);
    chips(Vec2(512, 330), 2400);
    Node* public0 = nullptr;
    card(Vec2(360, 412), 12, &public0);
    Node* public1 = nullptr;
    card(Vec2(450, 412), 37, &public1);
    Node* turning = nullptr;
    card(Vec2(540, 412), 49, &turning)->actionTurnOverCardAtY(0);
    seconds(0.35f);  // the back is part-way to edge-on
    engine::OffscreenTarget target(1024, 768);
    ASSERT_TRUE(target.renderToPng(out("seats.png")));
    // The turning card is narrower than a flat one: its back shows only around its centre.
    engine::Color4B mid = at(target, Vec2(540, 412));
    engine::Color4B edge = at(target, Vec2(512, 412));
    EXPECT_GT(mid.b, 120);   // blue back near the centre
    EXPECT_LT(edge.b, 120);  // table felt where a flat card's edge would be
    seconds(1.0f);
    ASSERT_TRUE(target.renderToPng(out("seats-later.png")));
    engine::Color4B face = at(target, Vec2(518, 378));
    EXPECT_GT(face.r, 200);  // the white face, turned up and as wide as ever
    EXPECT_GT(face.b, 200);
}

TEST_F(PicturesTest, ChatPanelOverTheTable) {
    table::ChatController::fillQuickPhrases();
    Node* panel = nullptr;
    auto* chat = load<table::ChatController>("layout/chat.kel", &panel);
    ASSERT_NE(chat, nullptr);
    frames(1);
    engine::OffscreenTarget target(1024, 768);
    ASSERT_TRUE(target.renderToPng(out("chat-phrases.png")));
    tap(find(panel, "chatExpTab"));
    seconds(0.3f);
    ASSERT_TRUE(target.renderToPng(out("chat-emoticons.png")));
    EXPECT_EQ(chat->getActiveTab(), 1);
}
