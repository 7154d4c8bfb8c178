/*
 * Turns one JSON room record into a plain FriendRoom value, field by field, keeping no reference
 * to the document it came from.
 */
#include "lobby/zone/FriendRoom.h"

#include "framework/JsonUtil.h"

namespace kel {

FriendRoom FriendRoom::read(const rapidjson::Value& value) {
    FriendRoom room;
    room.id = JsonUtil::getInt(value, "id");
    room.owner = JsonUtil::getInt(value, "owner");
    room.members = JsonUtil::getInt(value, "members");
    room.zoneId = JsonUtil::getInt(value, "zoneId");
    room.zoneType = JsonUtil::getInt(value, "zoneType");
    return room;
}

}  // namespace kel
