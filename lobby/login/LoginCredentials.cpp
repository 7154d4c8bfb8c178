/*
 * Keeps the saved logins in two stores, names in the settings and passwords in the credential
 * store, and holds no state of its own. guestLogin gets its passwords through readPassword, so a
 * password still lying in the settings is moved on the way. rememberGuest fills the pair that
 * guestLogin tries first, while hasGuest and forgetGuest cover the legacy pair too, because a
 * legacy name alone is enough for a guest login.
 */
#include "lobby/login/LoginCredentials.h"

#include "engine/base/Log.h"
#include "engine/io/UserDefault.h"
#include "engine/platform/CredentialStore.h"

namespace kel {

std::string LoginCredentials::readPassword(const char* key) {
    auto* store = engine::CredentialStore::getInstance();
    if (std::optional<std::string> secret = store->read(key)) return *secret;
    auto* settings = engine::UserDefault::getInstance();
    if (!settings->hasKey(key)) return std::string();
    std::string legacy = settings->getStringForKey(key, "");
    // The setting goes only once the protected store holds the password, so a failing store loses nothing.
    if (legacy.empty() || store->write(key, legacy)) {
        // An empty setting is deleted without a write, since it has nothing to carry over.
        settings->deleteValueForKey(key);
        engine::log("moved the saved %s into the %s credential store", key, store->backendName());
    } else {
        engine::log("credential store refused %s; it stays where an earlier version saved it", key);
    }
    return legacy;
}

void LoginCredentials::writePassword(const char* key, const std::string& password) {
    if (!engine::CredentialStore::getInstance()->write(key, password))
        engine::log("credential store refused %s", key);
}

void LoginCredentials::removePassword(const char* key) {
    // Both places are cleared: a password left in the settings would be found by the next
    // readPassword and moved back into the store.
    engine::CredentialStore::getInstance()->remove(key);
    engine::UserDefault::getInstance()->deleteValueForKey(key);
}

void LoginCredentials::guestLogin(std::string& name, std::string& password) {
    auto* settings = engine::UserDefault::getInstance();
    name = settings->getStringForKey(kGuestUsername, "");
    password = readPassword(kGuestPassword);
    // The name alone decides: without a guest name, a password found under the guest key is
    // replaced too, so both values come from one pair.
    if (name.empty()) {
        name = settings->getStringForKey(kLegacyUsername, "");
        password = readPassword(kLegacyPassword);
    }
    // A guest's password is its name; when the credential store cannot give it, the name is sent instead of
    // an empty password the server can only refuse.
    if (!name.empty() && password.empty()) {
        engine::log("no saved guest password; the guest name stands in for it");
        password = name;
    }
}

void LoginCredentials::rememberGuest(const std::string& name) {
    engine::UserDefault::getInstance()->setStringForKey(kGuestUsername, name);
    writePassword(kGuestPassword, name);
}

bool LoginCredentials::hasGuest() {
    auto* settings = engine::UserDefault::getInstance();
    return !settings->getStringForKey(kGuestUsername, "").empty() ||
           !settings->getStringForKey(kLegacyUsername, "").empty();
}

void LoginCredentials::forgetGuest() {
    auto* settings = engine::UserDefault::getInstance();
    // An empty name counts as none in hasGuest and guestLogin, so the key itself may stay.
    settings->setStringForKey(kGuestUsername, "");
    settings->setStringForKey(kLegacyUsername, "");
    removePassword(kGuestPassword);
    removePassword(kLegacyPassword);
}

}  // namespace kel
