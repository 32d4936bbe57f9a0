#include "tovik_models.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "tovik_record_fields.h"

namespace tovik {

using nlohmann::json;

namespace {

// A short description of a value that cannot be converted. Containers are
// described by their size alone: serializing one could recurse as deep as
// it nests.
std::string DescribeContainer(bool isArray, size_t size) {
    return isArray ? "an array of " + std::to_string(size) + " elements"
                   : "an object with " + std::to_string(size) + " members";
}

std::string Describe(const json& value) {
    constexpr size_t kMaxShown = 40;  // enough to recognise the text in a one-line message
    switch (value.type()) {
        case json::value_t::array:
        case json::value_t::object:
            return DescribeContainer(value.is_array(), value.size());
        case json::value_t::string: {
            const std::string& text = value.get_ref<const std::string&>();
            const bool cut = text.size() > kMaxShown;
            json excerpt = cut ? text.substr(0, kMaxShown) : text;
            return "the text " + excerpt.dump(-1, ' ', false, json::error_handler_t::replace) + (cut ? "..." : "");
        }
        default:
            return value.dump();
    }
}

const char* WantedWords(TWanted wanted) {
    switch (wanted) {
        case TWanted::Text:
            return "text";
        case TWanted::WholeNumber:
            return "a whole number between -2147483648 and 2147483647";
        case TWanted::Flag:
            break;
    }
    return "true or false";
}

[[noreturn]] void Fail(std::string_view name, const std::string& description, TWanted wanted) {
    throw EJsonConversion("The member \"" + std::string(name) + "\" holds " + description +
                          ", which cannot be read as " + WantedWords(wanted) + ".");
}

[[noreturn]] void FailConversion(std::string_view name, const json& value, TWanted wanted) {
    Fail(name, Describe(value), wanted);
}

// The member, or null when it is missing, null, or there is no object.
const json* Member(const json* obj, std::string_view name) {
    // Anything but an object reads like an empty one, so its members get their defaults. The
    // pointer returned at the end points into `obj` and lasts only as long as that value stays
    // unchanged.
    if (!obj || !obj->is_object()) return nullptr;
    auto it = obj->find(name);
    if (it == obj->end() || it->is_null()) return nullptr;
    return &*it;
}

bool ToInt32(double value, int32_t& out) {
    double rounded = std::nearbyint(value);  // default rounding: half to even
    // Phrased as "not within range" because every comparison with NaN is false, so NaN is refused
    // too. The test must precede the cast, which is undefined for values that do not fit:
    // 2147483647.4 rounds to the maximum and passes, 2147483647.5 rounds to 2147483648 and fails.
    if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max()))
        return false;
    out = static_cast<int32_t>(rounded);
    return true;
}

bool ParseInt32(const std::string& text, int32_t& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a leading minus but no plus.
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, out);
    // The whole text must be used up: "12" passes, while "12 " and "1.5" stop early and fail.
    // Empty text and numbers beyond 32 bits fail as well.
    return ec == std::errc() && end == last && first != last;
}

// A decimal number as JSON writes it, read the same in every locale.
bool ParseNumber(const std::string& text, double& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    const bool signedPlus = first != last && *first == '+';
    if (signedPlus) ++first;
    // With the plus skipped, "+-1" would otherwise be read as -1.
    if (first == last || (signedPlus && *first == '-') || std::isspace(static_cast<unsigned char>(*first)))
        return false;
    auto [end, ec] = std::from_chars(first, last, out);
    // from_chars also accepts words such as "inf" and "nan", which the last test turns away.
    return ec == std::errc() && end == last && std::isfinite(out);
}

// `b` must be in lower case, since only `a` is folded. Both must end together: "tru" and "trueish"
// each differ from "true".
bool EqualsIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return i == a.size() && !b[i];
}

}  // namespace

std::string JStr(const json* obj, const std::string& name, const std::string& def) {
    return StrValue(Member(obj, name), name, def);
}

int32_t JInt(const json* obj, const std::string& name, int32_t def) {
    return IntValue(Member(obj, name), name, def);
}

bool JBool(const json* obj, const std::string& name, bool def) {
    return BoolValue(Member(obj, name), name, def);
}

std::string StrValue(const json* value, std::string_view name, const std::string& def) {
    if (!value) return def;
    switch (value->type()) {
        case json::value_t::string:
            return value->get_ref<const std::string&>();
        case json::value_t::boolean:
            // Capitalised, not JSON's true/false: the words a flag read as
            // text has always shown, so texts kept from earlier runs match.
            return value->get<bool>() ? "True" : "False";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return value->dump();
        default:
            FailConversion(name, *value, TWanted::Text);
    }
}

int32_t IntValue(const json* value, std::string_view name, int32_t def) {
    if (!value) return def;
    int32_t result = 0;
    switch (value->type()) {
        case json::value_t::string:
            if (ParseInt32(value->get_ref<const std::string&>(), result)) return result;
            break;
        case json::value_t::boolean:
            return value->get<bool>() ? 1 : 0;
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            if (ToInt32(value->get<double>(), result) && (value->is_number_float() || value->get<int64_t>() == result))
                return result;
            break;
        default:
            break;
    }
    FailConversion(name, *value, TWanted::WholeNumber);
}

bool BoolValue(const json* value, std::string_view name, bool def) {
    if (!value) return def;
    switch (value->type()) {
        case json::value_t::string: {
            const auto& text = value->get_ref<const std::string&>();
            if (EqualsIgnoringCase(text, "true")) return true;
            if (EqualsIgnoringCase(text, "false")) return false;
            double number = 0;
            if (ParseNumber(text, number)) return number != 0;
            break;
        }
        case json::value_t::boolean:
            return value->get<bool>();
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return value->get<double>() != 0;
        default:
            break;
    }
    FailConversion(name, *value, TWanted::Flag);
}

void FailOnContainer(std::string_view name, bool isArray, size_t size, TWanted wanted) {
    Fail(name, DescribeContainer(isArray, size), wanted);
}

// Unlike the scalar conversions, a value of the wrong type is not a failure here: it gives null,
// just like a missing member. JArray follows the same rule.
const json* JObject(const json* obj, const std::string& name) {
    const json* value = Member(obj, name);
    return value && value->is_object() ? value : nullptr;
}

const json* JArray(const json* obj, const std::string& name) {
    const json* value = Member(obj, name);
    return value && value->is_array() ? value : nullptr;
}

namespace {

// A record read from `obj` through its field table.
template <class Record, size_t N>
Record RecordFromJson(const json* obj, const std::array<TRecordField<Record>, N>& fields) {
    Record record;
    FillRecord(fields, record, [&](size_t i, const auto& fresh) {
        const json* value = Member(obj, fields[i].Name);
        using T = std::decay_t<decltype(fresh)>;
        if constexpr (std::is_same_v<T, std::string>)
            return StrValue(value, fields[i].Name, fresh);
        else if constexpr (std::is_same_v<T, int32_t>)
            return IntValue(value, fields[i].Name, fresh);
        else
            return BoolValue(value, fields[i].Name, fresh);
    });
    return record;
}

TChatMessage MessageFromJson(const json* obj) {
    return RecordFromJson(obj, kMessageFields);
}

TChatPerson PersonFromJson(const json* obj) {
    return RecordFromJson(obj, kPersonFields);
}

}  // namespace

TTodoItem ItemFromJson(const json* obj) {
    return RecordFromJson(obj, kItemFields);
}

TApiUser UserFromJson(const json* obj) {
    return RecordFromJson(obj, kUserFields);
}

TChatRoom RoomFromJson(const json* obj) {
    TChatRoom room = RecordFromJson(obj, kRoomFields);
    room.Messages = ReadObjects(obj, std::string(kRoomMessages), &MessageFromJson);
    room.People = ReadObjects(obj, std::string(kRoomPeople), &PersonFromJson);
    return room;
}

}  // namespace tovik
