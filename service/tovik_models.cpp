/*
 * Converts JSON values into the program's records, accepting a scalar of another type where it has
 * a clear meaning. Members are either looked up by name in a parsed object or handed over as an
 * array of values already found; both ways end in the same three conversions, to text, whole
 * number and boolean. A missing or null member takes its default, while a scalar member that
 * cannot be converted throws EJsonConversion with its name and a short description of the value. A
 * record is therefore returned complete or not at all.
 */
#include "tovik_models.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace tovik {

using nlohmann::json;

namespace {

// A short description of a value that cannot be converted. Containers are
// described by their size alone: serializing one could recurse as deep as
// it nests.
std::string Describe(const json& value) {
    // Counted in bytes, not characters.
    constexpr size_t kMaxShown = 40;
    switch (value.type()) {
        case json::value_t::array:
            return "an array of " + std::to_string(value.size()) + " elements";
        case json::value_t::object:
            return "an object with " + std::to_string(value.size()) + " members";
        case json::value_t::string: {
            const std::string& text = value.get_ref<const std::string&>();
            const bool cut = text.size() > kMaxShown;
            json excerpt = cut ? text.substr(0, kMaxShown) : text;
            // The cut can fall inside a multi-byte character: after 39 ASCII letters, only the
            // first byte of a two-byte letter is kept. The replace handler turns such a fragment
            // into a replacement character, where the default handler would throw and hide the
            // conversion failure being described.
            return "the text " + excerpt.dump(-1, ' ', false, json::error_handler_t::replace) + (cut ? "..." : "");
        }
        default:
            return value.dump();
    }
}

// Never returns, which lets the conversions below end in a call to it without a return value.
[[noreturn]] void FailConversion(std::string_view name, const json& value, const char* wanted) {
    throw EJsonConversion("The member \"" + std::string(name) + "\" holds " + Describe(value) +
                          ", which cannot be read as " + wanted + ".");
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

// Booleans become "True" or "False" with a capital, and numbers keep their JSON form, so 1.0 gives
// "1.0". An array or object throws.
std::string StrValue(const json* value, std::string_view name, const std::string& def) {
    if (!value) return def;
    switch (value->type()) {
        case json::value_t::string:
            return value->get_ref<const std::string&>();
        case json::value_t::boolean:
            return value->get<bool>() ? "True" : "False";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            return value->dump();
        default:
            FailConversion(name, *value, "text");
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
            // Fractions are rounded, half to even: 2.5 gives 2 and 3.5 gives 4. Integers must come
            // through unchanged. The text "2.5" is not rounded but refused, as strings take the
            // stricter path above.
            if (ToInt32(value->get<double>(), result) && (value->is_number_float() || value->get<int64_t>() == result))
                return result;
            break;
        default:
            break;
    }
    FailConversion(name, *value, "a whole number between -2147483648 and 2147483647");
}

// Text may be true or false in any case, or a number: "TRUE" and "2" are true, "0.0" is false, and
// "yes" or empty text throws. Any number other than zero counts as true, 0.5 included.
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
    FailConversion(name, *value, "true or false");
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

// The values of `names` in `obj`, each null when missing or null.
template <size_t N>
std::array<const json*, N> ValuesOf(const json* obj, const std::array<std::string_view, N>& names) {
    std::array<const json*, N> values{};
    // Position i belongs to names[i], which is the pairing ValueReader relies on. The pointers
    // borrow from `obj`.
    for (size_t i = 0; i < N; ++i) values[i] = Member(obj, names[i]);
    return values;
}

// Reads the values of one record in the order of its member list.
template <size_t N>
class ValueReader {
public:
    // Only references are kept, so both arrays must outlive the reader. Their shared N makes
    // arrays of different lengths a compile error.
    ValueReader(const std::array<const json*, N>& values, const std::array<std::string_view, N>& names)
        : Values_(values), Names_(names) {}
    std::string Str(const std::string& def) {
        // Each read uses up one position, whether or not the value is present, so a record may
        // make at most N reads.
        const size_t i = Next_++;
        return StrValue(Values_[i], Names_[i], def);
    }
    int32_t Int(int32_t def) {
        const size_t i = Next_++;
        return IntValue(Values_[i], Names_[i], def);
    }
    bool Bool(bool def) {
        const size_t i = Next_++;
        return BoolValue(Values_[i], Names_[i], def);
    }

private:
    const std::array<const json*, N>& Values_;
    const std::array<std::string_view, N>& Names_;
    size_t Next_ = 0;
};

}  // namespace

TTodoItem ItemFromValues(const TItemValues& values) {
    // A default-constructed record supplies the fallback for each member.
    const TTodoItem d;
    TTodoItem item;
    ValueReader read(values, kItemMembers);
    // Nothing here names the member being read: the order of these calls must match kItemMembers
    // exactly. A call added, dropped or moved shifts the ones after it onto other members' values,
    // and failures would then name the wrong member.
    item.Id = read.Int(d.Id);
    item.Ref = read.Int(d.Ref);
    item.Title = read.Str(d.Title);
    item.Notes = read.Str(d.Notes);
    item.Status = read.Str(d.Status);
    item.Urgent = read.Bool(d.Urgent);
    item.Ignored = read.Bool(d.Ignored);
    item.Overdue = read.Bool(d.Overdue);
    item.Snoozed = read.Bool(d.Snoozed);
    item.DueAt = read.Str(d.DueAt);
    item.DueLabel = read.Str(d.DueLabel);
    item.CompletedAt = read.Str(d.CompletedAt);
    item.InCalendar = read.Bool(d.InCalendar);
    item.CalendarStale = read.Bool(d.CalendarStale);
    item.ProgressCount = read.Int(d.ProgressCount);
    item.ProgressNote = read.Str(d.ProgressNote);
    item.ProgressLabel = read.Str(d.ProgressLabel);
    item.ProgressBlocks = read.Int(d.ProgressBlocks);
    item.ProgressBlocksTotal = read.Int(d.ProgressBlocksTotal);
    item.Code = read.Str(d.Code);
    item.LongTerm = read.Bool(d.LongTerm);
    return item;
}

TApiUser UserFromValues(const TUserValues& values) {
    const TApiUser d;
    TApiUser user;
    ValueReader read(values, kUserMembers);
    // Tied to the order of kUserMembers in the same way.
    user.Id = read.Int(d.Id);
    user.Email = read.Str(d.Email);
    user.Name = read.Str(d.Name);
    user.ListName = read.Str(d.ListName);
    user.Plan = read.Str(d.Plan);
    user.Timezone = read.Str(d.Timezone);
    user.EmailVerified = read.Bool(d.EmailVerified);
    user.HasPassword = read.Bool(d.HasPassword);
    user.AppConfirmations = read.Bool(d.AppConfirmations);
    user.Schedule = read.Str(d.Schedule);
    return user;
}

// A null or non-object `obj` gives a record made of defaults, not a failure.
TTodoItem ItemFromJson(const json* obj) {
    return ItemFromValues(ValuesOf(obj, kItemMembers));
}

TApiUser UserFromJson(const json* obj) {
    return UserFromValues(ValuesOf(obj, kUserMembers));
}

namespace {

// Members are looked up by name here, so reordering these lines changes only which failure is
// thrown first when several members are bad.
TChatMessage MessageFromJson(const json* obj) {
    TChatMessage m;
    m.Id = JInt(obj, "id", 0);
    m.Body = JStr(obj, "body", "");
    m.Author = JStr(obj, "author", "");
    m.Mine = JBool(obj, "mine", false);
    m.CreatedAt = JStr(obj, "created_at", "");
    return m;
}

TChatPerson PersonFromJson(const json* obj) {
    TChatPerson p;
    p.Id = JInt(obj, "id", 0);
    p.Name = JStr(obj, "name", "");
    p.Initials = JStr(obj, "initials", "");
    p.IsHost = JBool(obj, "is_host", false);
    p.IsYou = JBool(obj, "is_you", false);
    p.Online = JBool(obj, "online", false);
    p.LastSeenAt = JStr(obj, "last_seen_at", "");
    return p;
}

}  // namespace

TChatRoom RoomFromJson(const json* obj) {
    const TChatRoom d;
    TChatRoom room;
    room.OwnerId = JInt(obj, "owner_id", d.OwnerId);
    room.Room = JStr(obj, "room", d.Room);
    room.Exists = JBool(obj, "exists", d.Exists);
    room.Open = JBool(obj, "open", d.Open);
    room.CanPost = JBool(obj, "can_post", d.CanPost);
    room.IsHost = JBool(obj, "is_host", d.IsHost);
    // The lists come after the scalars, so a bad scalar throws before any message or person is
    // read.
    room.Messages = ReadObjects(obj, "messages", &MessageFromJson);
    room.People = ReadObjects(obj, "people", &PersonFromJson);
    return room;
}

}  // namespace tovik
