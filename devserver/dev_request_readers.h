// The readers of what a request carries: body members, which refuse wrong
// types, the bearer token, and the checks every handler shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "dev_failure.h"

namespace tovik::dev {

// Missing or null members give nothing; members of another type are refused.
std::optional<std::string> TextMember(const nlohmann::json& body, const char* name);
std::optional<int64_t> IntMember(const nlohmann::json& body, const char* name);
std::optional<bool> BoolMember(const nlohmann::json& body, const char* name);

std::string RequiredText(const nlohmann::json& body, const char* name);
std::string Trimmed(const std::string& text);
// Control characters turned into spaces, for one line of printed output.
std::string OneLine(std::string text);

// The text with the letters A to Z in lower case.
std::string Lower(std::string text);

// An email address as the service keeps it: trimmed, lower case, with an
// "@", and no longer than an address can be.
std::string CheckedAddress(const std::string& raw);

// The token of an "Authorization: Bearer <token>" header; empty without one.
std::string BearerToken(const std::string& authorization);

}  // namespace tovik::dev
