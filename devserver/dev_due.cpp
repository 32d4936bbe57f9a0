/*
 * Turns typed phrases and stamps into moments, and moments back into text. A phrase is split into
 * lower-case words, ParseWords sorts them into at most one date and one time, and Resolve combines
 * these with the caller's "now" in local time. A single word that fits neither makes the whole
 * phrase fail, which is what lets TakeDueFromTitle find where a due phrase begins by trying title
 * endings of different lengths.
 */
#include "dev_due.h"

#include "dev_request_readers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <vector>

namespace tovik::dev {

namespace {

struct Words {
    std::vector<std::string> text;  // lower case
    std::vector<size_t> start;      // byte offset of each word in the source
};

// The offsets refer to the untouched source, so a caller can cut the original text at a word
// although the words themselves are lowered.
Words Split(const std::string& source) {
    Words words;
    size_t i = 0;
    while (i < source.size()) {
        while (i < source.size() && std::isspace(static_cast<unsigned char>(source[i]))) ++i;
        if (i >= source.size()) break;
        size_t begin = i;
        while (i < source.size() && !std::isspace(static_cast<unsigned char>(source[i]))) ++i;
        words.text.push_back(Lower(source.substr(begin, i - begin)));
        words.start.push_back(begin);
    }
    return words;
}

// Returns 0 for Sunday to 6 for Saturday, the numbering of tm_wday that Resolve subtracts from, or
// -1 for no match. Words must already be lower case.
int Weekday(const std::string& word) {
    static const std::array<std::vector<std::string>, 7> names = {{
        {"sunday", "sun"},
        {"monday", "mon"},
        {"tuesday", "tue", "tues"},
        {"wednesday", "wed"},
        {"thursday", "thu", "thur", "thurs"},
        {"friday", "fri"},
        {"saturday", "sat"},
    }};
    for (int day = 0; day < 7; ++day)
        if (std::find(names[day].begin(), names[day].end(), word) != names[day].end()) return day;
    return -1;
}

// "9am", "9:30pm", "17:30", "noon": minutes after midnight.
std::optional<int> ParseTime(const std::string& word) {
    if (word == "noon") return 12 * 60;
    if (word == "midnight") return 0;
    int hour = 0, minute = 0, used = 0;
    char suffix[3] = {0};
    std::string rest;
    // %n stores how many characters were read and is not counted in the result: "9:30pm" gives 2
    // with used at 4, leaving "pm" as the rest.
    if (std::sscanf(word.c_str(), "%2d:%2d%n", &hour, &minute, &used) == 2) {
        rest = word.substr(static_cast<size_t>(used));
    } else if (std::sscanf(word.c_str(), "%2d%n", &hour, &used) == 1) {
        rest = word.substr(static_cast<size_t>(used));
        if (rest.empty()) return std::nullopt;  // a bare number is not a time
    } else {
        return std::nullopt;
    }
    // At most two characters may be copied, so the zero-filled suffix keeps its terminator.
    if (rest.size() > 2) return std::nullopt;
    std::copy(rest.begin(), rest.end(), suffix);
    std::string meridiem = suffix;
    if (minute < 0 || minute > 59 || hour < 0) return std::nullopt;
    if (meridiem.empty()) {
        if (hour > 23) return std::nullopt;
    } else if (meridiem == "am" || meridiem == "pm") {
        if (hour < 1 || hour > 12) return std::nullopt;
        // Twelve wraps to 0 before the pm half is added: 12am gives 0, 12pm gives 12 and 9pm gives
        // 21.
        hour %= 12;
        if (meridiem == "pm") hour += 12;
    } else {
        return std::nullopt;
    }
    return hour * 60 + minute;
}

// One of the three forms is set. Resolve tells them apart by a nonzero year first, then by
// daysAhead of 0 or more, and takes what is left as a weekday.
struct DateChoice {
    int daysAhead = -1;                // relative day, or
    int weekday = -1;                  // the next such weekday, or
    int year = 0, month = 0, day = 0;  // a calendar date
};

std::optional<DateChoice> ParseDate(const std::string& word) {
    DateChoice choice;
    if (word == "today") {
        choice.daysAhead = 0;
        return choice;
    }
    if (word == "tomorrow" || word == "tmrw") {
        choice.daysAhead = 1;
        return choice;
    }
    // A failed lookup stores -1, the field's unset value, so the choice can still be filled as a
    // calendar date below.
    if ((choice.weekday = Weekday(word)) >= 0) return choice;
    int used = 0;
    if (std::sscanf(word.c_str(), "%4d-%2d-%2d%n", &choice.year, &choice.month, &choice.day, &used) == 3 &&
        used == static_cast<int>(word.size()) && choice.month >= 1 && choice.month <= 12 && choice.day >= 1 &&
        choice.day <= 31 && choice.year >= 1970 && choice.year <= 9999)
        return choice;
    return std::nullopt;
}

// mktime normalises the fields, so callers may push tm_mday past the month's end: the 32nd of
// January becomes the 1st of February. With tm_isdst at -1 it works out for itself whether summer
// time applies on that day.
std::time_t At(const std::tm& day, int minutes) {
    std::tm t = day;
    t.tm_hour = minutes / 60;
    t.tm_min = minutes % 60;
    t.tm_sec = 0;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// At least one of date and minutes must be set, as the first branch reads minutes unchecked;
// ParseWords makes sure of it. A date without a time means 9:00.
std::optional<std::time_t> Resolve(const std::optional<DateChoice>& date, std::optional<int> minutes, std::time_t now) {
    std::tm today{};
    localtime_r(&now, &today);
    if (!date) {  // a time alone: the next time the clock shows it
        std::time_t candidate = At(today, *minutes);
        if (candidate <= now) {
            today.tm_mday += 1;
            candidate = At(today, *minutes);
        }
        return candidate;
    }
    const int when = minutes.value_or(9 * 60);
    std::tm day = today;
    if (date->year) {
        day.tm_year = date->year - 1900;
        day.tm_mon = date->month - 1;
        day.tm_mday = date->day;
        std::time_t result = At(day, when);
        // A day the month lacks rolls over into the next month, so reading the result back shows a
        // different day number.
        std::tm check{};
        localtime_r(&result, &check);
        if (check.tm_mday != date->day) return std::nullopt;  // 2027-02-31
        return result;
    }
    if (date->daysAhead >= 0) {
        day.tm_mday += date->daysAhead;
        return At(day, when);
    }
    // Adding 7 keeps the difference from going negative: from Wednesday (3) to Monday (1) is (1 -
    // 3 + 7) % 7 = 5 days. Today's own weekday gives 0, and moves on a week only if the time has
    // already been reached.
    int ahead = (date->weekday - today.tm_wday + 7) % 7;
    if (ahead == 0 && At(today, when) <= now) ahead = 7;
    day.tm_mday += ahead;
    return At(day, when);
}

std::optional<std::time_t> ParseWords(const std::vector<std::string>& words, std::time_t now) {
    std::optional<DateChoice> date;
    std::optional<int> minutes;
    bool any = false;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i];
        // Joins a time written as two words, "9 am", into "9am"; a lone "9" would be turned down
        // by ParseTime.
        if (i + 1 < words.size() && (words[i + 1] == "am" || words[i + 1] == "pm")) word += words[++i];
        if (word == "at" || word == "on" || word == "by" || word == "due") continue;
        // A second date, or a second time, falls through to the refusal instead of replacing the
        // first.
        if (auto d = ParseDate(word); d && !date) {
            date = d;
        } else if (auto m = ParseTime(word); m && !minutes) {
            minutes = m;
        } else {
            return std::nullopt;
        }
        any = true;
    }
    // Filler words alone, such as "due by", name no moment.
    if (!any) return std::nullopt;
    return Resolve(date, minutes, now);
}

// The service's own form, as it writes "due_at": "2026-12-16T09:00:00+0100".
std::optional<std::time_t> ParseStamp(const std::string& text) {
    std::tm t{};
    char sign = 0;
    int offsetHours = 0, offsetMinutes = 0, used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d%2d%n", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                    &t.tm_min, &t.tm_sec, &sign, &offsetHours, &offsetMinutes, &used) != 9 ||
        used != static_cast<int>(text.size()) || (sign != '+' && sign != '-') || t.tm_mon < 1 || t.tm_mon > 12 ||
        t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 || t.tm_min > 59 || t.tm_sec > 60 || t.tm_year < 1970)
        return std::nullopt;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // The clock fields are read as if they were UTC and the offset is then taken away: 09:00 at
    // +0100 is 09:00 less 3600 seconds, or 08:00 UTC.
    const int offset = (offsetHours * 3600 + offsetMinutes * 60) * (sign == '-' ? -1 : 1);
    return timegm(&t) - offset;
}

}  // namespace

std::optional<std::time_t> ParseDue(const std::string& phrase, std::time_t now) {
    // The stamp is tried on the original text because its format needs a capital "T", which Split
    // would lower.
    if (auto stamp = ParseStamp(Trimmed(phrase))) return stamp;
    return ParseWords(Split(phrase).text, now);
}

std::optional<std::time_t> TakeDueFromTitle(std::string& title, std::time_t now) {
    Words words = Split(title);
    const size_t n = words.text.size();
    // Longer endings go first, so "tomorrow 9am" is taken whole and not just its "9am". In "buy
    // milk tomorrow at 9am" the tries start at four words, "milk" fails, and the three-word ending
    // matches; the title is cut at byte 9 and trimmed to "buy milk". An empty or one-word title
    // gives 0 and skips the loop.
    for (size_t take = std::min<size_t>(5, n > 0 ? n - 1 : 0); take >= 1; --take) {
        std::vector<std::string> tail(words.text.end() - static_cast<long>(take), words.text.end());
        if (auto due = ParseWords(tail, now)) {
            title = title.substr(0, words.start[n - take]);
            while (!title.empty() && std::isspace(static_cast<unsigned char>(title.back()))) title.pop_back();
            return due;
        }
    }
    return std::nullopt;
}

std::string FormatLocal(std::time_t at, const char* format) {
    std::tm t{};
    localtime_r(&at, &t);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, format, &t);
    return buffer;
}

std::string DueLabel(std::time_t at, std::time_t now) {
    const double days = std::difftime(at, now) / 86400.0;
    // Less than six days either way, a weekday name can mean only one date, so past moments get it
    // too; beyond that the day and month are shown.
    std::string label = FormatLocal(at, days > -6 && days < 6 ? "%a" : "%d %b");
    // Drops the padding of a day of the month, "04 Jan" to "4 Jan"; weekday names pass unchanged.
    if (label[0] == '0') label.erase(0, 1);
    std::string time = FormatLocal(at, "%H:%M");
    if (time[0] == '0') time.erase(0, 1);  // 9:00, not 09:00
    return label + " " + time;
}

std::string IsoLocal(std::time_t at) {
    return FormatLocal(at, "%Y-%m-%dT%H:%M:%S%z");
}

}  // namespace tovik::dev
