// The table's frame against the loopback game peer: the address, the acknowledgement rules on the wire,
// the snapshot and chairs, joins, sitting, standing, leaving, the clock, the panel and the tabs.
#include "TableFixture.h"
#include "table/PlayerSpriteController.h"

using namespace tabletest;

TEST_F(TableTest, ConnectsToTheRewrittenAddressAndAcknowledgesByTheRules) {
    open();
    ASSERT_EQ(peer.targets().size(), 1u);
    EXPECT_EQ(peer.targets()[0], "/TolvSocketBean/1;jsessionid=TOKEN1");
    EXPECT_TRUE(logged("url==" + peer.url("/GameTolvSocketBean/1") + ";jsessionid=***"));
    EXPECT_TRUE(logged("url1==" + peer.url("/TolvSocketBean/1") + ";jsessionid=***"));
    for (const auto& line : logLines)
        EXPECT_EQ(line.find("TOKEN1"), std::string::npos) << line;

    peer.send(R"({"7":21,"1":5})");
    ASSERT_TRUE(pumpUntil([&] { return peer.frameCount() >= 1; }));
    peer.send(R"({"7":9})");
    peer.send(R"({"7":0,"1":4})");
    peer.send(R"({"1":4})");
    peer.send(R"({"7":"19"})");
    peer.send(R"({"7":13,"1":7})");
    ASSERT_TRUE(pumpUntil([&] { return peer.frameCount() >= 3; }));
    pumpUntil([&] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(peer.frames(),
              (std::vector<std::string>{R"({"7":22,"1":5})", R"({"7":22,"1":0})", R"({"7":22,"1":7})"}));
    // The ping is neither logged nor dispatched.
    for (const auto& line : logLines)
        EXPECT_EQ(line.find("type == ping"), std::string::npos);
}

TEST_F(TableTest, SeatedViewerSitsAtChairZeroAndOthersFollowInServerOrder) {
    open();
    deliver(info(4, playerObject(505, 5) + "," + playerObject(506, 6) + "," + playerObject(507, 1) + "," +
                        playerObject(508, 2) + "," + playerObject(509, 3)));
    ASSERT_EQ(controller->getPlayers().size(), 6u);
    EXPECT_EQ(player(501)->chair, 0);
    const int expected[] = {1, 2, 3, 4, 5};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(player(505 + i)->chair, expected[i]) << 505 + i;
    // No slide: the seats stand at their chairs at once.
    const auto& chairs = controller->getChairPositions();
    EXPECT_EQ(player(507)->seatNode->getPosition(), chairs[3]);
    EXPECT_EQ(played("sound/goin.mp3"), 0);  // no hand in progress
    EXPECT_FALSE(visible("sitTab"));
    EXPECT_EQ(text("remain_chips_label", player(507)->seatNode.get()), "1000");
    EXPECT_EQ(text("topNotice"), "玩家［玩家509］进入房间");
}

TEST_F(TableTest, StandingViewerSeesSeatNumbersAsChairsAndTheSitTab) {
    open();
    deliver(info(0, playerObject(506, 6) + "," + playerObject(502, 2), 1));
    EXPECT_EQ(player(506)->chair, 0);
    EXPECT_EQ(player(502)->chair, 2);
    EXPECT_FALSE(player(501)->seatNode->isVisible());
    // A hand runs: each seated join of the snapshot plays the sound, none slides.
    EXPECT_EQ(played("sound/goin.mp3"), 2);
    EXPECT_TRUE(controller->isGameInProgress());
    // Not seated: the sit tab is there even between hands.
    EXPECT_TRUE(visible("sitTab"));
    click("sit");
    ASSERT_TRUE(pumpUntil([&] { return hasFrame(R"({"7":12})"); }));

    // The viewer takes seat 3: chair 0, "standup" enabled; the others move round with him (seat 6 would
    // otherwise stay on chair 0, under him) and slide to their new chairs.
    deliver(R"({"7":12,"2":501,"4":3,"10":2000})");
    EXPECT_EQ(player(501)->chair, 0);
    EXPECT_TRUE(player(501)->seatNode->isVisible());
    EXPECT_EQ(player(506)->chair, 3);
    EXPECT_EQ(player(502)->chair, 5);
    const auto& chairs = controller->getChairPositions();
    EXPECT_NE(player(506)->seatNode->getPosition(), chairs[3]);
    seconds(0.35f);
    EXPECT_EQ(player(506)->seatNode->getPosition(), chairs[3]);
    EXPECT_EQ(player(502)->seatNode->getPosition(), chairs[5]);
    EXPECT_EQ(player(501)->seatNode->getPosition(), chairs[0]);
    EXPECT_TRUE(widget("standup")->isEnabled());
    EXPECT_FALSE(visible("sitTab"));
    EXPECT_EQ(text("remain_chips_label", player(501)->seatNode.get()), "2000");

    // Standing up again: seat hidden off the table, the sit tab back, "standup" disabled.
    click("menu");
    click("standup");
    ASSERT_TRUE(pumpUntil([&] { return hasFrame(R"({"7":11})"); }));
    deliver(R"({"7":11,"2":501})");
    EXPECT_EQ(player(501)->position, -1);
    EXPECT_FALSE(player(501)->seatNode->isVisible());
    EXPECT_EQ(player(501)->seatNode->getPosition(), engine::Vec2(-500, -500));
    EXPECT_TRUE(visible("sitTab"));
    EXPECT_FALSE(widget("standup")->isEnabled());
    EXPECT_EQ(text("topNotice"), "玩家［我自己］已经站起");
    // Standing, seat numbers are chairs again.
    EXPECT_EQ(player(506)->chair, 0);
    EXPECT_EQ(player(502)->chair, 2);
    seconds(0.35f);
    EXPECT_EQ(player(506)->seatNode->getPosition(), chairs[0]);
}

TEST_F(TableTest, RefusedSeatShowsTheMessageAndUnknownPlayersAreIgnored) {
    open();
    deliver(info(0, playerObject(502, 2)));
    deliver(R"({"7":12,"2":501,"4":0})");
    EXPECT_TRUE(logged("show message 当前没有空余位置或者你的筹码不足，稍后试试！"));
    EXPECT_EQ(player(501)->position, 0);
    deliver(R"({"7":12,"2":999,"4":4})");
    deliver(R"({"7":11,"2":999})");
    deliver(R"({"7":5,"2":999})");
    EXPECT_EQ(controller->getPlayers().size(), 2u);
}

TEST_F(TableTest, JoinsSlideInAndLeavesSlideOutThenGo) {
    open();
    deliver(info(1, ""));
    // Between hands: slides in silently.
    deliver("{\"7\":18," + playerObject(503, 3).substr(1));
    engine::Node* seat = player(503)->seatNode.get();
    const engine::Vec2 chair = controller->getChairPositions()[2];
    EXPECT_NE(seat->getPosition(), chair);
    seconds(0.7f);
    EXPECT_EQ(seat->getPosition(), chair);
    EXPECT_EQ(played("sound/goin.mp3"), 0);
    deliver(R"({"7":4,"5":1,"32":1})");
    deliver("{\"7\":18," + playerObject(504, 4).substr(1));
    EXPECT_EQ(played("sound/goin.mp3"), 1);

    // Leaving: the record goes at once, the seat slides off the near edge and then goes.
    engine::RefPtr<engine::Node> keep(seat);
    deliver(R"({"7":5,"2":503})");
    EXPECT_EQ(text("topNotice"), "玩家［玩家503］离开房间");
    EXPECT_EQ(player(503), nullptr);
    EXPECT_NE(seat->getParent(), nullptr);
    seconds(0.7f);
    EXPECT_EQ(seat->getParent(), nullptr);
    EXPECT_EQ(seat->getPosition(), chair + engine::Vec2(0, chair.y > 384 ? 500 : -500));
}

TEST_F(TableTest, EmptyChairPicturesHideUnderSeatedPlayersAndComeBackWhenTheyLeave) {
    open();
    deliver(info(1, ""));
    deliver("{\"7\":18," + playerObject(503, 3).substr(1));
    // Chairs are looked at on the clock's once-a-second tick, and the seat slides in for 0.6 s: two seconds
    // hold a tick after the slide whatever the tick's phase.
    seconds(2.0f);
    EXPECT_FALSE(find("chair2")->isVisible());  // under the dimmed seat of a folded player it showed through
    EXPECT_TRUE(find("chair1")->isVisible());
    deliver(R"({"7":5,"2":503})");
    seconds(2.0f);
    EXPECT_TRUE(find("chair2")->isVisible());
}

TEST_F(TableTest, LeaveOfAPlayerWhoNeverSatMovesTheHiddenSeatAndRemovesTheRecord) {
    open();
    deliver(info(1, playerObject(502, 0)));
    engine::RefPtr<engine::Node> seat(player(502)->seatNode.get());
    EXPECT_EQ(seat->getPosition(), engine::Vec2(-500, -500));
    deliver(R"({"7":5,"2":502})");
    seconds(0.7f);
    EXPECT_EQ(player(502), nullptr);
    const engine::Vec2 chair0 = controller->getChairPositions()[0];
    EXPECT_EQ(seat->getPosition(), chair0 + engine::Vec2(0, -500));
}

TEST_F(TableTest, SilencePingsOncePerSecondAfterTheSendTimeoutAndGivesUpOnce) {
    open();
    // Ten seconds of silence with the defaults: pings 1 to 5 at seconds 6 to 10, nothing else.
    seconds(10.05f);
    // Waiting for the frames to cross the socket runs more frames (and a loaded machine may let a sixth
    // ping out meanwhile): the first five are what the ten seconds sent.
    ASSERT_TRUE(pumpUntil([&] { return peer.frameCount() >= 5; }));
    std::vector<std::string> sent = peer.frames();
    sent.resize(5);
    EXPECT_EQ(sent,
              (std::vector<std::string>{R"({"7":21,"1":"1"})", R"({"7":21,"1":"2"})", R"({"7":21,"1":"3"})",
                                        R"({"7":21,"1":"4"})", R"({"7":21,"1":"5"})"}));
    EXPECT_FALSE(logged("show message 抱歉，服务器出现异常，请确认网络正常连接！"));
    seconds(11.0f);
    EXPECT_EQ(loggedCount("show message 抱歉，服务器出现异常，请确认网络正常连接！"), 1);
    seconds(3.0f);
    EXPECT_EQ(loggedCount("show message 抱歉，服务器出现异常，请确认网络正常连接！"), 1);
    // Closing the message returns to the zone list.
    engine::Node* box = find("messageDialog");
    ASSERT_NE(box, nullptr);
    tapAt(engine::Vec2(512, 384));
    EXPECT_TRUE(logged("replaceScene layout/zone.kel TransitionMoveInL 0.200000"));
}

TEST_F(TableTest, AMessageResetsTheSilenceAndALostConnectionShowsTheMessageOnce) {
    open();
    seconds(4.5f);
    deliver(R"({"7":9})");
    seconds(4.5f);
    EXPECT_EQ(sentFrames().size(), 0u);  // 4 s of silence since the message
    peer.drop();
    ASSERT_TRUE(pumpUntil([&] { return logged("onInitWebSocket status 2"); }));
    EXPECT_EQ(loggedCount("show message 抱歉，服务器出现异常，请确认网络正常连接！"), 1);
    seconds(25);
    EXPECT_EQ(loggedCount("show message 抱歉，服务器出现异常，请确认网络正常连接！"), 1);
}

TEST_F(TableTest, PlayerPanelOpensOnASeatTouchAndASecondReplyClosesIt) {
    open();
    deliver(info(1, playerObject(502, 2)));
    engine::Node* seat = player(502)->seatNode.get();
    tapAt(seat->convertToWorldSpace(engine::Vec2(65, 63)));
    ASSERT_TRUE(pumpUntil([&] { return hasFrame(R"({"7":10,"2":502})"); }));
    EXPECT_TRUE(logged("touch playerId == 502 "));
    // The reply with the player's own figures.
    deliver(
        R"({"7":10,"2":502,"16":"玩家502","3":"","17":1,"10":4321,"38":3,"39":"高手","40":5,"41":0,"42":20})");
    ASSERT_NE(controller->getPlayerInfoPanel(), nullptr);
    engine::Node* panel = controller->getPlayerInfoPanel();
    EXPECT_EQ(text("nicknameLabel", panel), "玩家502");
    EXPECT_EQ(text("scoreLabel", panel), "4321");
    EXPECT_EQ(text("userIDLabel", panel), "502");
    EXPECT_EQ(text("levelLabel", panel), "高手");
    EXPECT_EQ(text("winLabel", panel), "25.00％");
    EXPECT_EQ(text("runLabel", panel), "0.00％");
    EXPECT_TRUE(find("genderGirl", panel)->isVisible());
    EXPECT_FALSE(find("genderBoy", panel)->isVisible());
    // Two touches in a row give two replies: the second closes the panel and opens none.
    deliver(R"({"7":10,"2":502,"16":"玩家502","17":1,"10":4321})");
    EXPECT_EQ(controller->getPlayerInfoPanel(), nullptr);
    EXPECT_EQ(find("playerInfo"), nullptr);
    // Without the figures the viewer's own are shown.
    deliver(R"({"7":10,"2":502,"16":"玩家502","17":0,"10":4321})");
    panel = controller->getPlayerInfoPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(text("levelLabel", panel), "新手");
    EXPECT_EQ(text("winLabel", panel), "25.00％");
    EXPECT_EQ(text("runLabel", panel), "8.33％");
    // A touch anywhere on the table closes it.
    tapAt(engine::Vec2(512, 420));
    EXPECT_EQ(controller->getPlayerInfoPanel(), nullptr);
}

TEST_F(TableTest, MenuButtonsAndDialogs) {
    open();
    deliver(info(1, ""));
    EXPECT_FALSE(visible("menuDialog"));
    click("menu");
    EXPECT_TRUE(visible("menuDialog"));
    EXPECT_TRUE(logged("btn name == menu"));
    tapAt(engine::Vec2(512, 420));
    EXPECT_FALSE(visible("menuDialog"));
    click("pokerhand");
    EXPECT_TRUE(visible("pokerhandDialog"));
    tapAt(engine::Vec2(512, 420));
    EXPECT_FALSE(visible("pokerhandDialog"));
    click("menu");
    click("setting");
    EXPECT_NE(find("optionDialog"), nullptr);
}

TEST_F(TableTest, ASecondSnapshotReplacesTheRoom) {
    open();
    deliver(info(1, playerObject(502, 2) + "," + playerObject(503, 3), 1, 0, R"(,"28":[1,2,3],"11":[400])"));
    EXPECT_EQ(tagged(4003), 3);
    EXPECT_EQ(tagged(4008), 3);
    deliver(info(1, playerObject(504, 4)));
    EXPECT_EQ(tagged(4003), 2);
    EXPECT_EQ(tagged(4008), 0);
    EXPECT_EQ(controller->getPlayers().size(), 2u);
    EXPECT_TRUE(controller->getRoom()->potNodes.empty());
}

TEST_F(TableTest, AlertShowsItsText) {
    open();
    deliver(R"({"7":23,"35":"筹码不足，已站起"})");
    EXPECT_TRUE(logged("show message 筹码不足，已站起"));
}
