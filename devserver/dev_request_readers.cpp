/*
 * Turns the loosely typed parts of a request into checked C++ values. The typed member readers
 * share one lookup and one refusal, so a wrong type ends in a 400 Failure thrown through the
 * handler. The text helpers work on bytes, and the address check chains them so that one mailbox
 * has one spelling.
 */
#include "dev_request_readers.h"

#include <algorithm>
#include <cctype>

namespace tovik::dev {

namespace {

const nlohmann::json* Find(const nlohmann::json& body, const char* name) {
    auto it = body.find(name);
    // An explicit null counts as absent, so {"owner": null} reads the same as {}.
    return it == body.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void WrongType(const char* name, const char* wanted) {
    throw Failure(400, "bad_request", std::string("\"") + name + "\" must be " + wanted + ".");
}

}  // namespace

std::optional<std::string> TextMember(const nlohmann::json& body, const char* name) {
    const nlohmann::json* value = Find(body, name);
    if (!value) return std::nullopt;
    if (!value->is_string()) WrongType(name, "text");
    return value->get<std::string>();
}

std::optional<int64_t> IntMember(const nlohmann::json& body, const char* name) {
    const nlohmann::json* value = Find(body, name);
    if (!value) return std::nullopt;
    if (!value->is_number_integer()) WrongType(name, "a whole number");
    return value->get<int64_t>();
}

std::optional<bool> BoolMember(const nlohmann::json& body, const char* name) {
    const nlohmann::json* value = Find(body, name);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) WrongType(name, "true or false");
    return value->get<bool>();
}

std::string RequiredText(const nlohmann::json& body, const char* name) {
    auto value = TextMember(body, name);
    if (!value) throw Failure(400, "bad_request", std::string("\"") + name + "\" is missing.");
    return *value;
}

std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    size_t first = text.find_first_not_of(blanks);
    // Text that is all blanks has no first character to keep, and substr would throw if given
    // npos.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string Lower(std::string text) {
    // tolower is undefined for negative values, so the lambda takes each character as unsigned.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string CheckedAddress(const std::string& raw) {
    constexpr size_t kLongestAddress = 254;  // what SMTP allows for a whole address
    std::string email = Lower(Trimmed(raw));
    // The length is checked after trimming, in bytes: 254 passes and 255 is refused.
    if (email.find('@') == std::string::npos || email.size() > kLongestAddress)
        throw Failure(422, "invalid_email", "That does not look like an email address.");
    return email;
}

std::string BearerToken(const std::string& authorization) {
    const std::string prefix = "Bearer ";
    // Text shorter than the prefix compares unequal, so substr is reached only when the prefix is
    // there.
    return authorization.compare(0, prefix.size(), prefix) == 0 ? authorization.substr(prefix.size()) : std::string();
}

std::string OneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return text;
}

}  // namespace tovik::dev
