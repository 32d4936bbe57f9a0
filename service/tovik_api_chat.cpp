/*
 * Builds the chat calls, which return the room as the service answers it, and the chat setting,
 * which returns nothing.
 */
#include "tovik_api.h"

#include "tovik_json.h"

namespace tovik {

using nlohmann::json;
using nlohmann::ordered_json;

TChatRoom TTovikApi::Chat(const std::string& token, int32_t owner) const {
    std::string path = "chat";
    // Zero or a negative owner is left out, here and in Say.
    if (owner > 0) path += "?owner=" + std::to_string(owner);
    return GetRoom("GET", path, token, "");
}

TChatRoom TTovikApi::Say(const std::string& token, const std::string& body, int32_t owner) const {
    ordered_json payload = ordered_json::object();
    payload["body"] = body;
    if (owner > 0) payload["owner"] = owner;
    return GetRoom("POST", "chat", token, WriteJson(payload));
}

void TTovikApi::SetChatEnabled(const std::string& token, bool enabled) const {
    ordered_json payload = ordered_json::object();
    payload["enabled"] = enabled;
    // The answer is dropped, but a failed status or a non-object body still throws.
    Post("chat/settings", token, payload);
}

}  // namespace tovik
