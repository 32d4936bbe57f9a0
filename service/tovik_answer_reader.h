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

// The items on screen that a list answer is read against.
struct TShownItems {
    const TTodoItems& Items;
    bool Same = false;  // the answer's items equal Items one for one
};

// False, with nothing filled, when `text` is not one well-formed JSON
// object. Otherwise fills `user` (unless null) from the member "user", then
// `count` from the member `countMember`, then `tasks` from "tasks". A
// member that cannot be read throws EJsonConversion. The text is let go of
// as soon as it is parsed: pass it moved when it is not needed after.
// With `shown`, the items are read against the list on screen: while each
// equals the shown item at its place none is built, and when all of them
// do, `shown->Same` says so and `tasks` is left empty. Otherwise an item
// equal to a shown one (at its place, or at the next when one before it
// went) is copied from it. The records and failures are those of reading
// without it.
bool ReadListAnswer(std::string text, const char* countMember, TApiUser* user, int32_t& count, TTodoItems& tasks,
                    TShownItems* shown = nullptr);

// False, with nothing filled, when `text` is not one well-formed JSON
// object; else fills `room` or throws EJsonConversion.
bool ReadRoomAnswer(std::string text, TChatRoom& room);

}  // namespace tovik
