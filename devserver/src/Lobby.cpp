/*
 * Answers the lobby's HTTP requests with JSON: profile, game data, activities, rooms, purchases,
 * daily gifts and match entries. handle() is the way in: it matches method and path against a
 * table, turns the session id into a user id and calls the handler with it. Handlers read
 * parameters, take fixed content from Catalog, read or change the account through db_ and build
 * the body with JsonOut. Activity rewards and purchases are recorded first and paid out only when
 * the record was new. Web links and socket addresses are both built from gameBase_, so it must be
 * set before requests are served.
 */
#include "Lobby.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <mutex>
#include <random>

#include "Catalog.h"
#include "Crypto.h"
#include "JsonOut.h"
#include "LobbyUtil.h"
#include "Log.h"

namespace devserver {

using namespace lobbyutil;

namespace {

// A time in local time, "%Y-%m-%d %H:%M" unless told otherwise.
std::string timeText(int64_t t, const char* format = "%Y-%m-%d %H:%M") {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    // localtime_r fills the caller's own tm, so threads formatting times at once do not share a
    // result.
    localtime_r(&tt, &tm);
    char buf[32];
    // The default format needs 16 characters and buf has room for 31 plus the terminator. When the
    // result does not fit, strftime leaves buf's contents unspecified, so a longer format needs a
    // larger buffer.
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

}  // namespace

Lobby::Lobby(const ServerConfig& config, Database& db)
    : config_(config),
      db_(db),
      smsNumberMinute_(config.limits.smsPerNumberMinute, 60),
      smsNumberHour_(config.limits.smsPerNumberHour, 3600),
      smsAddressHour_(config.limits.smsPerAddressHour, 3600),
      codeAddressHour_(config.limits.codeFailuresPerAddressHour, 3600),
      loginAccount_(config.limits.loginFailuresPerAccount, 900),
      loginAddress_(config.limits.loginFailuresPerAddress, 900),
      guestAddress_(config.limits.guestsPerAddressHour, 3600),
      slowLoginAddress_(config.limits.slowLoginsPerAddressMinute, 60) {
    // With no key configured, each Lobby makes its own random one. Code hashes made under it
    // cannot be matched by another instance or after a restart.
    codeKey_ = config.codeKey.empty() ? Crypto::randomHex(32) : config.codeKey;
}

std::string Lobby::codeHash(const std::string& mobile, const std::string& code) const {
    // The number is part of the hashed text, so a code sent to one number does not match when it
    // is entered for another.
    return Crypto::keyedHash(codeKey_, mobile + ":" + code);
}

int64_t Lobby::heldChips(int userId) {
    // Chips held in escrow still belong to the player, so they are added to the free score: 800
    // free and 200 in escrow show as 1000. An unknown user counts as 0.
    auto u = db_.user(userId);
    return u ? u->score + db_.escrowOf(userId) : 0;
}

LobbyReply Lobby::limited(int64_t wait) {
    LobbyReply r;
    // The wait goes out twice, in the reply's retryAfter field and in the JSON body, and both have
    // to carry the same number.
    r.status = 429;
    r.retryAfter = wait;
    JsonOut out;
    out.beginObject()
        .num("status", 429)
        .str("error", "too many requests")
        .num("retryAfter", wait)
        .endObject();
    r.body = out.text();
    return r;
}

int64_t Lobby::loginWait(const LobbyRequest& req, const std::string& account) {
    if (!limitsOn()) return 0;
    int64_t now = nowSeconds();
    // The account and the peer address are limited separately and the longer wait counts: 0 for
    // the account and 40 for the address gives 40. A result of 0 means that the login may be
    // tried.
    return std::max(loginAccount_.waitFor(account, now), loginAddress_.waitFor(req.peer, now));
}

void Lobby::loginFailed(const LobbyRequest& req, const std::string& account) {
    if (!limitsOn()) return;
    int64_t now = nowSeconds();
    // One failure counts against both keys, the same two that loginWait() asks about. The account
    // name must be spelt the same way in both calls, or the failures gather under a key that is
    // not looked up.
    loginAccount_.record(account, now);
    loginAddress_.record(req.peer, now);
}

std::string Lobby::webBase() const {
    if (gameBase_.rfind("ws://", 0) == 0) return "http://" + gameBase_.substr(5);
    return gameBase_;
}

std::string Lobby::expand(const std::string& text) const {
    std::string out = text;
    const std::string mark = "{web}";
    // Replaces every mark in the text. The search resumes where the replacement begins, so the
    // base itself must not contain the mark, or the loop would not end.
    for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at))
        out.replace(at, mark.size(), webBase());
    return out;
}

int64_t Lobby::today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Numbers days by the local calendar: the UTC offset is added before dividing, so the number
    // changes at local midnight. At offset 28800, t = 100000 gives 128800 / 86400 = 1, although
    // the UTC day is 1 as well only from 86400 on.
    return (static_cast<int64_t>(t) + tm.tm_gmtoff) / 86400;
}

int64_t Lobby::dayStart() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Turns the local day number back into a UTC timestamp by taking the offset off again. Day 1
    // at offset 28800 starts at 86400 - 28800 = 57600.
    return today() * 86400 - tm.tm_gmtoff;
}

int Lobby::drawWheel() {
    // The generator is shared by all callers and changes with each draw, so the lock must be held
    // while it is used.
    static std::mutex guard;
    static std::mt19937 rng{std::random_device{}()};
    std::lock_guard<std::mutex> lock(guard);
    const auto& wheel = Catalog::wheel();
    int total = 0;
    for (auto& w : wheel)
        total += w.weight;
    // Picks a segment with a chance proportional to its weight by walking the weights and
    // subtracting. With weights 5, 3 and 2, r lies in 0 to 9; r = 6 passes the first segment,
    // becomes 1 and stops at index 1. The total must be at least 1, since the distribution needs
    // an upper bound not below its lower one.
    int r = std::uniform_int_distribution<int>(0, total - 1)(rng);
    for (size_t i = 0; i < wheel.size(); ++i) {
        if (r < wheel[i].weight) return static_cast<int>(i);
        r -= wheel[i].weight;
    }
    return 0;
}

void Lobby::setLiveCounts(std::function<int(int)> zonePlayers, std::function<int(int)> roomMembers) {
    // Both callbacks are optional: the handlers that use them report 0 players or members while
    // they are unset.
    zonePlayers_ = std::move(zonePlayers);
    roomMembers_ = std::move(roomMembers);
}

void Lobby::seedAccounts() {
    static const char* names[] = {"dev1", "dev2", "dev3"};
    static const char* nicks[] = {"开发一号", "开发二号", "开发三号"};
    // One of each portrait form the client reads: an address, a path on this server, an image frame.
    const std::string avatars[] = {webBase() + "/static/avatar/dev1.png", "/static/avatar/dev2.png",
                                   "block_player_girl.png"};
    // One hash for the three accounts, made once per password in a process: at the interactive cost a hash
    // takes a good part of a second.
    static std::mutex memoMutex;
    static std::map<std::string, std::string> memo;
    auto devHash = [this]() {
        std::lock_guard<std::mutex> lock(memoMutex);
        // The lock is held while hashing too, so two callers with the same password do not both
        // pay for the slow hash.
        auto it = memo.find(config_.devPassword);
        if (it == memo.end()) it = memo.emplace(config_.devPassword, Crypto::hashPassword(config_.devPassword)).first;
        return it->second;
    };
    for (int i = 0; i < 3; ++i) {
        // Can run again on a filled database: an account that exists keeps its password, nickname
        // and chips, and only its avatar is written anew. The first avatar is built from
        // webBase(), so gameBase_ must be set before this runs.
        auto u = db_.userByName(names[i]);
        int id = u ? u->id : 0;
        if (!u) {
            id = db_.createUser(kTypeAccount, names[i], devHash(), nicks[i], config_.startChips * 10);
            if (i == 0) db_.addBind(kTypeMobile, "13800000001", id);
            if (i == 2) db_.setGender(id, 1);
        }
        db_.setAvatar(id, avatars[i]);
    }
    // Switches for one account: "ACCOUNT:NAME=VALUE".
    for (const std::string& p : config_.prefers) {
        size_t colon = p.find(':'), eq = p.find('=');
        // The colon has to come before the equals sign: "dev1:show_rank=false" is a switch for one
        // account, while "show_rank=false" is for every account and is left to userJson(). A value
        // may hold a colon, since only the first of each sign is looked at.
        if (colon == std::string::npos || eq == std::string::npos || colon > eq) continue;
        auto u = db_.userByName(p.substr(0, colon));
        if (!u) {
            Log::line("prefer " + p + ": no such account, ignored");
            continue;
        }
        db_.setPrefer(u->id, p.substr(colon + 1, eq - colon - 1), p.substr(eq + 1));
    }
}

std::string Lobby::zoneAddress(int zoneId) const {
    return gameBase_ + "/GameTolvSocketBean/" + std::to_string(zoneId);
}

std::string Lobby::param(const LobbyRequest& req, const char* name) {
    auto it = req.params.find(name);
    // An absent parameter and an empty one look the same to the handlers.
    return it == req.params.end() ? std::string() : it->second;
}

int Lobby::sessionUser(const LobbyRequest& req) {
    // Returns 0 for no session. The length limit keeps oversized input from being hashed, and the
    // lookup goes by hash because loginReply() stores only the hash of the id.
    if (req.sessionId.empty() || req.sessionId.size() > 128) return 0;
    return db_.sessionUser(Crypto::hashSecret(req.sessionId), nowSeconds());
}

int Lobby::userForToken(const std::string& token) {
    // Follows the same rule as sessionUser(), but for the token that userJson() hands to the
    // client.
    if (token.empty() || token.size() > 128) return 0;
    return db_.tokenUser(Crypto::hashSecret(token), nowSeconds());
}

std::string Lobby::smsCodeLogLine(const std::string& mobile, const std::string& code) const {
    return "send_vsms: text message to " + mobile + ": code " + code;
}

// The token is echoed as given, because the database holds only its hash and the plain text cannot
// be read back. The score includes chips in escrow, as in heldChips().
std::string Lobby::userJson(int userId, const std::string& token) {
    auto u = db_.user(userId);
    if (!u) return "{}";
    int level = Catalog::levelFor(u->count3);
    JsonOut out;
    out.beginObject()
        .num("id", u->id)
        .num("type", u->type)
        .str("name", u->name)
        .str("realName", u->realName)
        .num("score", u->score + db_.escrowOf(userId))
        .str("avatar", u->avatar)
        .str("token", token)
        .num("gender", u->gender)
        .num("count1", u->count1)
        .num("count2", u->count2)
        .num("count3", u->count3)
        .str("levelName", Catalog::levelName(level))
        .num("levelValue", level);
    // Defaults, then the settings' switches for every account, then the account's own; the last one wins.
    // Listed in the order they are first named, found by name.
    std::vector<std::pair<std::string, std::string>> prefers;
    // Maps a name to its index in prefers. An index stays valid when the vector grows, where a
    // pointer or reference to an element would not.
    std::map<std::string, size_t> byName;
    auto put = [&](const std::string& name, const std::string& value) {
        // emplace leaves an existing entry alone and reports it through fresh, so a repeated name
        // overwrites the value in its first place and the object never holds the same key twice.
        auto [it, fresh] = byName.emplace(name, prefers.size());
        if (fresh) {
            prefers.emplace_back(name, value);
        } else {
            prefers[it->second].second = value;
        }
    };
    put("show_rank", "true");
    put("show_charge", "true");
    put("show_recommend", "true");
    put("show_wechatservice", "false");
    for (const std::string& p : config_.prefers) {
        size_t colon = p.find(':'), eq = p.find('=');
        // Takes just the entries without an account, the ones seedAccounts() skips. A colon after
        // the equals sign belongs to the value, as in "link=a:b".
        if (eq != std::string::npos && (colon == std::string::npos || colon > eq))
            put(p.substr(0, eq), p.substr(eq + 1));
    }
    for (auto& p : db_.prefers(userId))
        put(p.first, p.second);
    out.key("preferes").beginObject();
    for (auto& [name, value] : prefers) {
        int64_t n = 0;
        // Values are stored as text and typed here: "true" becomes a boolean, "12" a number, and
        // anything else, including a number outside the 32-bit range, stays a string.
        if (value == "true" || value == "false") {
            out.boolean(name.c_str(), value == "true");
        } else if (parseInt(value, n, -2147483648LL, 2147483647LL)) {
            out.num(name.c_str(), n);
        } else {
            out.str(name.c_str(), value);
        }
    }
    out.endObject();
    out.endObject();
    return out.text();
}

LobbyReply Lobby::loginReply(int userId, const LobbyRequest& req) {
    // A login replaces the session the client may still hold.
    if (!req.sessionId.empty()) db_.deleteSession(Crypto::hashSecret(req.sessionId));
    std::string sid = Crypto::randomHex(24);
    // Session id and token are independent random values, so knowing one does not give the other.
    // The plain values go only into this reply; the database receives their hashes.
    std::string token = Crypto::randomHex(24);
    int64_t now = nowSeconds();
    db_.purgeSessions(now);
    db_.createSession(Crypto::hashSecret(sid), Crypto::hashSecret(token), userId, now + config_.sessionSeconds);
    // The oldest sessions of an account that logs in again and again go.
    db_.capSessions(userId, std::max(1, config_.sessionsPerAccount));
    LobbyReply r = ok(userJson(userId, token));
    // Max-Age matches the expiry stored with the session, so cookie and database entry run out
    // together.
    r.setCookies.push_back(
        std::string(kCookieName) + "=" + sid +
        "; Path=/; HttpOnly; SameSite=Lax; Max-Age=" + std::to_string(config_.sessionSeconds));
    // Names the user who has just logged in; handle() leaves a nonzero id as it is.
    r.userId = userId;
    return r;
}

LobbyReply Lobby::handle(const LobbyRequest& req) {
    struct Route {
        const char* method;
        const char* path;
        Handler handler;
        bool needsLogin;
        bool prefix;  // the path goes on with "/<id>"
    };
    // Built once, on the first request. A new endpoint needs a row here, and needsLogin is what
    // guarantees its handler a nonzero user id. A path that serves two methods has two rows, as
    // the activity path does.
    static const Route routes[] = {
        {"GET", "/rest/UserService/user", &Lobby::getUser, true, false},
        {"POST", "/rest/UserService/login_guest", &Lobby::loginGuest, false, false},
        {"POST", "/rest/UserService/login_third", &Lobby::loginThird, false, false},
        {"POST", "/rest/UserService/login", &Lobby::loginAccount, false, false},
        {"POST", "/rest/UserService/send_vsms", &Lobby::sendSms, false, false},
        {"POST", "/rest/UserService/login_mobile", &Lobby::loginMobile, false, false},
        {"POST", "/rest/UserService/binder", &Lobby::binder, true, false},
        {"GET", "/rest/UserService/binders", &Lobby::binders, true, false},
        {"POST", "/rest/UserService/logout", &Lobby::logout, false, false},
        {"POST", "/rest/UserService/user/gender", &Lobby::setGender, true, false},
        {"POST", "/rest/UserService/user/realName", &Lobby::setRealName, true, false},
        {"GET", "/rest/GameService/data", &Lobby::gameData, true, false},
        {"GET", "/rest/GameService/dailydata", &Lobby::dailyData, true, false},
        {"GET", "/rest/GameService/products", &Lobby::products, true, false},
        {"GET", "/rest/GameService/activities", &Lobby::activities, true, false},
        {"GET", "/rest/GameService/activity/", &Lobby::activity, true, true},
        {"POST", "/rest/GameService/activity/", &Lobby::activity, true, true},
        {"GET", "/rest/GameService/score_rank", &Lobby::scoreRank, true, false},
        {"GET", "/rest/GameService/scores", &Lobby::scores, true, false},
        {"GET", "/rest/GameService/rooms", &Lobby::rooms, true, false},
        {"POST", "/rest/GameService/room", &Lobby::createRoom, true, false},
        {"POST", "/rest/GameService/room/", &Lobby::joinRoom, true, true},
        {"GET", "/rest/GameService/zone_address", &Lobby::zoneAddressReply, true, false},
        {"POST", "/rest/GameService/pay", &Lobby::pay, true, false},
        {"POST", "/rest/GameService/pay_result", &Lobby::payResult, true, false},
        {"POST", "/rest/GameService/daygift", &Lobby::dayGift, true, false},
        {"GET", "/rest/GameService/applications", &Lobby::applications, true, false},
        {"GET", "/rest/GameService/matches", &Lobby::matches, true, false},
        {"POST", "/rest/GameService/match/", &Lobby::enterMatch, true, true},
        {"POST", "/rest/DevService/prefer", &Lobby::setPrefer, true, false},
    };
    bool pathKnown = false;
    for (const Route& r : routes) {
        // A prefix route needs at least one character after the prefix:
        // "/rest/GameService/room/12" matches and "/rest/GameService/room/" does not. The handlers
        // rely on this when they cut the prefix off with substr, which throws if the path is
        // shorter.
        bool match = r.prefix ? req.path.size() > std::string(r.path).size() && req.path.rfind(r.path, 0) == 0
                              : req.path == r.path;
        if (!match) continue;
        pathKnown = true;
        // Goes on searching, since a later row may have the same path with the right method.
        // pathKnown remembers the match, so that a wrong method ends in 405 and not in 404.
        if (req.method != r.method) continue;
        // Looked up for open routes as well, so their handlers learn who is logged in, or get 0.
        int user = sessionUser(req);
        if (r.needsLogin && user == 0) return status(403, "login required");
        LobbyReply reply = (this->*r.handler)(req, user);
        // A login reply already names its new user, which may differ from the session the request
        // came with; only an unset id is filled in.
        if (reply.userId == 0) reply.userId = user;
        return reply;
    }
    return pathKnown ? status(405, "method not allowed") : status(404, "no such path");
}

// ---- game data ----

int Lobby::giftDayOf(const UserRow& u) const {
    int64_t day = today();
    // 0 means that today's gift is already collected.
    if (u.lastGiftDay == day) return 0;
    // Collecting on consecutive days moves through 1 to 7 and starts over: a streak of 3 gives day
    // 4, and 7 gives 7 % 7 + 1 = 1. A missed day falls through to day 1.
    if (u.lastGiftDay == day - 1) return u.giftStreak % 7 + 1;
    return 1;
}

namespace {

void writeNotices(JsonOut& out, const std::string& webBase) {
    struct N {
        int id, type;
        const char* subject;
        const char* content;
        const char* action;
        std::string arg;
    };
    const N notices[] = {
        {1, 1, "欢迎", "欢迎来到德州扑克开发服务器！", "", ""},
        {2, 1, "活动", "每日登录领取筹码，连续七天奖励更多", "innerbrowser",
         webBase + "/static/notice/daily.html"},
        {3, 2, "重要通知", "这是开发服务器，数据随时可能清空。", "", ""},
        {4, 3, "小提示", "筹码不足时会自动补充到最大携带。", "", ""},
    };
    out.key("notices").beginArray();
    for (auto& n : notices) {
        out.beginObject()
            .num("id", n.id)
            .num("type", n.type)
            .str("subject", n.subject)
            .str("content", n.content)
            .str("action", n.action)
            .str("actionArg", n.arg)
            .endObject();
    }
    out.endArray();
}

void writeGifts(JsonOut& out, int giftDay) {
    out.key("dailyGifts").beginArray();
    int day = 1;
    for (auto v : Catalog::dailyGifts()) {
        out.beginObject()
            .num("value", v)
            .num("cond", 0)
            .str("title", "第" + std::to_string(day++) + "天")
            .str("type", "chips")
            .endObject();
    }
    out.endArray();
    // Tells the client which of the listed days can be collected now, counted from 1; 0 means none
    // today.
    out.num("giftDay", giftDay);
}

void writeProducts(JsonOut& out) {
    // Writes a bare array without a key, so it can serve both as the whole products reply and as
    // the value after the "products" key in gameData().
    out.beginArray();
    for (auto& p : Catalog::products()) {
        out.beginObject()
            .num("id", p.id)
            .num("quantity", p.quantity)
            .num("amount", p.amount)
            .num("orderNum", p.orderNum)
            .str("type", p.type)
            .str("title", p.title)
            .str("description", p.description)
            .endObject();
    }
    out.endArray();
}

void writeRank(JsonOut& out, const std::vector<RankRow>& rows) {
    out.beginArray();
    int n = 1;
    for (auto& r : rows) {
        // A row is an array, so the client depends on the order of its elements: place, nickname,
        // score, avatar. The place is sent as a string and the score as a number.
        out.beginArray();
        out.w().String(std::to_string(n++).c_str());
        out.w().String(r.nickname.c_str());
        out.w().Int64(r.score);
        out.w().String(r.avatar.c_str());
        out.endArray();
    }
    out.endArray();
}

}  // namespace

LobbyReply Lobby::gameData(const LobbyRequest& req, int user) {
    auto u = db_.user(user);
    // A session can name a user whose row is not found; the answer is then the same as for no
    // login.
    if (!u) return status(403, "login required");
    std::string webBase = this->webBase();
    JsonOut out;
    out.beginObject().key("zones").beginArray();
    for (auto& z : Catalog::zones()) {
        // A match zone's card names the player's entered match.
        std::string description = z.description;
        // The first entered match in catalog order wins; the loop stops there, and without one the
        // zone keeps its own description.
        for (auto& m : Catalog::matches()) {
            if (m.zoneId == z.id && db_.matchEntered(m.id, user)) {
                description = "已报名：" + m.title;
                break;
            }
        }
        out.beginObject()
            .num("id", z.id)
            .num("minScore", z.minScore)
            .num("maxScore", z.maxScore)
            .num("players", zonePlayers_ ? zonePlayers_(z.id) : 0)
            .num("betScore", z.betScore)
            .str("maxLoseDesc", z.maxLoseDesc)
            .str("description", description)
            .num("type", z.type)
            .num("mode", z.mode)
            .num("maxLoseScore", z.maxLoseScore)
            .str("name", z.name)
            .str("address", z.hasAddress ? zoneAddress(z.id) : std::string())
            .num("ticketScore", z.ticketScore)
            .str("options", z.options)
            .endObject();
    }
    out.endArray();
    out.key("products");
    writeProducts(out);
    // Only payments a desktop can complete are offered (see the README); WeChat Pay needs its own
    // server-to-server notice.
    out.key("payments")
        .beginArray()
        .beginObject()
        .str("name", "iap")
        .str("title", "应用内支付")
        .endObject()
        .endArray();
    // The rank the lobby opens with is the day's (its first tab).
    if (param(req, "scoreRank") == "1") {
        out.key("scoreRank");
        writeRank(out, db_.rankSince(dayStart(), 10));
    }
    writeNotices(out, webBase);
    writeGifts(out, giftDayOf(*u));
    // The desktop's video provider, and one that no platform has.
    out.key("adTypes")
        .beginArray()
        .beginObject()
        .str("name", "videoad_desktop")
        .num("type", 3)
        .num("priority", 3)
        .endObject()
        .beginObject()
        .str("name", "videoad_missing")
        .num("type", 3)
        .num("priority", 1)
        .endObject()
        .endArray();
    out.endObject();
    return ok(out.text());
}

LobbyReply Lobby::dailyData(const LobbyRequest&, int user) {
    auto u = db_.user(user);
    if (!u) return status(403, "login required");
    JsonOut out;
    out.beginObject();
    writeNotices(out, webBase());
    writeGifts(out, giftDayOf(*u));
    out.endObject();
    return ok(out.text());
}

LobbyReply Lobby::products(const LobbyRequest&, int) {
    JsonOut out;
    writeProducts(out);
    return ok(out.text());
}

LobbyReply Lobby::activities(const LobbyRequest&, int user) {
    JsonOut out;
    out.beginArray();
    // Read once before the loop, so all entries are judged against the same day even when midnight
    // passes meanwhile.
    int64_t day = today();
    for (auto& a : Catalog::activities()) {
        out.beginObject()
            .num("id", a.id)
            .str("title", a.title)
            .str("description", a.description)
            .str("action", a.action)
            .str("actionArg", expand(a.actionArg))
            .str("actionType", a.actionType)
            .boolean("done", db_.activityRewarded(user, a.id, day))
            .endObject();
    }
    out.endArray();
    return ok(out.text());
}

LobbyReply Lobby::activity(const LobbyRequest& req, int user) {
    int64_t id = 0;
    // The range check comes before the cast to int, so a huge number in the path cannot wrap round
    // to a valid id.
    if (!parseInt(req.path.substr(std::string("/rest/GameService/activity/").size()), id, 1, 1000000)) {
        return status(404, "no such activity");
    }
    const ActivityInfo* a = Catalog::activity(static_cast<int>(id));
    if (!a) return status(404, "no such activity");
    int64_t day = today();
    // An activity has two steps on one path: GET starts it and may pay a start bonus, POST
    // completes it and pays the reward.
    if (req.method == "GET") {
        if (a->actionType == "client") return status(409, "client activity has no start");
        // Must be read before activityStart() records the start, or it would always be false. A
        // second GET on the same day still returns the action, but with a bonus of 0.
        bool first = !db_.activityStarted(user, a->id, day);
        db_.activityStart(user, a->id, day);
        int64_t bonus = 0;
        if (first && a->startBonus > 0) {
            bonus = a->startBonus;
            db_.addScoreNoted(user, bonus, a->title);
        }
        JsonOut out;
        out.beginObject()
            .num("score", bonus)
            .str("action", a->startAction)
            .str("actionArg", expand(a->startActionArg));
        out.endObject();
        return ok(out.text());
    }
    // Client activities have no start on the server, as GET refuses them, so only the other kinds
    // must have been started today.
    if (a->actionType != "client" && !db_.activityStarted(user, a->id, day)) {
        return status(409, "activity not started");
    }
    std::string message;
    // Recording the reward decides whether it is paid: chips are added, and the wheel is drawn,
    // only if this returns true. A repeated POST changes nothing and gets the message for a
    // collected reward.
    bool rewarded = db_.activityReward(user, a->id, day);
    // The wheel's prize is drawn here, once a day; the reply names the segment the wheel stops on.
    int prize = -1;
    int64_t reward = a->reward;
    if (rewarded && a->actionType == "zhuanpan") {
        prize = drawWheel();
        // The segment's value replaces the activity's fixed reward and may be 0, which adds no
        // chips.
        reward = Catalog::wheel()[static_cast<size_t>(prize)].value;
    }
    // The order of the branches matters: a wheel segment worth 0 reaches the "prize >= 0" text
    // only because the reward and start bonus branches were ruled out before it.
    if (rewarded && reward > 0) {
        db_.addScoreNoted(user, reward, a->title);
        message = "恭喜获得" + std::to_string(reward) + "筹码";
    } else if (rewarded && a->startBonus > 0) {
        // The chips came with the start; the completion says what they were.
        message = "恭喜获得" + std::to_string(a->startBonus) + "筹码";
    } else if (rewarded && prize >= 0) {
        message = "谢谢参与，明天再来";
    } else if (!rewarded) {
        message = "今天已经领取过了";
    }
    JsonOut out;
    out.beginObject().num("score", heldChips(user)).str("message", message).boolean("reload", rewarded);
    if (prize >= 0) out.num("prize", prize).num("value", reward);
    out.endObject();
    return ok(out.text());
}

LobbyReply Lobby::scoreRank(const LobbyRequest& req, int) {
    std::string type = param(req, "type");
    std::vector<RankRow> rows;
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    if (type == "total") {
        rows = db_.rankTotal(20);
    } else if (type == "day") {
        rows = db_.rankSince(dayStart(), 20);
    } else if (type == "week") {
        // Days since Monday, where tm_wday counts from Sunday = 0: Monday gives (1 + 6) % 7 = 0
        // and Sunday gives 6, so Sunday closes the week and does not open it.
        int sinceMonday = (tm.tm_wday + 6) % 7;
        rows = db_.rankSince(dayStart() - sinceMonday * 86400LL, 20);
    } else {
        return status(400, "type must be day, week or total");
    }
    JsonOut out;
    writeRank(out, rows);
    return ok(out.text());
}

LobbyReply Lobby::scores(const LobbyRequest& req, int user) {
    int64_t offset = 0, size = 0;
    // The page size is capped at 100, which bounds the rows one request can read.
    if (!parseInt(param(req, "pageOffset"), offset, 0, 1000000000) ||
        !parseInt(param(req, "pageSize"), size, 1, 100)) {
        return status(400, "pageOffset 0 or more, pageSize 1 to 100");
    }
    auto rows = db_.scores(user, offset, size);
    JsonOut out;
    out.beginObject().key("results").beginArray();
    for (auto& r : rows)
        out.beginObject().str("time", timeText(r.time)).str("name", r.name).num("value", r.value).endObject();
    // "count" is the number of rows on this page and "total" the number for the account, so the
    // client can tell whether more pages follow.
    out.endArray()
        .num("count", static_cast<int64_t>(rows.size()))
        .num("total", db_.scoreCount(user))
        .endObject();
    return ok(out.text());
}

LobbyReply Lobby::rooms(const LobbyRequest& req, int) {
    int64_t type = 0;
    if (!parseInt(param(req, "type"), type, -1000000, 1000000)) return status(400, "type must be a number");
    int64_t now = nowSeconds();
    JsonOut out;
    out.beginArray();
    // Rooms someone is in, and rooms made in the last hour (their owners are on the way), newest first.
    int listed = 0;
    // Looks at up to 1000 rooms of the last 30 days, more than the 50 listed, because the filters
    // below drop many of them.
    for (auto& r : db_.rooms(now - 30 * 86400, 1000)) {
        const ZoneInfo* z = Catalog::zone(r.zoneId);
        if (!z || z->type != type) continue;
        int members = roomMembers_ ? roomMembers_(r.id) : 0;
        // An empty room is kept for its first hour only; a room with members stays listed however
        // old it is within the 30 days.
        if (members == 0 && r.created < now - 3600) continue;
        // Counted after the filters, so the limit of 50 applies to rooms actually written; the
        // 51st ends the loop before it is output.
        if (++listed > 50) break;
        out.beginObject()
            .num("id", r.id)
            .num("owner", r.owner)
            .num("members", members)
            .num("zoneId", r.zoneId)
            .num("zoneType", z->type)
            .endObject();
    }
    out.endArray();
    return ok(out.text());
}

LobbyReply Lobby::createRoom(const LobbyRequest& req, int user) {
    int64_t zoneId = 0;
    if (!parseInt(param(req, "zoneId"), zoneId, 1, 1000000)) return status(400, "zoneId must be a number");
    const ZoneInfo* z = Catalog::zone(static_cast<int>(zoneId));
    if (!z || z->mode != 1) return status(404, "no friend-room zone with this id");
    // Counts the rooms this account made in the last 3600 seconds, so the allowance slides with
    // time and does not reset on the hour.
    if (db_.roomCountSince(user, nowSeconds() - 3600) >= config_.roomsPerAccountHour) {
        LobbyReply r = limited(600);
        // Keeps the status and retryAfter that limited() set and only replaces the body with a
        // more exact error; the 600 here must match the one passed above.
        r.body = R"({"status":429,"error":"too many rooms","retryAfter":600})";
        return r;
    }
    int id = db_.createRoom(z->id, user, nowSeconds());
    if (id == 0) return status(500, "cannot create room");
    JsonOut out;
    out.beginObject().num("id", id).num("zoneId", z->id).endObject();
    return ok(out.text());
}

LobbyReply Lobby::joinRoom(const LobbyRequest& req, int) {
    int64_t id = 0;
    if (!parseInt(req.path.substr(std::string("/rest/GameService/room/").size()), id, 1, 1000000000)) {
        return status(404, "no such room");
    }
    auto r = db_.room(static_cast<int>(id));
    if (!r) return status(404, "no such room");
    JsonOut out;
    out.beginObject();
    // Rooms of the first friend zone name their address; the others leave it to the zone's.
    if (r->zoneId == 9) out.str("address", zoneAddress(r->zoneId) + "@" + std::to_string(r->id));
    out.num("id", r->id).num("zoneId", r->zoneId).endObject();
    return ok(out.text());
}

LobbyReply Lobby::zoneAddressReply(const LobbyRequest& req, int user) {
    int64_t id = 0;
    if (!parseInt(param(req, "id"), id, 1, 1000000)) return status(400, "id must be a number");
    const ZoneInfo* z = Catalog::zone(static_cast<int>(id));
    if (!z || !z->hasTable) return status(404, "no table zone with this id");
    std::string url = zoneAddress(z->id);
    // A friend zone's address is bare: the client adds the room. Other zones name a table with a seat.
    if (z->mode != 1 && tableFinder_) {
        int table = tableFinder_(z->id, user);
        // A table number must be positive; 0 or less means that no seat was found.
        if (table <= 0) {
            LobbyReply r = status(503, "no free table");
            JsonOut out;
            out.beginObject().num("status", 503).str("error", "no free table").str("url", "").endObject();
            // Replaces the standard error body with one that also has an empty "url", the field a
            // successful reply carries.
            r.body = out.text();
            return r;
        }
        url += "@" + std::to_string(table);
    }
    JsonOut out;
    out.beginObject().str("url", url).endObject();
    return ok(out.text());
}

// ---- payments ----

std::string Lobby::receiptFor(const std::string& orderNum, int userId, int productId) const {
    // The separators keep the parts apart: without them user 1 with product 23 and user 12 with
    // product 3 would give the same text. pay() and payResult() must build it identically, or no
    // receipt would match.
    return Crypto::hmacHex(config_.storeKey,
                           orderNum + "|" + std::to_string(userId) + "|" + std::to_string(productId));
}

LobbyReply Lobby::pay(const LobbyRequest& req, int user) {
    int64_t itemId = 0;
    if (!parseInt(param(req, "itemId"), itemId, 1, 1000000)) return status(400, "itemId must be a number");
    if (param(req, "itemType") != "product") return status(400, "itemType must be product");
    std::string payType = param(req, "payType");
    if (payType != "iap") return status(400, "payment method not offered");
    const ProductInfo* p = Catalog::product(static_cast<int>(itemId));
    if (!p) return status(404, "no such product");
    OrderRow o;
    o.orderNum = "KEL" + Crypto::randomDigits(12);
    o.userId = user;
    // The order keeps its own quantity and type, and payResult() credits those, so a later change
    // to the catalog does not alter an order already made.
    o.productId = p->id;
    o.quantity = p->quantity;
    o.productType = p->type;
    if (!db_.createOrder(o, nowSeconds())) return status(500, "cannot create order");
    // The dev store pays at once: the payment function gets the order and the store's signed receipt.
    JsonOut out;
    out.beginObject()
        .str("action", payType)
        .str("actionArg", o.orderNum + " " + receiptFor(o.orderNum, user, p->id))
        .str("orderNum", o.orderNum)
        .endObject();
    return ok(out.text());
}

LobbyReply Lobby::payResult(const LobbyRequest& req, int user) {
    std::string orderNum = param(req, "orderNum");
    auto o = db_.order(orderNum);
    // An order of another user gets the same answer as a missing one, so the reply does not reveal
    // that it exists.
    if (orderNum.empty() || !o || o->userId != user) return status(404, "no such order");
    // The receipt is computed again from the stored order and not from request fields. The
    // comparison takes constant time, so its duration does not tell how much of a guess was right.
    if (!Crypto::equalConstantTime(param(req, "receipt"), receiptFor(o->orderNum, o->userId, o->productId))) {
        return status(422, "invalid receipt");
    }
    bool credited = false;
    // Only the call that turns the order to paid credits it; sending the same receipt again
    // returns the current score with "credited" false.
    if (db_.markPaid(o->orderNum)) {
        credited = true;
        const ProductInfo* p = Catalog::product(o->productId);
        // The product is needed only for the text of the note; if it has left the catalog, a
        // general word stands in and the credit still goes through.
        std::string what = "购买" + (p ? p->title : std::string("商品"));
        if (o->productType == "ticket") {
            db_.addTicketsNoted(user, o->quantity, what);
        } else {
            db_.addScoreNoted(user, o->quantity, what);
        }
        Log::line("pay_result: order " + o->orderNum + " credited " + std::to_string(o->quantity) + " " +
                  o->productType + " to user " + std::to_string(user));
    } else {
        Log::line("pay_result: order " + o->orderNum + " already paid, nothing credited");
    }
    JsonOut out;
    out.beginObject().num("score", heldChips(user)).boolean("credited", credited).endObject();
    return ok(out.text());
}

LobbyReply Lobby::dayGift(const LobbyRequest&, int user) {
    auto u = db_.user(user);
    if (!u) return status(403, "login required");
    int day = giftDayOf(*u);
    if (day < 1) return status(409, "today's gift was collected");
    // day is 1 to 7 here and the list counts from 0, so Catalog must supply at least seven gifts.
    int64_t value = Catalog::dailyGifts()[static_cast<size_t>(day - 1)];
    // Stores the day just collected as the new streak, from which giftDayOf() works out
    // tomorrow's: after day 3 it gives 4.
    db_.setGift(user, today(), day);
    db_.addScoreNoted(user, value, "每日礼包第" + std::to_string(day) + "天");
    int64_t score = heldChips(user);
    JsonOut out;
    out.beginObject().num("score", score).num("value", value).num("giftDay", day).endObject();
    return ok(out.text());
}

// ---- matches ----

namespace {

// The next start of a match at or after `now`, in local time.
int64_t nextStart(const MatchInfo& m, int64_t now) {
    std::time_t t = static_cast<std::time_t>(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    tm.tm_hour = m.hour;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    if (m.weekday >= 1) {
        int wday = m.weekday % 7;  // tm's Sunday is 0
        // Days until the wanted weekday, 0 to 6: on a Wednesday (3), a Saturday match (6) gives (6
        // - 3 + 7) % 7 = 3. The added 7 keeps the difference from going negative. mktime below
        // carries a day past the month's end into the next month.
        tm.tm_mday += (wday - tm.tm_wday + 7) % 7;
    }
    std::time_t start = std::mktime(&tm);
    // Today's start may already be over: for a Saturday match at 20:00, asked about on Saturday at
    // 21:00, the offset is 0 and the start lies in the past, so a week is added. A match without a
    // weekday is daily and moves by one day.
    if (start < t) {
        tm.tm_mday += m.weekday >= 1 ? 7 : 1;
        start = std::mktime(&tm);
    }
    return static_cast<int64_t>(start);
}

std::string startText(int64_t start) {
    return timeText(start, "%m-%d %H:%M");
}

std::string feeText(const MatchInfo& m) {
    return m.feeType == "ticket" ? "门票" + std::to_string(m.fee) + "张" : std::to_string(m.fee) + "筹码";
}

}  // namespace

LobbyReply Lobby::matches(const LobbyRequest& req, int user) {
    auto u = db_.user(user);
    if (!u) return status(403, "login required");
    int64_t zoneId = 0;
    std::string zoneParam = param(req, "zoneId");
    // The zone filter is optional: without the parameter zoneId stays 0 and all matches are
    // listed, but a value that is present has to be valid.
    if (!zoneParam.empty() && !parseInt(zoneParam, zoneId, 1, 1000000))
        return status(400, "zoneId must be a number");
    int64_t now = nowSeconds();
    JsonOut out;
    out.beginObject().num("tickets", u->tickets).num("score", heldChips(user)).key("matches").beginArray();
    for (auto& m : Catalog::matches()) {
        if (zoneId != 0 && m.zoneId != zoneId) continue;
        out.beginObject()
            .num("id", m.id)
            .num("zoneId", m.zoneId)
            .str("title", m.title)
            .str("start", startText(nextStart(m, now)))
            .str("feeType", m.feeType)
            .num("fee", m.fee)
            .str("feeText", feeText(m))
            .str("prize", m.prize)
            .num("entrants", db_.matchEntrants(m.id))
            .boolean("entered", db_.matchEntered(m.id, user))
            .endObject();
    }
    out.endArray().endObject();
    return ok(out.text());
}

LobbyReply Lobby::enterMatch(const LobbyRequest& req, int user) {
    int64_t id = 0;
    const MatchInfo* m = nullptr;
    if (parseInt(req.path.substr(std::string("/rest/GameService/match/").size()), id, 1, 1000000))
        m = Catalog::match(static_cast<int>(id));
    auto u = db_.user(user);
    if (!u) return status(403, "login required");
    if (!m) return status(404, "no such match");
    // A refused entry is an answer too (200, "entered" false): the client shows the server's reason, and a
    // JSON request hands a reply's members to the screen only with 200.
    auto answer = [&](bool entered, const std::string& message) {
        // Reads the account again, since u was loaded before the fee was taken and would show the
        // old ticket count.
        auto now = db_.user(user);
        JsonOut out;
        out.beginObject()
            .boolean("entered", entered)
            .str("message", message)
            .num("tickets", now ? now->tickets : 0)
            .num("score", heldChips(user))
            .endObject();
        return ok(out.text());
    };
    if (db_.matchEntered(m->id, user)) return answer(false, "您已经报名了" + m->title);
    bool tickets = m->feeType == "ticket";
    // Compares with the free score alone, unlike the "score" in the reply: with 300 free, 900 in
    // escrow and a fee of 500 the entry is refused, though 1200 is shown.
    if ((tickets ? u->tickets : u->score) < m->fee)
        return answer(false, tickets ? "门票不足，请先购买比赛门票" : "筹码不足，无法报名");
    // The entry is recorded before the fee is taken, so when another request has entered the
    // player since the check above, this returns false and no second fee is charged.
    if (!db_.enterMatch(m->id, user, nowSeconds())) return answer(false, "您已经报名了" + m->title);
    std::string what = "报名" + m->title;
    if (tickets) {
        // The fee is booked as a negative amount under a note that names the match.
        db_.addTicketsNoted(user, -m->fee, what + "（门票" + std::to_string(m->fee) + "张）");
    } else {
        db_.addScoreNoted(user, -m->fee, what);
    }
    Log::line("match: user " + std::to_string(user) + " entered match " + std::to_string(m->id));
    return answer(true, "报名成功！" + m->title + " " + startText(nextStart(*m, nowSeconds())) + "开赛");
}

LobbyReply Lobby::applications(const LobbyRequest&, int) {
    JsonOut out;
    // Each icon form the client reads: an address, a path on this server, an image frame.
    std::string web = webBase();
    struct App {
        int id;
        const char* title;
        std::string icon;
        std::string url;
    };
    const App apps[] = {
        {1, "欢乐斗地主", web + "/static/apps/doudizhu.png", web + "/static/apps/doudizhu.html"},
        {2, "麻将大厅", "/static/apps/majiang.png", web + "/static/apps/majiang.html"},
        {3, "象棋世界", "icon_chip05.png", web + "/static/apps/xiangqi.html"},
    };
    out.beginArray();
    for (auto& a : apps)
        out.beginObject()
            .num("id", a.id)
            .str("title", a.title)
            .str("icon", a.icon)
            .str("url", a.url)
            .endObject();
    out.endArray();
    return ok(out.text());
}

}  // namespace devserver
