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
    // libsodium password hash string with the fast limits, so that tests stay quick.
    static std::string hashPassword(const std::string& password);
    static bool verifyPassword(const std::string& hash, const std::string& password);
    static std::string hmacHex(const std::string& key, const std::string& message);
    static bool equalConstantTime(const std::string& a, const std::string& b);
};

}  // namespace devserver
