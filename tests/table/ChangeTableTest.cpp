// "change" and "back": another free table of the same zone from the lobby, or the zone list.
#include "TableFixture.h"
#include "support/LobbyPeer.h"

using namespace tabletest;

TEST_F(TableTest, ChangeOpensAnotherTableOfTheZoneWithItsRoom) {
    test::LobbyPeer lobby;
    // The lobby hands out the address in its "GameTolvSocketBean" form. The socket connects to the
    // rewritten "TolvSocketBean" form with the session id added, while the room keeps the lobby's
    // text unchanged.
    const std::string next = peer.url("/GameTolvSocketBean/1@2");
    lobby.route("GET", "/rest/GameService/zone_address", test::Reply(200, "{\"url\":\"" + next + "\"}"));
    kel::KelDirector::getInstance()->setHttpBaseUrl(lobby.url());
    open();
    deliver(info(1, ""));
    // Held weakly because the scene change destroys this controller; a plain pointer could not
    // show that it is gone.
    engine::WeakPtr<table::GameNormalController> first(controller);
    click("menu");
    click("change");
    ASSERT_TRUE(pumpUntil([&] { return peer.connections() == 2; }));
    // An ASSERT, since the next line indexes the first request.
    ASSERT_EQ(lobby.requests("/rest/GameService/zone_address").size(), 1u);
    EXPECT_EQ(lobby.requests("/rest/GameService/zone_address")[0].queryParams.at("id"), "1");
    EXPECT_EQ(peer.targets().back(), "/TolvSocketBean/1@2;jsessionid=TOKEN1");
    frames(2);
    EXPECT_EQ(first.get(), nullptr);  // the old table went with its scene
    auto* layer = engine::Director::getInstance()->getRunningScene()->getChildByName("visibleLayer");
    auto* now = dynamic_cast<table::GameNormalController*>(layer->getComponent("GameNormalController"));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->getRoom()->address, next);
    EXPECT_EQ(now->getRoom()->id, 1);
}

// The failed reply must leave the player where he is: the count stays at the one connection that
// open() made.
TEST_F(TableTest, ChangeWithoutAFreeTableShowsTheZoneMessage) {
    test::LobbyPeer lobby;
    lobby.route("GET", "/rest/GameService/zone_address",
                test::Reply(503, R"({"status":503,"error":"no free table","url":""})"));
    kel::KelDirector::getInstance()->setHttpBaseUrl(lobby.url());
    open();
    click("menu");
    click("change");
    ASSERT_TRUE(pumpUntil([&] { return logged("show message 没有找到空闲的服务器,请更换其他场次."); }));
    EXPECT_EQ(peer.connections(), 1u);
}

TEST_F(TableTest, AReplyAfterTheTableLeftIsDropped) {
    test::LobbyPeer lobby;
    lobby.route("GET", "/rest/GameService/zone_address",
                test::Reply(200, "{\"url\":\"" + peer.url("/GameTolvSocketBean/1@3") + "\"}", 300));
    kel::KelDirector::getInstance()->setHttpBaseUrl(lobby.url());
    open();
    click("menu");
    click("change");
    // The scene is replaced before any further frame is pumped here, so the answer finds its table
    // already leaving.
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    // The wait has to outlast the delayed reply; a shorter one would pass before there was
    // anything to drop.
    pumpUntil([] { return false; }, std::chrono::milliseconds(600));
    EXPECT_EQ(peer.connections(), 1u);
}

TEST_F(TableTest, BackReturnsToTheZoneList) {
    open();
    click("menu");
    click("back");
    // The scene change is recognised by its log line, which carries the layout, the transition and
    // its duration.
    EXPECT_TRUE(logged("replaceScene layout/zone.kel TransitionMoveInL 0.200000"));
}
