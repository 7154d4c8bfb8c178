#pragma once

#include <cstdint>

#include <rapidjson/document.h>

namespace kel {

// One row of a zone's friend-room list.
struct FriendRoom {
    int32_t id = 0;
    int32_t owner = 0;
    int32_t members = 0;
    int32_t zoneId = 0;
    int32_t zoneType = 0;

    // Missing or mistyped members read as 0.
    static FriendRoom read(const rapidjson::Value& value);
};

}  // namespace kel
