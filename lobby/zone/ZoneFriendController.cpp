/*
 * Shows the friend rooms of one zone and lets the player create, share or join one. Entering the
 * stage takes the zone from the root's user data, registers the WeChat callback and requests the
 * list; the reply rebuilds the rows, and a successful creation requests it again. Each row owns
 * its room record, which its two buttons read when clicked. Requests and the callback are tied to
 * this object, and leaveStage gives both up. Joining goes through the static enterRoom, which
 * works for a component other than this one too.
 */
#include "lobby/zone/ZoneFriendController.h"

#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "engine/ui/ListView.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "framework/KelNodeNeeds.h"
#include "framework/bridge/FunctionFactory.h"
#include "framework/reader/KelReader.h"
#include "lobby/dialog/MessageController.h"
#include "lobby/main/LobbyList.h"
#include "table/ZoneItemController.h"

namespace kel {

KEL_REGISTER_CLASS(ZoneFriendController)

namespace {
const KelNodeNeeds kNodes("ZoneFriendController", "",
                          {{"listView", NodeKind::ListView},
                           {"create", NodeKind::Widget},
                           {"emptyHint", NodeKind::Node, true},
                           {"weixin_gamename", NodeKind::Property},
                           {"weixin_gameurl", NodeKind::Property}});
// The rows of the room list.
const KelNodeNeeds kRowNodes("ZoneFriendController", "layout/zonefriend_item.kel",
                             {{"title", NodeKind::Label},
                              {"detail", NodeKind::Label},
                              {"zone", NodeKind::Label, true},
                              {"invite", NodeKind::Widget},
                              {"join", NodeKind::Widget}});
}  // namespace

namespace {
// Keeps a row's room record for as long as the row exists; its buttons point at it.
struct RoomHolder : engine::Ref {
    FriendRoom room;
};
}  // namespace

void ZoneFriendController::enterStage() {
    KelController::enterStage();
    // The room list takes every touch, so the zone list beneath is not pressed through it.
    makeModal(getOwner(), modal);
    // The opener must have set the zone as user data before this point. Without one the panel
    // still opens, but loadZoneFriend and postCreateRoom return at once.
    zone = static_cast<Zone*>(getOwner()->getUserData());
    engine::log("ZoneFriendController zone id == %d", zone ? zone->id : 0);
    auto* bridge = fn::FunctionFactory::getInstance();
    // Asked before the list is loaded, because the rows use the answer to show or hide their
    // invite buttons.
    weixinInstalled = bridge->invoke("weixin", "checkInstalled") == "true";
    if (m_reader) {
        listView = kNodes.get<engine::ui::ListView>(m_reader, "listView", NodeKind::ListView);
        setUpVerticalList(listView);
        if (engine::ui::Widget* create = kNodes.widget(m_reader, "create"))
            create->addClickEventListener([this](engine::Ref*) { postCreateRoom(); });
    }
    loadZoneFriend();
    bridge->addFunction(
        "weixin_callback",
        [this](std::string text) {
            // Only the first word of the callback text decides the tip; further words are ignored,
            // and an empty text counts as an empty first word.
            std::vector<std::string> words = fn::Function::splitString(text, " ");
            std::string first = words.empty() ? "" : words[0];
            std::string tip;
            if (first == "weixinShareSuccess")
                tip = "恭喜！成功发出邀请";
            else if (first == "weixinShareFault")
                tip = "抱歉！邀请失败";
            MessageController::tip(getOwner(), tip);
            return std::string();
        },
        this);
}

void ZoneFriendController::loadZoneFriend() {
    if (!zone) return;
    // The request is by zone type, so rooms of several zones can come back; that is why a row
    // looks up its own zone. The load from enterStage may still be pending when a created room
    // starts another, hence the handler wrapped by roomReplies.
    KelDirector::getInstance()->httpGetJson(
        "/rest/GameService/rooms", {{"type", std::to_string(zone->type)}},
        roomReplies.newest("room list",
                           [this](int code, rapidjson::Document& document) {
                               if (code == 200) loadZoneFriendResult(document);
                           }),
        this);
}

void ZoneFriendController::loadZoneFriendResult(rapidjson::Document& document) {
    engine::log("loadZoneFriendResult");
    if (!listView) return;
    // Old rows go first, and their room records with them, so a reload never shows a room twice.
    listView->removeAllItems();
    float height = 0;
    // A reply that is not an array is treated like an empty one: no rows, height 0 and the empty
    // hint shown.
    if (document.IsArray()) {
        for (const rapidjson::Value& element : document.GetArray()) {
            auto* holder = new RoomHolder();
            holder->autorelease();
            holder->room = FriendRoom::read(element);
            FriendRoom* room = &holder->room;
            KelReader* reader = KelReader::create();
            auto* row = dynamic_cast<engine::Node*>(reader->read(nullptr, "layout/zonefriend_item.kel"));
            // A row whose layout cannot be read is skipped before it adds to the height; its
            // holder has no row to keep it and goes with the autorelease.
            if (!row) continue;
            // The row has to hold the record before the listeners below capture the bare pointer
            // to it; otherwise the pointer would dangle by the time of a click.
            row->setUserObject(holder);
            listView->pushBackCustomItem(row);
            if (engine::Label* title = kRowNodes.label(reader, "title"))
                title->setString("房间编号:" + std::to_string(room->id));
            if (engine::Label* detail = kRowNodes.label(reader, "detail"))
                detail->setString("房间人数:" + std::to_string(room->members));
            // Which zone, and so which blinds, the room plays.
            if (engine::Label* where = kRowNodes.label(reader, "zone")) {
                // The big blind is twice the zone's betScore: a betScore of 10 reads "盲注10/20". An
                // unknown zone gives an empty text, which also clears whatever the layout had
                // there.
                const Zone* z = KelManager::getInstance()->getZone(room->zoneId);
                where->setString(z ? engine::stringFormat("%s 盲注%d/%d", z->name.c_str(), z->betScore,
                                                          z->betScore * 2)
                                   : std::string());
            }
            if (engine::ui::Widget* invite = kRowNodes.widget(reader, "invite")) {
                invite->setVisible(weixinInstalled);
                invite->setUserData(room);
                invite->addClickEventListener([this, room](engine::Ref*) {
                    engine::log("invite");
                    onInviteClicked(*room);
                });
            }
            if (engine::ui::Widget* join = kRowNodes.widget(reader, "join")) {
                join->setUserData(room);
                join->addClickEventListener([this, room](engine::Ref*) {
                    engine::log("join");
                    onJoinClicked(*room);
                });
            }
            // Sums the heights as drawn: a row 100 high at scale 0.8 adds 80.
            height += row->getContentSize().height * row->getScaleY();
        }
    }
    setListHeight(listView, height);
    if (engine::Node* hint = kNodes.node(m_reader, "emptyHint")) hint->setVisible(listView->getItems().empty());
}

void ZoneFriendController::postCreateRoom() {
    // One creation at a time: further presses do nothing until the reply sets canCreate again,
    // which it does on success and on failure alike, so the player can retry.
    if (!canCreate || !zone) return;
    canCreate = false;
    KelDirector::getInstance()->httpPostGetJson(
        "/rest/GameService/room", {{"zoneId", std::to_string(zone->id)}},
        [this](int code, rapidjson::Document&) {
            engine::log("result %d", code);
            canCreate = true;
            if (code == 200) {
                MessageController::tip(getOwner(), "恭喜！创建房间成功");
                // Reloads from the server instead of adding a row by hand, so the new room appears
                // with the server's own figures.
                loadZoneFriend();
            } else {
                MessageController::tip(getOwner(), "抱歉！创建房间失败");
            }
        },
        this);
}

void ZoneFriendController::onInviteClicked(const FriendRoom& room) {
    std::string name = kNodes.property(m_reader, "weixin_gamename");
    // The address is moved to the lobby server in use, so the invitation leads to the server that
    // holds the room. The room id travels as actionArg next to action=joinRoom.
    std::string url = inviteAddress(kNodes.property(m_reader, "weixin_gameurl"),
                                    KelDirector::getInstance()->getHttpBaseUrl());
    std::string text = engine::stringFormat("sendSession url %s %s?action=joinRoom&actionArg=%s",
                                            name.c_str(), url.c_str(), std::to_string(room.id).c_str());
    engine::log("onInviteClicked text == %s", text.c_str());
    fn::FunctionFactory::getInstance()->invoke("weixin", text);
}

std::string ZoneFriendController::inviteAddress(const std::string& layoutUrl, const std::string& lobbyBase) {
    // Without a lobby base there is nothing to move to, so the layout's address is used unchanged.
    if (lobbyBase.empty()) return layoutUrl;
    std::string path = layoutUrl;
    const size_t scheme = layoutUrl.find("://");
    if (scheme != std::string::npos) {
        // The search starts 3 characters on, past "://", so the slash found is the first one after
        // the host. A full address without a path yields "/".
        const size_t slash = layoutUrl.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string("/") : layoutUrl.substr(slash);
    } else if (path.empty() || path[0] != '/') {
        path = "/" + path;
    }
    std::string base = lobbyBase;
    // The path already begins with a slash, so those ending the base are dropped: a base ending in
    // "//" and the path "/join" still meet in a single slash.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + path;
}

void ZoneFriendController::onJoinClicked(const FriendRoom& room) {
    // Goes through the text form so that a click in the list and an invitation share one path and
    // one check.
    enterRoom(this, std::to_string(room.id));
}

// The reply uses `component` directly, so the component must still be alive then or have cancelled
// its requests, as leaveStage does here. A failure ends in the same tip whether the id is refused,
// the request fails or the zone is unknown.
void ZoneFriendController::enterRoom(KelComponent* component, const std::string& roomId) {
    // The id comes from an invitation link and becomes part of the request path: only a decimal number
    // may go there.
    const bool decimal =
        !roomId.empty() && roomId.size() <= 10 && roomId.find_first_not_of("0123456789") == std::string::npos;
    if (!decimal) {
        engine::log("enterRoom: not a room id: %s", roomId.c_str());
        MessageController::tip(component->getOwner(), "抱歉！加入房间失败");
        return;
    }
    KelDirector::getInstance()->httpPostGetJson(
        "/rest/GameService/room/" + roomId, {},
        [component](int code, rapidjson::Document& document) {
            engine::log("result %d", code);
            // Stays null for any code but 200, so a failed request and an unknown zone meet in the
            // one check below.
            Zone* zone = nullptr;
            int32_t id = 0;
            std::string address;
            if (code == 200) {
                const rapidjson::Value& value = JsonUtil::getValue(&document, "address");
                address = value.IsString() ? value.GetString() : "";
                id = JsonUtil::getInt(document, "id");
                zone = KelManager::getInstance()->getZone(JsonUtil::getInt(document, "zoneId"));
                // The address in the reply wins; the zone's own address stands in when the reply
                // has none or it is not a string.
                if (zone && address.empty()) address = zone->address;
            }
            // A room of a zone this client does not know cannot be played: the table needs the zone.
            if (!zone) {
                if (code == 200) engine::log("enterRoom: no zone for room %d", id);
                MessageController::tip(component->getOwner(), "抱歉！加入房间失败");
                return;
            }
            ZoneItemController::onStartGame(zone, id, address);
        },
        component);
}

void ZoneFriendController::leaveStage() {
    KelController::leaveStage();
    // The callback captured this object, so it must not outlast the stage. Passing `this` names
    // the registration made in enterStage.
    fn::FunctionFactory::getInstance()->removeFunction("weixin_callback", this);
    // Covers the list, create and join requests started with this object as owner; their handlers
    // use its members or its node.
    KelDirector::getInstance()->cancelHttpRequest(this);
}

}  // namespace kel
