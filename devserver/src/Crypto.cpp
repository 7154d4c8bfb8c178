/*
 * Wraps libsodium and hands results back as strings: hex for random bytes, hashes and signatures,
 * the library's own format for passwords. init() has to succeed before the rest is used. Password
 * strings carry their salt and cost, so verifyPassword needs nothing but the string and the
 * password.
 */
#include "Crypto.h"

#include <sodium.h>

#include <vector>

namespace devserver {

bool Crypto::init() {
    // sodium_init gives 1 when the library is already set up, so a repeated call still succeeds.
    return sodium_init() >= 0;
}

std::string Crypto::randomHex(size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    randombytes_buf(buf.data(), buf.size());
    // sodium_bin2hex also writes a closing zero, so 16 bytes need room for 33 characters; the
    // resize below cuts that back to 32.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), buf.data(), buf.size());
    hex.resize(bytes * 2);
    return hex;
}

// randombytes_uniform draws each digit without modulo bias. Leading zeros occur, so the result
// must stay text.
std::string Crypto::randomDigits(size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(static_cast<char>('0' + randombytes_uniform(10)));
    return out;
}

std::string Crypto::hashSecret(const std::string& secret) {
    unsigned char h[32];
    crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                       nullptr, 0);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, h, sizeof h);
    return hex;
}

std::string Crypto::keyedHash(const std::string& key, const std::string& secret) {
    // Hashing the key first brings it to a fixed size, so a key of any length works.
    unsigned char k[crypto_generichash_KEYBYTES];
    crypto_generichash(k, sizeof k, reinterpret_cast<const unsigned char*>(key.data()), key.size(), nullptr, 0);
    unsigned char h[32];
    crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), k,
                       sizeof k);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, h, sizeof h);
    return hex;
}

std::string Crypto::hashPassword(const std::string& password, bool randomSecret) {
    char out[crypto_pwhash_STRBYTES];
    unsigned long long ops = randomSecret ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    size_t mem = randomSecret ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    // Fails mostly when the memory cannot be had. The empty string returned then matches no
    // password in verifyPassword.
    if (crypto_pwhash_str(out, password.data(), password.size(), ops, mem) != 0) return std::string();
    return out;
}

bool Crypto::weakerThanInteractive(const std::string& hash) {
    // The library answers nonzero for a string it cannot parse too, so a malformed hash also
    // counts as weaker.
    return !hash.empty() && crypto_pwhash_str_needs_rehash(hash.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                           crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
}

bool Crypto::verifyPassword(const std::string& hash, const std::string& password) {
    if (hash.empty()) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string Crypto::hmacHex(const std::string& key, const std::string& message) {
    unsigned char k[crypto_auth_hmacsha256_KEYBYTES];
    // Keys of any length are first brought to the fixed key size.
    crypto_generichash(k, sizeof k, reinterpret_cast<const unsigned char*>(key.data()), key.size(), nullptr,
                       0);
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char*>(message.data()), message.size(), k);
    char hex[crypto_auth_hmacsha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return hex;
}

bool Crypto::equalConstantTime(const std::string& a, const std::string& b) {
    // sodium_memcmp compares one given length, so sizes must match first; only the length can show
    // in the timing.
    if (a.size() != b.size()) return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace devserver
