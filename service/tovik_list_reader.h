// Reads a list answer, { "user" : {...}, "<count>" : n, "tasks" : [...] },
// straight from the parser's events into records, without building the
// document first. Records, failures and the order in which the outputs are
// filled are those of reading the parsed document with UserFromJson, JInt
// and ReadObjects(..., &ItemFromJson).
#pragma once

#include <cstdint>
#include <string>

#include "tovik_models.h"

namespace tovik {

// False, with nothing filled, when `text` is not one well-formed JSON
// object. Otherwise fills `user` (unless null), then `count` from the member
// `countMember`, then `tasks`. A member that cannot be read throws
// EJsonConversion, once the whole text has proved well-formed: the failure
// reading the document would have thrown.
bool ReadListAnswer(const std::string& text, const char* countMember, TApiUser* user, int32_t& count,
                    TTodoItems& tasks);

}  // namespace tovik
