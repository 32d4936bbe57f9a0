// A refusal the service answers with: a status and a body of "error" and
// "message". Also the readers of request members, which refuse wrong types.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace tovik::dev {

class Failure : public std::runtime_error {
public:
    Failure(int status, std::string code, const std::string& message)
        : std::runtime_error(message), Status(status), Code(std::move(code)) {}
    int Status;
    std::string Code;
    // What the request wrote stays: a wrong guess is counted although it is refused.
    bool KeepWrites = false;
};

// Missing or null members give nothing; members of another type are refused.
std::optional<std::string> TextMember(const nlohmann::json& body, const char* name);
std::optional<int64_t> IntMember(const nlohmann::json& body, const char* name);
std::optional<bool> BoolMember(const nlohmann::json& body, const char* name);

std::string RequiredText(const nlohmann::json& body, const char* name);
std::string Trimmed(const std::string& text);
// Control characters turned into spaces, for one line of printed output.
std::string OneLine(std::string text);

}  // namespace tovik::dev
