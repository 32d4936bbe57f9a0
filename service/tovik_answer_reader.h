// Reads the answers that come most often, the lists and the chat room,
// into records with a parser built for speed. The records, the failures and
// the order in which the outputs are filled are those of reading the
// document parsed by nlohmann::json with UserFromJson, JInt,
// ReadObjects(..., &ItemFromJson) and RoomFromJson.
#pragma once

#include <cstdint>
#include <string>

#include "tovik_models.h"

namespace tovik {

// False, with nothing filled, when `text` is not one well-formed JSON
// object. Otherwise fills `user` (unless null) from the member "user", then
// `count` from the member `countMember`, then `tasks` from "tasks". A
// member that cannot be read throws EJsonConversion. The text is let go of
// as soon as it is parsed: pass it moved when it is not needed after.
bool ReadListAnswer(std::string text, const char* countMember, TApiUser* user, int32_t& count, TTodoItems& tasks);

// False, with nothing filled, when `text` is not one well-formed JSON
// object; else fills `room` or throws EJsonConversion.
bool ReadRoomAnswer(std::string text, TChatRoom& room);

}  // namespace tovik
