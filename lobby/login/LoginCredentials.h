#pragma once

#include <string>

namespace kel {

// Saved login names and passwords. Names live in the stored settings; every password lives only in the
// platform's protected credential store. Earlier versions kept passwords in the stored settings in the
// clear: the first read of such a key moves it into the protected store and deletes the setting.
class LoginCredentials {
  public:
    static constexpr const char* kGuestUsername = "login_guest_username";
    static constexpr const char* kGuestPassword = "login_guest_password";
    static constexpr const char* kAccountUsername = "login_account_username";
    static constexpr const char* kAccountPassword = "login_account_password";
    static constexpr const char* kPhoneUsername = "login_phone_username";
    // Written by earlier versions for the guest account.
    static constexpr const char* kLegacyUsername = "username";
    static constexpr const char* kLegacyPassword = "password";

    // The password under `key`, "" when there is none.
    static std::string readPassword(const char* key);
    static void writePassword(const char* key, const std::string& password);
    static void removePassword(const char* key);

    // The guest name and password a guest login sends: the saved guest pair, or the legacy pair when no
    // guest name is saved (both "" on a fresh install). A name whose password the credential store cannot
    // give goes with the name as its password (what a guest's password is).
    static void guestLogin(std::string& name, std::string& password);
    // After a successful guest login: the guest password is the guest name.
    static void rememberGuest(const std::string& name);
    // Whether a guest (or a legacy guest) name is saved, so that the next guest login returns to it.
    static bool hasGuest();
    // On the player's confirmed choice (never at logout): the guest pair and the legacy pair are forgotten.
    static void forgetGuest();
};

}  // namespace kel
