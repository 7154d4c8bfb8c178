/*
 * Fills a zone's card on entry and takes a tap on it to the friend-room screen, the match screen
 * or a table. A tap reads the zone back from the button and, for ordinary zones, checks the
 * player's chips before connectZone settles on a server: the zone's own address, or one asked for
 * over HTTP. Both ways end in openTable, which replaces the running scene. The Zone is held by raw
 * pointer throughout, so it has to outlive the card's time on stage.
 */
#include "table/ZoneItemController.h"

#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/event/NotificationCenter.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/reader/KelReader.h"
#include "lobby/dialog/MessageController.h"
#include "lobby/main/LobbyList.h"

// The table controller is built beside this file; until it is there, the table layout opens without it.
#if __has_include("table/GameNormalController.h")
#include "table/GameNormalController.h"
#define KEL_HAS_TABLE_CONTROLLER 1
#endif

namespace kel {

KEL_REGISTER_CLASS(ZoneItemController)

namespace {
using kel::NodeKind;
// One list of pictures per zone id; the server decides which zones exist.
const kel::KelNodeNeeds kNodes("ZoneItemController", "",
                               {{"cellBtn", NodeKind::Button},      {"zone1", NodeKind::List, true},
                                {"zone2", NodeKind::List, true},    {"zone3", NodeKind::List, true},
                                {"zone4", NodeKind::List, true},    {"zone5", NodeKind::List, true},
                                {"zone6", NodeKind::List, true},    {"zone7", NodeKind::List, true},
                                {"zone8", NodeKind::List, true},    {"zone9", NodeKind::List, true},
                                {"zone10", NodeKind::List, true},   {"zone11", NodeKind::List, true},
                                {"zone12", NodeKind::List, true},   {"imageSprite1", NodeKind::Sprite},
                                {"imageSprite2", NodeKind::Sprite}, {"titleSprite", NodeKind::Sprite},
                                {"requireLabel", NodeKind::Label},  {"onlineLabel", NodeKind::Label},
                                {"lowLabel", NodeKind::Label},      {"maxLabel", NodeKind::Label}});
}  // namespace

void ZoneItemController::enterStage() {
    KelController::enterStage();
    // leaveStage cancels a pending lookup, whose callback would have cleared this flag, so it is
    // cleared here for the next visit.
    connecting = false;
    // The cast is unchecked: whoever places the card must have set a Zone as the owner's user data
    // before the stage is entered.
    auto* zone = static_cast<Zone*>(getOwner()->getUserData());
    if (!zone || !m_reader) return;
    auto* cellBtn = kNodes.get<engine::ui::Button>(m_reader, "cellBtn", NodeKind::Button);
    // The list is named after the zone's id, which the server decides: any "zone<id>" the layout has (the
    // declared ones are those the packed layout carries).
    std::vector<std::string> list = m_reader->getList(engine::stringFormat("zone%d", zone->id));
    for (const std::string& value : list)
        engine::log("zoneData list value %s", value.c_str());
    // The order in the layout's list is fixed: normal and pressed button, the two images, then the
    // title. A shorter list is not used in part; the card keeps the pictures the layout gave it.
    if (list.size() >= 5) {
        if (cellBtn) {
            cellBtn->loadTextureNormal(list[0], engine::ui::TextureResType::PLIST);
            cellBtn->loadTexturePressed(list[1], engine::ui::TextureResType::PLIST);
        }
        showFrame(kNodes.sprite(m_reader, "imageSprite1"), list[2]);
        showFrame(kNodes.sprite(m_reader, "imageSprite2"), list[3]);
        showFrame(kNodes.sprite(m_reader, "titleSprite"), list[4]);
    } else {
        engine::log("zone_item: no pictures for zone %d", zone->id);
    }
    if (engine::Label* l = kNodes.label(m_reader, "requireLabel")) l->setString(carryText(*zone));
    // A screen opened from the card may change what it says (the match screen names the match entered).
    engine::NotificationCenter::getInstance()->addObserver(
        this,
        [this, zone](engine::Ref*) {
            // The text is worked out again from the zone at each notification, so changed limits
            // or a changed description show. The capture of `this` is good only until leaveStage
            // removes the observer.
            if (engine::Label* l = kNodes.label(m_reader, "requireLabel")) l->setString(carryText(*zone));
        },
        "refreshData");
    if (engine::Label* l = kNodes.label(m_reader, "onlineLabel"))
        l->setString(engine::stringFormat("%d人在玩", zone->players));
    // A "hot" badge promises players: it shows only where some are.
    if (list.size() >= 5 && list[3].find("hot") != std::string::npos)
        if (engine::Sprite* badge = kNodes.sprite(m_reader, "imageSprite2")) badge->setVisible(zone->players > 0);
    // Both blinds: the small one is the zone's bet, the big one twice as much.
    if (engine::Label* l = kNodes.label(m_reader, "lowLabel"))
        l->setString(zone->betScore > 0 ? engine::stringFormat("盲注：%d/%d", zone->betScore, zone->betScore * 2)
                                        : std::string());
    // An empty description clears the label, so the prefix never stands alone without a figure.
    if (engine::Label* l = kNodes.label(m_reader, "maxLabel"))
        l->setString(zone->maxLoseDesc.empty() ? std::string()
                                               : engine::stringFormat("最大携带：%s", zone->maxLoseDesc.c_str()));
    if (cellBtn) {
        // selectedItemEvent knows the zone only through the sender's user data; without this line
        // a tap would do nothing.
        cellBtn->setUserData(zone);
        cellBtn->addClickEventListener([this, cellBtn](engine::Ref*) {
            engine::log("cellBtn click");
            selectedItemEvent(cellBtn);
        });
    }
}

namespace {
// Chips as a card shows them: 100, 2千, 1万, 15万, 1.5万.
std::string chipsText(int64_t n) {
    // Only whole thousands are shortened, so the one decimal is exact: 15000 gives 1.5万 and 150000
    // gives 15万, while 12500 falls through and is written out in full.
    if (n >= 10000 && n % 1000 == 0)
        return n % 10000 == 0 ? engine::stringFormat("%lld万", static_cast<long long>(n / 10000))
                              : engine::stringFormat("%.1f万", static_cast<double>(n) / 10000);
    // From 10000 up, whole thousands have already returned above, so this gives 1千 to 9千. 1500 is
    // no whole thousand and stays 1500.
    if (n >= 1000 && n % 1000 == 0) return engine::stringFormat("%lld千", static_cast<long long>(n / 1000));
    return std::to_string(n);
}
}  // namespace

std::string ZoneItemController::carryText(const Zone& zone) {
    // Both limits the entry checks, from the figures themselves; zones without limits (friend rooms,
    // matches) keep the server's description.
    if (zone.minScore > 0 && zone.maxScore > 0)
        return "携带：" + chipsText(zone.minScore) + " - " + chipsText(zone.maxScore);
    // A limit of zero or less counts as not set, so a zone with a minimum of 100 and a maximum of
    // 0 reads 携带：100以上.
    if (zone.minScore > 0) return "携带：" + chipsText(zone.minScore) + "以上";
    if (zone.maxScore > 0) return "携带：" + chipsText(zone.maxScore) + "以下";
    return zone.description;
}

engine::Node* ZoneItemController::messageParent() const {
    engine::Node* node = getOwner();
    // Stops early at a node without a parent, so the result is the owner itself when it stands
    // alone, and not null as long as there is an owner.
    for (int i = 0; i < 3 && node->getParent(); ++i)
        node = node->getParent();
    return node;
}

void ZoneItemController::selectedItemEvent(engine::Ref* sender) {
    auto* widget = dynamic_cast<engine::Node*>(sender);
    auto* zone = widget ? static_cast<Zone*>(widget->getUserData()) : nullptr;
    if (!zone) return;
    // These ids are handled before the chip check, so the limits below do not keep a player out of
    // the friend-room and match screens.
    if (zone->id == 9 || zone->id == 10) {
        KelDirector::getInstance()->addNode(messageParent(), "layout/zonefriend.kel", zone);
        return;
    }
    if (zone->id == 11 || zone->id == 12) {
        KelDirector::getInstance()->addNode(messageParent(), "layout/zonematch.kel", zone);
        return;
    }
    const auto chips = static_cast<int32_t>(KelManager::getInstance()->getUser()->score);
    // Both limits are inclusive: with 100 and 150000, a player holding exactly either amount gets
    // in, while 99 and 150001 get a tip. A maximum of 0 means no upper limit, which is why it is
    // tested before the comparison.
    if (chips < zone->minScore)
        MessageController::tip(messageParent(), "抱歉!您的筹码数不符合本场次要求,请选择更低场次!");
    else if (zone->maxScore != 0 && chips > zone->maxScore)
        MessageController::tip(messageParent(), "抱歉!您的筹码数不符合本场次要求,请选择更高场次!");
    else
        connectZone(zone);
}

void ZoneItemController::connectZone(Zone* zone) {
    // Repeated taps while a lookup is out would otherwise send more requests and could open the
    // table more than once.
    if (connecting) return;
    connecting = true;
    if (!zone->address.empty()) {
        onStartGame(zone, zone->id, zone->address);
        return;
    }
    // The final `this` tags the request, and leaveStage cancels by the same tag, so the reply does
    // not reach a card that has left.
    KelDirector::getInstance()->httpGetJson(
        "/rest/GameService/zone_address", {{"id", std::to_string(zone->id)}},
        [this, zone](int code, rapidjson::Document& document) {
            // Cleared before the reply is judged, so after a failure the player can tap again.
            connecting = false;
            // Any status but 200 is treated like a reply without a url: both leave the string
            // empty and end in the message.
            std::string url = code == 200 ? JsonUtil::getString(document, "url") : "";
            if (url.empty()) {
                MessageController::show(messageParent(), "没有找到空闲的服务器,请更换其他场次.");
                return;
            }
            // The looked-up server stands in for the zone's address this once; the zone keeps its own.
            engine::log("onStartGame,roomid == %d address == %s", zone->id, url.c_str());
            // onStartGame would pass on the zone's own address, which is empty on this path, so
            // the looked-up one goes to openTable directly.
            openTable(zone, zone->id, url);
        },
        this);
}

std::string ZoneItemController::tableAddress(const Zone* zone, int32_t roomId, const std::string& address) {
    // With mode 1, room 12 and address "srv" the result is "srv@12"; with room 0, or in another
    // mode, it stays "srv".
    if (zone->mode == 1 && roomId > 0) return engine::stringFormat("%s@%d", address.c_str(), roomId);
    return address;
}

void ZoneItemController::onStartGame(Zone* zone, int32_t roomId, const std::string& address) {
    engine::log("onStartGame,roomid == %d address == %s", roomId, address.c_str());
    openTable(zone, roomId, zone->address);
}

void ZoneItemController::openTable(Zone* zone, int32_t roomId, const std::string& address) {
    const std::string table = tableAddress(zone, roomId, address);
    engine::log("table address %s", table.c_str());
    // The scene is loaded but not yet shown. If it, its "visibleLayer" or the controller on that
    // layer is not found, the function returns and the current scene keeps running.
    auto* scene = dynamic_cast<engine::Scene*>(KelDirector::load(nullptr, "layout/game.kel", nullptr));
    if (!scene) return;
    engine::Node* layer = scene->getChildByName("visibleLayer");
    engine::Component* component = layer ? layer->getComponent("GameNormalController") : nullptr;
    engine::log("controller==%p", static_cast<void*>(component));
    if (!component) return;
#ifdef KEL_HAS_TABLE_CONTROLLER
    auto* controller = dynamic_cast<::table::GameNormalController*>(component);
    if (!controller) return;
    // The controller gets its zone, room and address before its scene replaces the running one, so
    // the table does not start without them.
    controller->onInitData(zone, roomId, table);
    engine::Director::getInstance()->replaceScene(scene);
#else
    // Without the controller type the loaded scene is not run, and the player stays on the zone
    // screen.
    engine::log("onStartGame: no table controller in this build");
#endif
}

void ZoneItemController::leaveStage() {
    KelController::leaveStage();
    // Both the observer and the HTTP callback capture `this`, so both have to go when the card
    // leaves the stage.
    engine::NotificationCenter::getInstance()->removeAllObservers(this);
    KelDirector::getInstance()->cancelHttpRequest(this);
}

}  // namespace kel
