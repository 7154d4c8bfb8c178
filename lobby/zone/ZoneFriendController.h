#pragma once

#include <string>

#include <rapidjson/document.h>

#include "framework/KelController.h"
#include "lobby/main/LobbyList.h"
#include "lobby/zone/FriendRoom.h"

namespace engine {
namespace ui {
class ListView;
}
}  // namespace engine

namespace kel {

struct Zone;

// The friend rooms of one zone ("layout/zonefriend.kel", the zone as the root's user data): the room
// list, creating a room, inviting through a WeChat link and joining.
class ZoneFriendController : public KelController {
    KEL_DECLARE_CLASS(ZoneFriendController)
  public:
    void enterStage() override;
    void leaveStage() override;

    void loadZoneFriend();
    void loadZoneFriendResult(rapidjson::Document& document);
    void postCreateRoom();
    void onInviteClicked(const FriendRoom& room);
    void onJoinClicked(const FriendRoom& room);

    // Joins the room with the decimal id `roomId` on behalf of `component` (which owns the request and
    // whose node shows a failure) and opens its table.
    static void enterRoom(KelComponent* component, const std::string& roomId);
    // The invitation page's address on the lobby server in use: the path of the layout's "weixin_gameurl"
    // (an address or a bare path) after the lobby's base address.
    static std::string inviteAddress(const std::string& layoutUrl, const std::string& lobbyBase);

  private:
    engine::ui::ListView* listView = nullptr;
    bool weixinInstalled = false;
    Zone* zone = nullptr;
    bool modal = false;
    bool canCreate = true;
    LatestReply roomReplies;
};

}  // namespace kel
