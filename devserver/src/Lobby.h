#pragma once
// The lobby REST API: "/rest/UserService/..." and "/rest/GameService/...", form or query parameters in,
// JSON out. Knows nothing of the network; the server hands it parsed requests.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Database.h"
#include "RateLimiter.h"
#include "ServerConfig.h"

namespace devserver {

struct LobbyRequest {
    std::string method;                         // "GET" or "POST"
    std::string path;                           // without the query
    std::map<std::string, std::string> params;  // query and form fields
    std::string sessionId;                      // value of the session cookie, may be empty
    std::string peer;                           // the client's address, for the throttles
};

struct LobbyReply {
    int status = 200;
    std::string body = "{}";
    std::vector<std::string> setCookies;
    int userId = 0;          // the logged-in user the request ran for, for the log
    int64_t retryAfter = 0;  // seconds, for a 429
};

class Lobby {
  public:
    static constexpr const char* kCookieName = "JSESSIONID";
    // Feature switches an account may store, and the size of one value.
    static constexpr int kMaxPrefers = 64;
    static constexpr size_t kMaxPreferValue = 256;

    Lobby(const ServerConfig& config, Database& db);
    // Creates the seeded dev accounts when they are missing, gives them their portraits and stores the
    // per-account switches of the settings. Call once the game base is known.
    void seedAccounts();
    // "ws://host:port" of the game server, known once the port is bound.
    void setGameBase(const std::string& wsBase) { gameBase_ = wsBase; }
    std::string zoneAddress(int zoneId) const;
    // "http://host:port" of this server, for pictures and pages.
    std::string webBase() const;
    // Players now at a zone's tables, and at one friend room.
    void setLiveCounts(std::function<int(int zoneId)> zonePlayers,
                       std::function<int(int roomId)> roomMembers);
    // The table of a zone of mode 0 that has a free seat (opened on demand); 0 when the zone is full.
    void setTableFinder(std::function<int(int zoneId, int userId)> finder) {
        tableFinder_ = std::move(finder);
    }
    // Called when a player logs out, so that his table connections close.
    void setLogoutHook(std::function<void(int userId)> hook) { logoutHook_ = std::move(hook); }

    LobbyReply handle(const LobbyRequest& req);
    // The user of a table token, 0 for an unknown or expired one.
    int userForToken(const std::string& token);
    std::string smsCodeLogLine(const std::string& mobile, const std::string& code) const;
    static int64_t today();
    // A segment of the lucky wheel (an index of `Catalog::wheel()`), drawn by the segments' weights.
    static int drawWheel();

  private:
    using Handler = LobbyReply (Lobby::*)(const LobbyRequest&, int user);
    LobbyReply loginReply(int userId, const LobbyRequest& req);
    std::string userJson(int userId, const std::string& token);
    int sessionUser(const LobbyRequest& req);
    static std::string param(const LobbyRequest& req, const char* name);

    LobbyReply getUser(const LobbyRequest& req, int user);
    LobbyReply loginGuest(const LobbyRequest& req, int user);
    LobbyReply loginAccount(const LobbyRequest& req, int user);
    LobbyReply loginThird(const LobbyRequest& req, int user);
    LobbyReply sendSms(const LobbyRequest& req, int user);
    LobbyReply loginMobile(const LobbyRequest& req, int user);
    LobbyReply binder(const LobbyRequest& req, int user);
    LobbyReply binders(const LobbyRequest& req, int user);
    // 200 when the text-message code is right (and used up), else 433 or 429.
    LobbyReply checkCode(const LobbyRequest& req, const std::string& mobile, const std::string& code);
    LobbyReply logout(const LobbyRequest& req, int user);
    LobbyReply setGender(const LobbyRequest& req, int user);
    LobbyReply setRealName(const LobbyRequest& req, int user);
    LobbyReply gameData(const LobbyRequest& req, int user);
    LobbyReply dailyData(const LobbyRequest& req, int user);
    LobbyReply products(const LobbyRequest& req, int user);
    LobbyReply activities(const LobbyRequest& req, int user);
    LobbyReply activity(const LobbyRequest& req, int user);
    LobbyReply scoreRank(const LobbyRequest& req, int user);
    LobbyReply scores(const LobbyRequest& req, int user);
    LobbyReply rooms(const LobbyRequest& req, int user);
    LobbyReply createRoom(const LobbyRequest& req, int user);
    LobbyReply joinRoom(const LobbyRequest& req, int user);
    LobbyReply zoneAddressReply(const LobbyRequest& req, int user);
    LobbyReply pay(const LobbyRequest& req, int user);
    LobbyReply payResult(const LobbyRequest& req, int user);
    LobbyReply dayGift(const LobbyRequest& req, int user);
    LobbyReply applications(const LobbyRequest& req, int user);
    LobbyReply matches(const LobbyRequest& req, int user);
    LobbyReply enterMatch(const LobbyRequest& req, int user);
    // Start of today in local time, as seconds since the epoch.
    static int64_t dayStart();

    int giftDayOf(const UserRow& u) const;
    LobbyReply setPrefer(const LobbyRequest& req, int user);
    // 429 with the wait, or nothing when `wait` is 0.
    static LobbyReply limited(int64_t wait);
    bool limitsOn() const { return config_.limits.enabled; }
    // A failed password login of the account from the address.
    void loginFailed(const LobbyRequest& req, const std::string& account);
    // The wait a login of the account from the address must sit out, 0 when it may try.
    int64_t loginWait(const LobbyRequest& req, const std::string& account);
    std::string expand(const std::string& text) const;
    std::string receiptFor(const std::string& orderNum, int userId, int productId) const;
    // Openid of a dev WeChat authorisation code "wxdev-<openid>", empty for any other code.
    static std::string weixinOpenId(const std::string& code);

    // Chips the player holds: his account and his seats' escrows (the user object's "score").
    int64_t heldChips(int userId);
    // A stored password hash below the interactive cost is made again (not for guests, whose password is a
    // random secret of the server's).
    void strengthenHash(const UserRow& u, const std::string& password);
    // The wait before the password of the account may be checked from the address (0: now); only accounts
    // with a slow hash count.
    int64_t slowLoginWait(const LobbyRequest& req, const UserRow& u);
    std::string codeHash(const std::string& mobile, const std::string& code) const;

    const ServerConfig& config_;
    Database& db_;
    std::string codeKey_;
    std::string gameBase_;
    std::function<int(int)> zonePlayers_;
    std::function<int(int)> roomMembers_;
    std::function<int(int, int)> tableFinder_;
    std::function<void(int)> logoutHook_;
    RateLimiter smsNumberMinute_, smsNumberHour_, smsAddressHour_, codeAddressHour_;
    RateLimiter loginAccount_, loginAddress_, guestAddress_, slowLoginAddress_;
};

}  // namespace devserver
