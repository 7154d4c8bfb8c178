/*
 * Turns the lobby's JSON into records the screens read through lists of plain pointers, and holds
 * the current user. Each record made here goes through keep(), which owns it in m_records, while
 * the lists only point at it; replacing or clearing a list therefore leaves pointers already
 * handed out valid. readUser() compares the incoming id with the previous one and empties the
 * lists when the account changes, so it has to run before readGameData() fills them for that
 * account. It also writes the user's preferences into the persistent settings, with a note of
 * which account set them.
 */
#include "data/KelManager.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/io/UserDefault.h"
#include "framework/JsonUtil.h"
#include "framework/StringUtil.h"

namespace kel {

KelManager* KelManager::dataManagerInstance = nullptr;

// Creates the manager on first use. After purgeDataManager() the next call makes an empty one, so
// a pointer taken before the purge still works but shows the old data.
KelManager* KelManager::getInstance() {
    if (!dataManagerInstance) dataManagerInstance = new KelManager();
    return dataManagerInstance;
}

// The old instance is deliberately kept: screens may still point at its records. It stays reachable from
// the list of retired instances, so that a leak check does not count it.
void KelManager::purgeDataManager() {
    // The vector is itself allocated with new and never deleted, so it and the managers in it
    // outlast static destruction at exit.
    static auto* retired = new std::vector<KelManager*>();
    if (dataManagerInstance) retired->push_back(dataManagerInstance);
    dataManagerInstance = nullptr;
}

// Takes ownership of a record fresh from new and hands the same pointer back. The shared_ptr is
// built from a T*, so it remembers to delete a T even though m_records holds many kinds. Passing a
// pointer that is already owned elsewhere would delete it twice.
template <typename T>
T* KelManager::keep(T* record) {
    m_records.emplace_back(std::shared_ptr<T>(record));
    return record;
}

// Linear search in list order: with duplicate ids the first zone wins, and an unknown id gives
// null, which the caller has to check.
Zone* KelManager::getZone(int32_t id) const {
    for (Zone* z : zones)
        if (z->id == id) return z;
    return nullptr;
}

bool KelManager::isBind(int32_t type) const {
    return std::find(userBinds.begin(), userBinds.end(), type) != userBinds.end();
}

namespace {
// True only for a JSON integer that fits 32 bits signed: 3000000000 and 1.5 both give false.
bool isInt32(const rapidjson::Value& v) {
    return v.IsInt();
}

// Integers are read within the signed 32-bit range and sign-extended.
int64_t readWide(const rapidjson::Value& v, const char* name) {
    return JsonUtil::getInt(&v, name);
}

// Rebuilds a list from a JSON array, calling fill once per element. Anything other than an array
// leaves the old list as it was, whereas an empty array empties it; a reply without a section thus
// does not wipe what was read earlier.
template <typename T, typename Fill>
void replaceList(const rapidjson::Value& value, std::vector<T*>& list, Fill fill) {
    if (!value.IsArray()) return;
    list.clear();
    for (const auto& element : value.GetArray())
        list.push_back(fill(element));
}
}  // namespace

namespace {
// The stored settings that the last account's "preferes" set, one name a line, and that account's id.
constexpr const char* kAccountPreferKeys = "account_prefer_keys";
constexpr const char* kAccountPreferUser = "account_prefer_user";
}  // namespace

// Empties the lobby data but leaves m_user alone, since readUser() calls this while it is still
// replacing the user's fields.
void KelManager::forgetAccountData() {
    // The lists only point at their records, which stay alive for the screens that still hold them.
    notices.clear();
    dailyGifts.clear();
    giftDay = 0;
    scoreRank.clear();
    activities.clear();
    userBinds.clear();
    zones.clear();
    products.clear();
    payments.clear();
    adTypes.clear();
    gameDataLoaded = false;
    lastDataDay.reset();
    dataUserId.reset();
}

// Deletes the settings named in the stored list, except those in keep, which the new account's
// preferences name as well. It reads the list from the settings, so it must run before readUser()
// stores the new one.
void KelManager::forgetAccountPreferences(const std::vector<std::string>& keep) {
    auto* settings = engine::UserDefault::getInstance();
    const std::string names = settings->getStringForKey(kAccountPreferKeys, "");
    for (const std::string& key : StringUtil::splitString(names, "\n"))
        if (!key.empty() && std::find(keep.begin(), keep.end(), key) == keep.end())
            settings->deleteValueForKey(key.c_str());
}

void KelManager::readUser(const rapidjson::Value& v) {
    userDirty = false;
    User& u = m_user;
    const int32_t id = JsonUtil::getInt(&v, "id");
    // Another account: nothing read for the one before may reach its screens.
    const bool otherAccount = (u.id != 0 && id != u.id) || (dataUserId && *dataUserId != id);
    if (otherAccount) {
        engine::log("user %d follows user %d: the lobby data read before is forgotten", id, u.id);
        forgetAccountData();
    }
    // Assigned only after the comparison and the log line above, which need the previous id.
    u.id = id;
    m_sessionEnded = false;
    u.score = readWide(v, "score");
    u.name = JsonUtil::getString(&v, "name");
    u.realName = JsonUtil::getString(&v, "realName");
    u.token = JsonUtil::getString(&v, "token");
    u.levelName = JsonUtil::getString(&v, "levelName");
    u.levelValue = JsonUtil::getInt(&v, "levelValue");
    u.gender = JsonUtil::getInt(&v, "gender");
    u.count1 = readWide(v, "count1");
    u.count2 = readWide(v, "count2");
    u.count3 = readWide(v, "count3");
    u.type = JsonUtil::getInt(&v, "type");
    u.avatar = JsonUtil::getString(&v, "avatar");
    engine::log("user total Count %d", int(u.count3));

    // The settings another account's server set (also before a restart) do not stay for this one.
    auto* settings = engine::UserDefault::getInstance();
    const rapidjson::Value& prefs = JsonUtil::getValue(&v, "preferes");
    std::vector<std::string> keys;
    if (prefs.IsObject())
        for (const auto& m : prefs.GetObject())
            keys.emplace_back(m.name.GetString(), m.name.GetStringLength());
    // Without a stored owner there is nothing to attribute, so nothing is deleted. Example: the
    // store holds owner 7 and names a and b, and user 9 arrives with b and c. Then a is deleted, b
    // stays to be overwritten below, and the stored names become b and c with owner 9.
    const bool preferencesOfAnother =
        settings->hasKey(kAccountPreferUser) && settings->getIntegerForKey(kAccountPreferUser, 0) != id;
    if (preferencesOfAnother) forgetAccountPreferences(keys);
    // Also runs when the new account sends no preferences: the names are then stored empty under
    // its id, so that its next login is not taken for another account's.
    if (preferencesOfAnother || prefs.IsObject()) {
        std::string keyText;
        for (const std::string& key : keys)
            keyText += key + "\n";
        settings->setStringForKey(kAccountPreferKeys, keyText);
        settings->setIntegerForKey(kAccountPreferUser, id);
    }
    if (!prefs.IsObject()) return;
    // Each value is stored by its JSON type. Nulls, arrays, objects, fractions and integers beyond
    // 32 bits are skipped, leaving any setting of that name untouched.
    for (const auto& m : prefs.GetObject()) {
        const char* key = m.name.GetString();
        if (m.value.IsString()) {
            engine::log("read prefer %s %s", key, m.value.GetString());
            settings->setStringForKey(key, m.value.GetString());
        } else if (m.value.IsNumber() && isInt32(m.value)) {
            engine::log("read prefer %s %d", key, m.value.GetInt());
            settings->setIntegerForKey(key, m.value.GetInt());
        } else if (m.value.IsBool()) {
            engine::log("read prefer %s %d", key, m.value.GetBool() ? 1 : 0);
            settings->setBoolForKey(key, m.value.GetBool());
        }
    }
}

void KelManager::readZones(const rapidjson::Value& value) {
    replaceList(value, zones, [this](const rapidjson::Value& e) {
        Zone* z = keep(new Zone());
        z->id = JsonUtil::getInt(&e, "id");
        z->minScore = JsonUtil::getInt(&e, "minScore");
        z->maxScore = JsonUtil::getInt(&e, "maxScore");
        z->players = JsonUtil::getInt(&e, "players");
        z->betScore = JsonUtil::getInt(&e, "betScore");
        z->maxLoseDesc = JsonUtil::getString(&e, "maxLoseDesc");
        z->description = JsonUtil::getString(&e, "description");
        z->type = JsonUtil::getInt(&e, "type");
        z->mode = JsonUtil::getInt(&e, "mode");
        z->maxLoseScore = JsonUtil::getInt(&e, "maxLoseScore");
        z->name = JsonUtil::getString(&e, "name");
        z->address = JsonUtil::getString(&e, "address");
        z->ticketScore = JsonUtil::getInt(&e, "ticketScore");
        std::string options = JsonUtil::getString(&e, "options");
        // The options come as one text split at newlines into a map; an empty text leaves the map
        // as the new Zone has it.
        if (!options.empty()) z->options = StringUtil::stringToMap(options, "\n");
        return z;
    });
}

void KelManager::readProducts(const rapidjson::Value& value) {
    replaceList(value, products, [this](const rapidjson::Value& e) {
        Product* p = keep(new Product());
        p->id = JsonUtil::getInt(&e, "id");
        p->quantity = JsonUtil::getInt(&e, "quantity");
        p->amount = JsonUtil::getInt(&e, "amount");
        p->orderNum = JsonUtil::getInt(&e, "orderNum");
        p->type = JsonUtil::getString(&e, "type");
        p->title = JsonUtil::getString(&e, "title");
        p->description = JsonUtil::getString(&e, "description");
        return p;
    });
}

void KelManager::readActivities(const rapidjson::Value& value) {
    replaceList(value, activities, [this](const rapidjson::Value& e) {
        Activity* a = keep(new Activity());
        a->id = JsonUtil::getInt(&e, "id");
        a->title = JsonUtil::getString(&e, "title");
        a->description = JsonUtil::getString(&e, "description");
        a->action = JsonUtil::getString(&e, "action");
        a->actionArg = JsonUtil::getString(&e, "actionArg");
        a->actionType = JsonUtil::getString(&e, "actionType");
        const rapidjson::Value& done = JsonUtil::getValue(&e, "done");
        // Only a JSON true counts as done; a missing value, 1 or "true" reads as not done.
        a->done = done.IsBool() && done.GetBool();
        return a;
    });
}

void KelManager::readPayments(const rapidjson::Value& value) {
    replaceList(value, payments, [this](const rapidjson::Value& e) {
        Payment* p = keep(new Payment());
        p->name = JsonUtil::getString(&e, "name");
        p->title = JsonUtil::getString(&e, "title");
        return p;
    });
}

void KelManager::readAdTypes(const rapidjson::Value& value) {
    replaceList(value, adTypes, [this](const rapidjson::Value& e) {
        AdType* a = keep(new AdType());
        a->name = JsonUtil::getString(&e, "name");
        a->type = JsonUtil::getInt(&e, "type");
        // An ad type without a priority gets 1.
        a->priority = JsonUtil::getInt(&e, "priority", 1);
        engine::log("adtype %s type %d priority %d ", a->name.c_str(), a->type, a->priority);
        return a;
    });
}

void KelManager::readDailyGifts(const rapidjson::Value& value) {
    replaceList(value, dailyGifts, [this](const rapidjson::Value& e) {
        Reward* r = keep(new Reward());
        r->value = JsonUtil::getInt(&e, "value");
        r->cond = JsonUtil::getInt(&e, "cond");
        r->title = JsonUtil::getString(&e, "title");
        r->type = JsonUtil::getString(&e, "type");
        return r;
    });
}

// Groups the notices by their type, with 1 for a notice that names none. Unlike the lists rebuilt
// by replaceList, the groups are added to, not cleared first.
void KelManager::readNotices(const rapidjson::Value& value) {
    if (!value.IsArray()) return;
    for (const auto& e : value.GetArray()) {
        Message* m = keep(new Message());
        m->id = JsonUtil::getInt(&e, "id");
        m->subject = JsonUtil::getString(&e, "subject");
        m->content = JsonUtil::getString(&e, "content");
        m->action = JsonUtil::getString(&e, "action");
        m->actionArg = JsonUtil::getString(&e, "actionArg");
        int32_t type = JsonUtil::getInt(&e, "type", 1);
        auto& list = notices[type];
        // notices[type] inserts a null pointer for a type not seen before, so the group's vector
        // is made here. It is owned by m_records like the messages, which is why notices.clear()
        // frees neither.
        if (!list) list = keep(new std::vector<Message*>());
        list->push_back(m);
    }
}

void KelManager::readUserBind(const rapidjson::Value& value) {
    // Cleared before the array check, so a reply without binds leaves the user with none.
    userBinds.clear();
    if (!value.IsArray()) return;
    for (const auto& e : value.GetArray()) {
        userBinds.push_back(JsonUtil::getInt(&e, "type"));
        (void)JsonUtil::getString(&e, "openid");
    }
}

void KelManager::readScoreRank(const rapidjson::Value& value, std::vector<ScoreRank>& list) {
    if (!value.IsArray()) return;
    list.clear();
    for (const auto& e : value.GetArray()) {
        // A row is an array of text, name, score and an optional avatar. Shorter rows are dropped,
        // which keeps e[0] to e[2] in range; ["1","Ann",500] gives score 500 and an empty avatar.
        if (!e.IsArray() || e.Size() < 3) continue;
        ScoreRank row;
        row.text0 = JsonUtil::getString(&e[0]);
        row.name = JsonUtil::getString(&e[1]);
        // Read as 64 bits, so scores above the 32-bit range survive; a score that is not an
        // integer becomes 0.
        row.score = e[2].IsInt64() ? e[2].GetInt64() : 0;
        row.avatar = e.Size() > 3 ? JsonUtil::getString(&e[3]) : std::string();
        list.push_back(row);
    }
}

// The part of the lobby data that can also be refreshed by itself; readGameData() passes its whole
// document through here.
void KelManager::readGameDailyData(const rapidjson::Value& value) {
    readNotices(JsonUtil::getValue(&value, "notices"));
    readDailyGifts(JsonUtil::getValue(&value, "dailyGifts"));
    giftDay = JsonUtil::getInt(&value, "giftDay");
}

void KelManager::readGameData(const rapidjson::Value& value) {
    readZones(JsonUtil::getValue(&value, "zones"));
    readProducts(JsonUtil::getValue(&value, "products"));
    readPayments(JsonUtil::getValue(&value, "payments"));
    readGameDailyData(value);
    readAdTypes(JsonUtil::getValue(&value, "adTypes"));
    readScoreRank(JsonUtil::getValue(&value, "scoreRank"), scoreRank);
    // Set once all sections have been gone through, whether or not each was present;
    // forgetAccountData() takes it back.
    gameDataLoaded = true;
}

}  // namespace kel
