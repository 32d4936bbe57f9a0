// Writes JSON text in the spaced form the service and the accounts file use:
//   { "title" : "x", "due" : "y" }     [ 1, 2 ]     {}     []
// Member order is kept, "/" is not escaped and non-ASCII text is written as
// raw UTF-8.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tovik {

std::string WriteJson(const nlohmann::ordered_json& value);
// `text` as a JSON string, quotes included, added to the end of `out`.
void AppendJsonString(const std::string& text, std::string& out);

}  // namespace tovik
