// The lobby's account routes: logins of every kind, text-message codes, bindings, logout and the
// profile's edits, with their throttles.
#include <algorithm>
#include <cctype>

#include "Crypto.h"
#include "JsonOut.h"
#include "Lobby.h"
#include "LobbyUtil.h"
#include "Log.h"
#include "Nickname.h"

namespace devserver {

using namespace lobbyutil;

namespace {

// Accepts 6 to 15 digits and nothing else, so a leading "+" or a space makes a number invalid. The
// cast matters because isdigit is undefined for a negative char, which a UTF-8 byte can be.
bool validMobile(const std::string& m) {
    return m.size() >= 6 && m.size() <= 15 && std::all_of(m.begin(), m.end(), [](char c) {
               return std::isdigit(static_cast<unsigned char>(c));
           });
}

}  // namespace

// Callers ask this after the account is found, because the account type decides, and before
// verifyPassword, so that a refused request never pays for the slow hash.
int64_t Lobby::slowLoginWait(const LobbyRequest& req, const UserRow& u) {
    if (!limitsOn() || u.type == kTypeGuest) return 0;
    return slowLoginAddress_.take(req.peer, nowSeconds());
}

// Call this only after verifyPassword has accepted the password: the given text is hashed and
// stored as the account's new hash, so a wrong one would replace the real password. If hashing or
// storing fails, the old hash stays and the login goes on.
void Lobby::strengthenHash(const UserRow& u, const std::string& password) {
    if (u.type == kTypeGuest || !Crypto::weakerThanInteractive(u.passwordHash)) return;
    std::string hash = Crypto::hashPassword(password);
    if (!hash.empty() && db_.setPasswordHash(u.id, hash))
        Log::line("login: password hash of user " + std::to_string(u.id) + " made again at the interactive cost");
}

LobbyReply Lobby::getUser(const LobbyRequest& req, int user) {
    // A fresh table token for the session. The earlier ones keep working: the reply may never reach the
    // screen that asked (it is dropped when the screen has gone), and the client still holds the older token.
    std::string token = Crypto::randomHex(24);
    // The session id and the token are both passed on as hashes; the plain token goes out in the
    // reply.
    db_.addSessionToken(Crypto::hashSecret(req.sessionId), Crypto::hashSecret(token));
    return ok(userJson(user, token));
}

// Two routes in one: without a username a new guest account is made, with one an existing account
// logs in by password.
LobbyReply Lobby::loginGuest(const LobbyRequest& req, int) {
    std::string name = param(req, "username");
    std::string password = param(req, "password");
    if (name.empty()) {
        // Only the making of a new guest counts against guestAddress_; a returning guest is
        // throttled by loginWait below.
        if (limitsOn()) {
            if (int64_t wait = guestAddress_.take(req.peer, nowSeconds())) return limited(wait);
        }
        std::string guest;
        do {
            // The name is also the guest's password: long, random, and shown to nobody but the guest.
            guest = "guest-" + Crypto::randomHex(16);
        } while (db_.nameTaken(guest));
        // The same string is stored as the name and hashed as the password, so the client can come
        // back later by sending it in both fields. An id of 0 means that no account was made.
        int id = db_.createUser(kTypeGuest, guest, Crypto::hashPassword(guest, true),
                                "游客" + Crypto::randomDigits(4), config_.startChips);
        if (id == 0) return status(500, "cannot create guest");
        Log::line("login_guest: new guest id " + std::to_string(id));
        return loginReply(id, req);
    }
    // Asked before the lookup, so a throttled caller gets the same 429 whether or not the name
    // exists.
    if (int64_t wait = loginWait(req, name)) return limited(wait);
    auto u = db_.userByName(name);
    if (!u) {
        // An unknown name counts as a failed login too, so trying out names uses up the same
        // allowance as trying out passwords.
        loginFailed(req, name);
        return status(431, "no such user");
    }
    if (int64_t wait = slowLoginWait(req, *u)) return limited(wait);
    if (!Crypto::verifyPassword(u->passwordHash, password)) {
        loginFailed(req, name);
        return status(422, "wrong password");
    }
    strengthenHash(*u, password);
    return loginReply(u->id, req);
}

// Follows the named route of loginGuest, except that an empty username is an error here and never
// creates an account.
LobbyReply Lobby::loginAccount(const LobbyRequest& req, int) {
    std::string name = param(req, "username");
    if (int64_t wait = loginWait(req, name)) return limited(wait);
    auto u = db_.userByName(name);
    // The empty name is tested after loginWait and recorded through loginFailed, so blank requests
    // are throttled like other failed logins.
    if (name.empty() || !u) {
        loginFailed(req, name);
        return status(431, "no such user");
    }
    if (int64_t wait = slowLoginWait(req, *u)) return limited(wait);
    if (!Crypto::verifyPassword(u->passwordHash, param(req, "password"))) {
        loginFailed(req, name);
        return status(422, "wrong password");
    }
    strengthenHash(*u, param(req, "password"));
    return loginReply(u->id, req);
}

// The length limits leave 1 to 58 characters after the six of the prefix. "wxdev-ab_1" gives
// "ab_1", while "wxdev-" alone and "wxdev-a.b" give an empty string, which callers treat as an
// invalid code.
std::string Lobby::weixinOpenId(const std::string& code) {
    static const std::string prefix = "wxdev-";
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (code.size() <= prefix.size() || code.size() > 64 || code.rfind(prefix, 0) != 0) return std::string();
    std::string id = code.substr(prefix.size());
    for (char c : id) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return std::string();
    }
    return id;
}

// The openid's binding decides which account logs in. The first login with an openid creates the
// account and its binding; later ones find that binding and skip the creation.
LobbyReply Lobby::loginThird(const LobbyRequest& req, int) {
    if (param(req, "usertype") != "8") return status(422, "unknown login type");
    std::string openid = weixinOpenId(param(req, "usertoken"));
    if (openid.empty()) return status(422, "invalid authorisation code");
    int id = db_.bindOwner(kTypeWeixin, openid);
    if (id == 0) {
        // A new account, under the same limit as new guests.
        if (limitsOn()) {
            if (int64_t wait = guestAddress_.take(req.peer, nowSeconds())) return limited(wait);
        }
        std::string name;
        do {
            name = "wx" + Crypto::randomDigits(8);
        } while (db_.nameTaken(name));
        // The account gets an empty password hash, as this login goes by the binding. Cutting the
        // openid to 8 bytes cannot split a character, because weixinOpenId lets only single-byte
        // characters through.
        id = db_.createUser(kTypeWeixin, name, "", "微信" + openid.substr(0, 8), config_.startChips);
        if (id == 0) return status(500, "cannot create user");
        // Without this binding the next login with the same openid would find no owner and create
        // a second account.
        db_.addBind(kTypeWeixin, openid, id);
    }
    return loginReply(id, req);
}

LobbyReply Lobby::sendSms(const LobbyRequest& req, int) {
    std::string mobile = param(req, "mobile");
    if (!validMobile(mobile)) return status(400, "invalid mobile number");
    int64_t now = nowSeconds();
    if (limitsOn()) {
        // All three limits are asked before any of them is recorded, so a refused request uses up
        // none. The longest wait is reported: waits of 20, 0 and 900 seconds give 900, after which
        // all three have room.
        int64_t wait = std::max({smsNumberMinute_.waitFor(mobile, now), smsNumberHour_.waitFor(mobile, now),
                                 smsAddressHour_.waitFor(req.peer, now)});
        if (wait) return limited(wait);
        smsNumberMinute_.record(mobile, now);
        smsNumberHour_.record(mobile, now);
        smsAddressHour_.record(req.peer, now);
    }
    // A code set in the configuration replaces the random six digits, so each number then gets the
    // same one.
    std::string code = config_.smsCode.empty() ? Crypto::randomDigits(6) : config_.smsCode;
    // The hash covers the number as well as the code, so checkCode must be given the same mobile
    // string to match it. The code is stored with an expiry 300 seconds from now.
    db_.storeCode(mobile, codeHash(mobile, code), now + 300, now);
    // The dev server's "text message" is this log line.
    Log::line(smsCodeLogLine(mobile, code));
    return ok();
}

// Never creates an account. A right code for an unregistered number is used up and still ends in
// 431, so a later attempt needs a new code.
LobbyReply Lobby::loginMobile(const LobbyRequest& req, int) {
    std::string mobile = param(req, "mobile");
    if (!validMobile(mobile)) return status(422, "invalid mobile number");
    // The code first: who is registered is told only to whoever received the code.
    if (LobbyReply r = checkCode(req, mobile, param(req, "vcode")); r.status != 200) return r;
    int owner = db_.bindOwner(kTypeMobile, mobile);
    if (owner == 0) return status(431, "no user with this mobile number");
    return loginReply(owner, req);
}

// Ties a mobile number (type "9") or an openid (type "8") to the logged-in user. For "9" the
// number arrives in openId and the text-message code in token; for "8" token holds the
// authorisation code and openId is not read.
LobbyReply Lobby::binder(const LobbyRequest& req, int user) {
    std::string type = param(req, "type");
    if (!db_.user(user)) return status(431, "no such user");
    if (type == "9") {
        std::string mobile = param(req, "openId");
        if (!validMobile(mobile)) return status(422, "invalid mobile number");
        // Checked before the owner is looked up, so that 426 reveals a number's registration only
        // to someone who holds its code.
        if (LobbyReply r = checkCode(req, mobile, param(req, "token")); r.status != 200) return r;
        int owner = db_.bindOwner(kTypeMobile, mobile);
        // An identity already bound to this same user is no conflict and goes on to addBind again.
        if (owner != 0 && owner != user) return status(426, "bound to another user");
        db_.addBind(kTypeMobile, mobile, user);
        return ok();
    }
    if (type == "8") {
        std::string openid = weixinOpenId(param(req, "token"));
        if (openid.empty()) return status(422, "invalid authorisation code");
        int owner = db_.bindOwner(kTypeWeixin, openid);
        if (owner != 0 && owner != user) return status(426, "bound to another user");
        db_.addBind(kTypeWeixin, openid, user);
        return ok();
    }
    return status(400, "unknown bind type");
}

// Two throttles work together: the database locks a number after too many tries, and
// codeAddressHour_ limits wrong codes per address across all numbers.
LobbyReply Lobby::checkCode(const LobbyRequest& req, const std::string& mobile, const std::string& code) {
    int64_t now = nowSeconds();
    if (limitsOn()) {
        // Only asks and records nothing, because whether this attempt counts is known after the
        // comparison.
        if (int64_t wait = codeAddressHour_.waitFor(req.peer, now)) return limited(wait);
    }
    int64_t lockedFor = 0;
    int tries = limitsOn() ? config_.limits.codeTriesPerNumber : 0;
    switch (db_.checkCode(mobile, codeHash(mobile, code), now, tries, &lockedFor)) {
        case Database::kCodeOk:
            return ok();
        case Database::kCodeLocked:
            return limited(lockedFor);
        default:
            // Just the wrong code is charged to the address; a right code or a locked number
            // leaves its allowance alone.
            if (limitsOn()) codeAddressHour_.record(req.peer, now);
            return status(433, "wrong code");
    }
}

// Replies with an array of objects holding openid and type, or an empty array for a user without
// bindings.
LobbyReply Lobby::binders(const LobbyRequest&, int user) {
    JsonOut out;
    out.beginArray();
    for (auto& b : db_.binds(user))
        out.beginObject().str("openid", b.second).num("type", b.first).endObject();
    out.endArray();
    return ok(out.text());
}

// Also copes with a request that has no session or no user: those steps are skipped, and the reply
// still clears the cookie.
LobbyReply Lobby::logout(const LobbyRequest& req, int user) {
    if (!req.sessionId.empty()) db_.deleteSession(Crypto::hashSecret(req.sessionId));
    // The tables go with the session: the player leaves them now.
    if (user != 0 && logoutHook_) logoutHook_(user);
    LobbyReply r = ok();
    // Max-Age=0 makes the browser delete the cookie, but only where name and path match the stored
    // one, so keep both in step with the login's cookie.
    r.setCookies.push_back(std::string(kCookieName) + "=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0");
    return r;
}

LobbyReply Lobby::setGender(const LobbyRequest& req, int user) {
    std::string g = param(req, "gender");
    if (g != "0" && g != "1") return status(400, "gender must be 0 or 1");
    db_.setGender(user, g == "1" ? 1 : 0);
    return ok();
}

LobbyReply Lobby::setRealName(const LobbyRequest& req, int user) {
    std::string name = param(req, "realName");
    if (!Nickname::valid(name)) return status(400, "nickname must be 1 to 24 characters of UTF-8 text");
    // The test uses the comparison key while the name is stored as typed, so "ABC" and "abc" count
    // as the same nickname. The validity check has to come first, since key returns broken UTF-8
    // unchanged.
    if (db_.nicknameTaken(Nickname::key(name), user)) return status(409, "nickname taken");
    db_.setRealName(user, name);
    return ok();
}

LobbyReply Lobby::setPrefer(const LobbyRequest& req, int user) {
    std::string name = param(req, "name");
    std::string value = param(req, "value");
    bool nameOk = !name.empty() && name.size() <= 32 && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
    if (!nameOk) return status(400, "name: 1 to 32 letters, digits or _");
    // The limit counts bytes, not characters. An empty value is accepted and stored like any
    // other.
    if (value.size() > kMaxPreferValue) return status(422, "value: up to 256 bytes");
    bool known = false;
    for (auto& p : db_.prefers(user))
        known |= p.first == name;
    // The limit stops only new names: with 64 switches stored, a 65th is refused, but an existing
    // one can still be changed.
    if (!known && db_.preferCount(user) >= kMaxPrefers) {
        // The status and the wait come from limited; the body is replaced so that the client
        // learns the real reason.
        LobbyReply r = limited(3600);
        r.body = R"({"status":429,"error":"too many switches","retryAfter":3600})";
        return r;
    }
    db_.setPrefer(user, name, value);
    return ok();
}

}  // namespace devserver
