/*
 * Wraps libsodium for the two kinds of secret the service keeps. Tokens and codes get a fast
 * unkeyed hash that gives equal output for equal input, so it can serve as a lookup key; passwords
 * get a slow salted hash that has to be verified instead of compared.
 */
#include "dev_secrets.h"

#include <stdexcept>

#include <sodium.h>

namespace tovik::dev {

namespace {

void EnsureSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

std::string Hex(const unsigned char* bytes, size_t size) {
    // sodium_bin2hex also writes a closing NUL: 32 bytes need 65 characters, and dropping the last
    // leaves 64.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

}  // namespace

std::string RandomToken() {
    EnsureSodium();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return Hex(bytes, sizeof bytes);
}

std::string RandomSixDigitCode() {
    EnsureSodium();
    std::string code = std::to_string(randombytes_uniform(1000000));
    // The draw is 0 to 999999, so 42 becomes "000042".
    return std::string(6 - code.size(), '0') + code;
}

std::string HashSecret(const std::string& secret) {
    EnsureSodium();
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                       nullptr, 0);
    return Hex(digest, sizeof digest);
}

bool SameHash(const std::string& a, const std::string& b) {
    // sodium_memcmp reads the same count from both sides, so the lengths must match first.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string HashPassword(const std::string& password) {
    EnsureSodium();
    char stored[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(stored, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return stored;
}

bool CheckPassword(const std::string& stored, const std::string& password) {
    EnsureSodium();
    // An empty stored hash marks an account without a password, which no input matches.
    if (stored.empty()) return false;
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

}  // namespace tovik::dev
