// Reads due phrases ("tomorrow 9am", "friday", "17:30", "2027-01-04 08:15")
// in the machine's local time, and writes the short labels shown on cards.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace tovik::dev {

// The moment a whole phrase names, or nothing when it is not a due phrase.
std::optional<std::time_t> ParseDue(const std::string& phrase, std::time_t now);

// When the last words of `title` are a due phrase, removes them from the
// title (which keeps at least one word) and returns the moment.
std::optional<std::time_t> TakeDueFromTitle(std::string& title, std::time_t now);

// "Fri 9:00" within the coming week, "12 Jan 9:00" further away.
std::string DueLabel(std::time_t at, std::time_t now);

// Local time in a strftime format.
std::string FormatLocal(std::time_t at, const char* format);

// Local time as "2026-12-16T09:00:00+0000".
std::string IsoLocal(std::time_t at);

}  // namespace tovik::dev
