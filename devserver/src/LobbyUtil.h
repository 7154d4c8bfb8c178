#pragma once
// Small helpers the lobby's route files share: account types, replies, strict number reading.
#include <cctype>
#include <cstdint>
#include <ctime>
#include <string>

#include "JsonOut.h"
#include "Lobby.h"

namespace devserver {
namespace lobbyutil {

constexpr int kTypeAccount = 1;
constexpr int kTypeWeixin = 8;
constexpr int kTypeMobile = 9;
constexpr int kTypeGuest = 10;  // asks for a confirmation before logging out

inline int64_t nowSeconds() {
    return static_cast<int64_t>(std::time(nullptr));
}

inline LobbyReply status(int code, const char* why = nullptr) {
    LobbyReply r;
    r.status = code;
    JsonOut out;
    out.beginObject().num("status", code);
    if (why) out.str("error", why);
    out.endObject();
    r.body = out.text();
    return r;
}

inline LobbyReply ok(const std::string& body = "{}") {
    LobbyReply r;
    r.body = body;
    return r;
}

inline bool parseInt(const std::string& text, int64_t& out, int64_t lo, int64_t hi) {
    if (text.empty() || text.size() > 18) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t k = i; k < text.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
    }
    out = std::stoll(text);
    return out >= lo && out <= hi;
}

}  // namespace lobbyutil
}  // namespace devserver
