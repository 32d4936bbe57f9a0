#include "tovik_api.h"

namespace tovik {

using nlohmann::json;
using nlohmann::ordered_json;

TChatRoom TTovikApi::Chat(const std::string& token, int32_t Owner) const {
    std::string path = "chat";
    if (Owner > 0) path += "?owner=" + std::to_string(Owner);
    json answer = Get(path, token);
    return RoomFromJson(&answer);
}

TChatRoom TTovikApi::Say(const std::string& token, const std::string& body, int32_t Owner) const {
    ordered_json payload = ordered_json::object();
    payload["body"] = body;
    if (Owner > 0) payload["owner"] = Owner;
    json answer = Post("chat", token, payload);
    return RoomFromJson(&answer);
}

void TTovikApi::SetChatEnabled(const std::string& token, bool Enabled) const {
    ordered_json payload = ordered_json::object();
    payload["enabled"] = Enabled;
    Post("chat/settings", token, payload);
}

}  // namespace tovik
