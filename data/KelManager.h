#pragma once

#include <rapidjson/document.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/Records.h"

namespace kel {

// The lobby data of the process: the user, zones, products, notices and the rest, read from the lobby
// server's JSON. Records live until the process ends: replacing a list never frees the records that were
// in it, because screens keep pointers to the records they were handed.
class KelManager {
  public:
    static KelManager* dataManagerInstance;
    static KelManager* getInstance();
    static void purgeDataManager();

    User* getUser() { return &m_user; }
    Zone* getZone(int32_t id) const;
    bool isBind(int32_t type) const;
    void setGiftDay(int32_t day) { giftDay = day; }

    void readUser(const rapidjson::Value& value);
    void readZones(const rapidjson::Value& value);
    void readProducts(const rapidjson::Value& value);
    void readActivities(const rapidjson::Value& value);
    void readPayments(const rapidjson::Value& value);
    void readAdTypes(const rapidjson::Value& value);
    void readDailyGifts(const rapidjson::Value& value);
    void readNotices(const rapidjson::Value& value);
    // Replaces `userBinds` with the bound login types of a "binders" reply (a value that is not an array
    // empties it: the reply names every binding of the account).
    void readUserBind(const rapidjson::Value& value);
    static void readScoreRank(const rapidjson::Value& value, std::vector<ScoreRank>& list);
    void readGameDailyData(const rapidjson::Value& value);
    void readGameData(const rapidjson::Value& value);

    // Everything read for one account (game data, notices, daily gift, ranks, activities, bindings) is
    // forgotten when a user of another id is read: the next lobby entry loads the new account's own data.
    // readUser calls it; the login screens call it too when a login begins a session (bindings).
    void forgetAccountData();
    // The account whose game data is held (none before the first game-data reply).
    std::optional<int32_t> gameDataUser() const { return dataUserId; }
    // The id of the user logged in now: 0 before the first user reply and from the moment the login screen
    // shows (logout, a lost session) until the next login. The user record itself stays as it was.
    int32_t sessionUserId() const { return m_sessionEnded ? 0 : m_user.id; }
    void endSession() { m_sessionEnded = true; }

    // Cached fetches through the director's JSON requests; `owner` tags the request.
    void onGameData(const std::string& path, void* owner, std::function<void()> done);
    void onProducts(const std::string& path, void* owner, std::function<void(std::vector<Product*>&)> done);
    void onActivities(const std::string& path, bool useCache, void* owner,
                      std::function<void(std::vector<Activity*>&)> done);

    // Shows an advertisement of `type` through one of the providers of `adTypes` that the bridge knows,
    // chosen at random with chances in proportion to their priorities (KelManagerAds.cpp).
    void showAd(int32_t type, std::string text);

    std::vector<Zone*> zones;
    std::vector<Product*> products;
    std::vector<Activity*> activities;
    std::vector<Payment*> payments;
    std::vector<AdType*> adTypes;
    std::map<int32_t, std::vector<Message*>*> notices;
    std::vector<int32_t> userBinds;
    std::vector<ScoreRank> scoreRank;
    std::vector<Reward*> dailyGifts;
    std::vector<std::string> quickPhrases;
    bool gameDataLoaded = false;
    std::optional<int32_t> lastDataDay;
    int32_t giftDay = 0;
    bool userDirty = true;

  private:
    KelManager() = default;
    template <typename T>
    T* keep(T* record);

    // Removes the stored settings that an earlier account's "preferes" set and `keep` does not name.
    void forgetAccountPreferences(const std::vector<std::string>& keep);

    User m_user;
    std::optional<int32_t> dataUserId;
    bool m_sessionEnded = false;
    // Owns every record ever created; lists only point into it.
    std::deque<std::shared_ptr<void>> m_records;
};

// The client parameters sent with every login request: channel, platform, version and language.
std::map<std::string, std::string> loginClientParams();

}  // namespace kel
