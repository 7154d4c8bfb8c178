// What the table tells at a glance and how its passing panels go: the stakes by the menu, the shop offered
// when the stack is gone, the menu and the player panel closing when they have done their part.
#include "TableFixture.h"

#include "engine/ui/Button.h"

namespace {

using TableGlance = tabletest::TableTest;

TEST_F(TableGlance, TheTableNameAndTheZonesBlindsStandByTheMenu) {
    zone.name = "新手场";
    zone.betScore = 5;
    open();
    EXPECT_EQ(text("stakesLabel"), "盲注 5/10");
    EXPECT_EQ(text("tableNameLabel"), "新手场 · 1号桌");
    EXPECT_TRUE(visible("stakesLabel"));
}

// The server's alert that the stack no longer covers the table offers the shop; another alert is a plain
// message.
TEST_F(TableGlance, AnAlertAskingForATopUpOffersTheShop) {
    open();
    deliver(R"({"7":23,"35":"您的筹码不足，请充值后再来！"})");
    engine::Node* dialog = find("confirmDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text("msg", dialog), "您的筹码不足，请充值后再来！");
    auto* ok = dynamic_cast<engine::ui::Button*>(find("ok", dialog));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getTitleText(), "去商城");
    tapAt(ok->convertToWorldSpace(
        engine::Vec2(ok->getContentSize().width / 2, ok->getContentSize().height / 2)));
    frames(2);
    EXPECT_EQ(find("confirmDialog"), nullptr);
    EXPECT_NE(find("chargeDialog"), nullptr);

    deliver(R"({"7":23,"35":"桌子已满"})");
    EXPECT_NE(find("messageDialog"), nullptr);
    EXPECT_EQ(find("confirmDialog"), nullptr);
}

TEST_F(TableGlance, TheMenuClosesWhenTheSettingsOpenAndThePanelOnATouchOutside) {
    open();
    click("menu");
    EXPECT_TRUE(visible("menuDialog"));
    click("setting");
    frames(2);
    ASSERT_NE(find("optionDialog"), nullptr);
    EXPECT_FALSE(visible("menuDialog"));
    click("optionClose");
    frames(2);
    EXPECT_EQ(find("optionDialog"), nullptr);
    EXPECT_FALSE(visible("menuDialog"));

    deliver(info(1, playerObject(502, 2)));
    deliver(R"({"7":10,"2":502,"16":"玩家502","17":1,"10":4321})");
    engine::Node* panel = controller->getPlayerInfoPanel();
    ASSERT_NE(panel, nullptr);
    // The panel stands in the middle of the screen; a touch beside it, on the felt, closes it.
    engine::Node* box = find("infoPanel", panel);
    const engine::Vec2 middle = box->convertToWorldSpace(
        engine::Vec2(box->getContentSize().width / 2, box->getContentSize().height / 2));
    EXPECT_NEAR(middle.x, engine::Director::getInstance()->getWinSize().width / 2, 1);
    tapAt(middle + engine::Vec2(0, box->getContentSize().height / 2 + 20));
    frames(2);
    EXPECT_EQ(controller->getPlayerInfoPanel(), nullptr);
}

// "游戏开局中" shows while the blinds go in: its strip meets no bet, pot or public card, and lies under the
// seats and the flying cards.
TEST_F(TableGlance, TheStartNoticeKeepsClearOfCardsAndChips) {
    open();
    deliver(info(1, playerObject(502, 2) + "," + playerObject(503, 3) + "," + playerObject(504, 4) + "," +
                        playerObject(505, 5) + "," + playerObject(506, 6)));
    deliver(R"({"7":4,"5":1,"32":2})");
    for (int id : {502, 503, 504, 505, 506})
        deliver("{\"7\":3,\"2\":" + std::to_string(id) + R"(,"10":900,"22":10,"23":10,"18":1,"11":[0]})");
    deliver(R"({"7":15,"36":1,"26":[0,13,26],"11":[50]})");
    deliver(R"({"7":4,"5":1,"32":2})");
    frames(2);
    EXPECT_EQ(text("topNotice"), "游戏开局中");
    engine::Node* strip = find("topNoticeBg");
    ASSERT_TRUE(strip->isVisible());
    auto box = [](engine::Node* n) {
        const engine::Vec2 a = n->convertToWorldSpace(engine::Vec2());
        const engine::Size s = n->getContentSize();
        const engine::Vec2 b = n->convertToWorldSpace(engine::Vec2(s.width, s.height));
        return engine::Rect(a.x, a.y, b.x - a.x, b.y - a.y);
    };
    // This hand's blinds, and last hand's board and pot where they stood.
    for (int id : {502, 503, 504, 505, 506})
        deliver("{\"7\":3,\"2\":" + std::to_string(id) + R"(,"10":900,"22":10,"23":10,"18":1,"11":[0]})");
    frames(30);
    int checked = 0;
    for (int id : {502, 503, 504, 505, 506})
        if (engine::Node* bet = player(id)->betNode.get()) {
            ++checked;
            EXPECT_FALSE(box(strip).intersectsRect(box(bet))) << id;
        }
    EXPECT_EQ(checked, 5);
    const engine::Vec2 board = find("publicCard0")->getPosition();
    const engine::Rect cards(board.x, board.y, 89 * 4 + 60, 84);
    EXPECT_FALSE(box(strip).intersectsRect(cards));
    const engine::Vec2 pot = find("potChip1")->getPosition();
    EXPECT_FALSE(box(strip).intersectsRect(engine::Rect(pot.x - 60 - 180, pot.y - 17, 120 + 360, 34)));
    EXPECT_LT(strip->getLocalZOrder(), find("table")->getLocalZOrder());
}

// Each bet stands in front of its own seat: nearer to it than to any other, on no seat, on no other bet and
// off the board.
TEST_F(TableGlance, EveryBetStandsInFrontOfItsOwnSeat) {
    open();
    deliver(info(1, playerObject(502, 2) + "," + playerObject(503, 3) + "," + playerObject(504, 4) + "," +
                        playerObject(505, 5) + "," + playerObject(506, 6)));
    deliver(R"({"7":4,"5":1,"32":2})");
    const int ids[] = {502, 503, 504, 505, 506};
    for (int id : ids)
        deliver("{\"7\":3,\"2\":" + std::to_string(id) + R"(,"10":900,"22":10,"23":10,"18":1,"11":[0]})");
    frames(30);
    auto box = [](engine::Node* n) {
        const engine::Vec2 a = n->convertToWorldSpace(engine::Vec2());
        const engine::Size s = n->getContentSize();
        const engine::Vec2 b = n->convertToWorldSpace(engine::Vec2(s.width, s.height));
        return engine::Rect(a.x, a.y, b.x - a.x, b.y - a.y);
    };
    const engine::Vec2 board = find("publicCard0")->getPosition();
    const engine::Rect cards(board.x, board.y, 89 * 4 + 60, 84);
    for (int id : ids) {
        SCOPED_TRACE(id);
        engine::Node* bet = player(id)->betNode.get();
        ASSERT_NE(bet, nullptr);
        const engine::Rect mine = box(bet);
        EXPECT_FALSE(mine.intersectsRect(cards));
        const float own = bet->getPosition().distance(player(id)->seatNode->getPosition());
        for (int other : ids) {
            EXPECT_FALSE(mine.intersectsRect(box(player(other)->seatNode.get()))) << "on the seat of " << other;
            if (other == id) continue;
            EXPECT_FALSE(mine.intersectsRect(box(player(other)->betNode.get()))) << "on the bet of " << other;
            EXPECT_LT(own, bet->getPosition().distance(player(other)->seatNode->getPosition())) << other;
        }
    }
}

}  // namespace
