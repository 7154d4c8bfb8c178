#pragma once
// Secrets of the dev server: random tokens, hashes of stored secrets, password hashes, receipt signatures.
#include <string>

namespace devserver {

class Crypto {
  public:
    static bool init();
    static std::string randomHex(size_t bytes);
    static std::string randomDigits(size_t n);
    // Keyless BLAKE2b hash (hex) for secrets that are only ever compared: session ids, tokens, codes.
    static std::string hashSecret(const std::string& secret);
    // Keyed BLAKE2b hash (hex) for short secrets that a keyless hash would give away to a search of their
    // few values (six-digit text-message codes): without the key, a stored hash tells nothing.
    static std::string keyedHash(const std::string& key, const std::string& secret);
    // libsodium password hash string. A password a person chooses gets the library's interactive cost;
    // `randomSecret` is for passwords the server drew itself (a guest's 128 random bits), where a slow hash
    // buys nothing and would cost a second of CPU per login.
    static std::string hashPassword(const std::string& password, bool randomSecret = false);
    static bool verifyPassword(const std::string& hash, const std::string& password);
    // True when a stored hash was made with less than the interactive cost (it is then made again at the
    // next successful login).
    static bool weakerThanInteractive(const std::string& hash);
    static std::string hmacHex(const std::string& key, const std::string& message);
    static bool equalConstantTime(const std::string& a, const std::string& b);
};

}  // namespace devserver
