// Random tokens and codes, and the one-way forms the service stores.
#pragma once

#include <string>

namespace tovik::dev {

std::string RandomToken();  // 256 random bits, hex
std::string RandomSixDigitCode();
std::string HashSecret(const std::string& secret);          // BLAKE2b, hex
bool SameHash(const std::string& a, const std::string& b);  // constant time
std::string HashPassword(const std::string& password);      // Argon2id string
bool CheckPassword(const std::string& stored, const std::string& password);

}  // namespace tovik::dev
