#pragma once
// The lobby REST API: "/rest/UserService/..." and "/rest/GameService/...", form or query parameters in,
// JSON out. Knows nothing of the network; the server hands it parsed requests.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Database.h"
#include "ServerConfig.h"

namespace devserver {

struct LobbyRequest {
    std::string method;                         // "GET" or "POST"
    std::string path;                           // without the query
    std::map<std::string, std::string> params;  // query and form fields
    std::string sessionId;                      // value of the session cookie, may be empty
};

struct LobbyReply {
    int status = 200;
    std::string body = "{}";
    std::vector<std::string> setCookies;
    int userId = 0;  // the logged-in user the request ran for, for the log
};

class Lobby {
  public:
    static constexpr const char* kCookieName = "JSESSIONID";

    Lobby(const ServerConfig& config, Database& db);
    // Creates the seeded dev accounts when they are missing.
    void seedAccounts();
    // "ws://host:port" of the game server, known once the port is bound.
    void setGameBase(const std::string& wsBase) { gameBase_ = wsBase; }
    std::string zoneAddress(int zoneId) const;
    // Players now at a zone's tables, and at one friend room.
    void setLiveCounts(std::function<int(int zoneId)> zonePlayers,
                       std::function<int(int roomId)> roomMembers);

    LobbyReply handle(const LobbyRequest& req);
    // The user of a table token, 0 for an unknown or expired one.
    int userForToken(const std::string& token);
    std::string smsCodeLogLine(const std::string& mobile, const std::string& code) const;
    static int64_t today();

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

    int giftDayOf(const UserRow& u) const;
    std::string receiptFor(const std::string& orderNum, int userId, int productId) const;
    // Openid of a dev WeChat authorisation code "wxdev-<openid>", empty for any other code.
    static std::string weixinOpenId(const std::string& code);

    const ServerConfig& config_;
    Database& db_;
    std::string gameBase_;
    std::function<int(int)> zonePlayers_;
    std::function<int(int)> roomMembers_;
};

}  // namespace devserver
