#pragma once

#include <cstdint>

namespace table {

// One pick of the chat panel, handed to the table, which sends it as a "msg" frame.
struct ChatMessage {
    int32_t type = 0;     // 0 quick phrase, 1 emoticon
    int32_t from = 0;     // the signed-in user's id
    int32_t to = -1;      // always -1: everyone at the table
    int32_t content = 0;  // phrase number 1 to 23, or emoticon -1 to -6
};

}  // namespace table
