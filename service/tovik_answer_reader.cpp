#include "tovik_answer_reader.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_set>

#include <simdjson.h>

#include "tovik_record_fields.h"

namespace tovik {

namespace {

using nlohmann::json;
using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// The value as nlohmann holds it, for the typed readers' less common
// conversions and their failures. Only for scalars.
json ScalarJson(element value) {
    switch (value.type()) {
        case element_type::INT64:
            return json(value.get_int64().value_unsafe());
        case element_type::UINT64:
            return json(value.get_uint64().value_unsafe());
        case element_type::DOUBLE:
            return json(value.get_double().value_unsafe());
        case element_type::STRING:
            return json(std::string(value.get_string().value_unsafe()));
        case element_type::BOOL:
            return json(value.get_bool().value_unsafe());
        default:
            return json();
    }
}

// The number of members as a parsed document keeps them: a repeated name
// counts once.
size_t DistinctMembers(object members) {
    std::unordered_set<std::string_view> names;
    for (auto member : members) names.insert(member.key);
    return names.size();
}

[[noreturn]] void FailOnContainer(element value, std::string_view name, TWanted wanted) {
    if (value.is_array()) FailOnContainer(name, true, value.get_array().value_unsafe().size(), wanted);
    FailOnContainer(name, false, DistinctMembers(value.get_object().value_unsafe()), wanted);
}

bool IsContainer(element value) {
    return value.type() == element_type::ARRAY || value.type() == element_type::OBJECT;
}

// The value as a field of `fresh`'s type holds it, when it is one already:
// nothing to convert.
std::optional<std::string_view> Native(element value, const std::string&) {
    if (value.type() != element_type::STRING) return std::nullopt;
    return value.get_string().value_unsafe();
}

std::optional<int32_t> Native(element value, int32_t) {
    if (value.type() != element_type::INT64) return std::nullopt;
    const int64_t number = value.get_int64().value_unsafe();
    if (number < INT32_MIN || number > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(number);
}

std::optional<bool> Native(element value, bool) {
    if (value.type() != element_type::BOOL) return std::nullopt;
    return value.get_bool().value_unsafe();
}

std::string ReadAs(element value, std::string_view name, const std::string& fresh) {
    if (const auto native = Native(value, fresh)) return std::string(*native);
    if (IsContainer(value)) FailOnContainer(value, name, TWanted::Text);
    const json scalar = ScalarJson(value);
    return StrValue(&scalar, name, fresh);
}

int32_t ReadAs(element value, std::string_view name, int32_t fresh) {
    if (const auto native = Native(value, fresh)) return *native;
    if (IsContainer(value)) FailOnContainer(value, name, TWanted::WholeNumber);
    const json scalar = ScalarJson(value);
    return IntValue(&scalar, name, fresh);
}

bool ReadAs(element value, std::string_view name, bool fresh) {
    if (const auto native = Native(value, fresh)) return *native;
    if (IsContainer(value)) FailOnContainer(value, name, TWanted::Flag);
    const json scalar = ScalarJson(value);
    return BoolValue(&scalar, name, fresh);
}

// The last value of each field's member in an object, as a parsed document
// keeps it; null stands for a missing member.
template <class Record, size_t N>
class TRecordReader {
public:
    explicit TRecordReader(const std::array<TRecordField<Record>, N>& fields) : Fields_(fields), Finder_(fields) {}

    Record Read(object members) {
        Collect(members);
        Record record;
        FillRecord(Fields_, record, [&](size_t i, const auto& fresh) {
            return Found_[i] ? ReadAs(Values_[i], Fields_[i].Name, fresh) : std::decay_t<decltype(fresh)>(fresh);
        });
        return record;
    }

    // Whether Read would give `known`'s table fields, told without building
    // a record. A member that Read would have to convert, or turn down,
    // makes it false: Read then gives the record or the failure.
    bool Gives(object members, const Record& known) {
        Collect(members);
        bool same = true;
        ForEachField(Fields_, known, [&, i = size_t{0}](std::string_view, const auto& want, const auto& fresh) mutable {
            same = same && (Found_[i] ? Native(Values_[i], want) == want : want == fresh);
            ++i;
        });
        return same;
    }

private:
    void Collect(object members) {
        Found_.fill(false);
        size_t position = 0;
        for (auto member : members) {
            const int index = Finder_.Find(member.key, position++);
            if (index < 0) continue;
            Values_[index] = member.value;
            Found_[index] = !member.value.is_null();
        }
    }

    std::array<element, N> Values_{};
    std::array<bool, N> Found_{};
    const std::array<TRecordField<Record>, N>& Fields_;
    TFieldFinder<Record, N> Finder_;
};

// The last value of the member `name`, if it is not null.
bool LastMember(object members, std::string_view name, element& value) {
    bool found = false;
    for (auto member : members)
        if (member.key == name) {
            value = member.value;
            found = !member.value.is_null();
        }
    return found;
}

// The object elements of `array`, each read into a record; others are
// passed over.
template <class Record, size_t N>
std::vector<Record> ReadRecords(element array, const std::array<TRecordField<Record>, N>& fields) {
    std::vector<Record> records;
    if (!array.is_array()) return records;
    const simdjson::dom::array elements = array.get_array().value_unsafe();
    records.reserve(elements.size());
    TRecordReader reader(fields);
    for (element value : elements)
        if (value.is_object()) records.push_back(reader.Read(value.get_object().value_unsafe()));
    return records;
}

template <class Record, size_t N>
std::vector<Record> ReadRecordsOf(object members, std::string_view name,
                                  const std::array<TRecordField<Record>, N>& fields) {
    element array;
    return LastMember(members, name, array) ? ReadRecords(array, fields) : std::vector<Record>{};
}

// Reading the answer as one document parsed by nlohmann::json: for the
// texts the fast parser turns down. Some of those are well-formed all the
// same (numbers past 64 bits, deeper nesting than it takes, a leading byte
// order mark), and only this reading tells which.
bool ReadListDocument(const std::string& text, const char* countMember, TApiUser* user, int32_t& count,
                      TTodoItems& tasks, TShownItems* shown) {
    const json document = json::parse(text, nullptr, false);
    if (!document.is_object()) return false;
    if (user) *user = UserFromJson(JObject(&document, "user"));
    count = JInt(&document, countMember, 0);
    tasks = ReadObjects(&document, "tasks", &ItemFromJson);
    if (shown) {
        shown->Same = tasks == shown->Items;
        if (shown->Same) tasks.clear();
    }
    return true;
}

bool ReadRoomDocument(const std::string& text, TChatRoom& room) {
    const json document = json::parse(text, nullptr, false);
    if (!document.is_object()) return false;
    room = RoomFromJson(&document);
    return true;
}

// The parser of this thread, lent for one answer: its buffers serve the
// next answer, unless they grew past what a list of a few thousand items
// needs; those go back to the heap when the answer has been read, for the
// records and for whatever thread asks next, rather than staying this
// worker's beside the records.
class TParserLease {
public:
    TParserLease() {
        if (!Parser()) Parser() = std::make_unique<simdjson::dom::parser>();
    }
    ~TParserLease() {
        if (Parser()->capacity() > kKeptCapacity) Parser().reset();
    }
    TParserLease(const TParserLease&) = delete;
    TParserLease& operator=(const TParserLease&) = delete;

    // The answer's top value; false when the parser turns the text down.
    bool Parse(const std::string& text, element& top) { return !Parser()->parse(text).get(top); }

private:
    static constexpr size_t kKeptCapacity = size_t{256} << 10;
    static std::unique_ptr<simdjson::dom::parser>& Parser() {
        thread_local std::unique_ptr<simdjson::dom::parser> parser;
        return parser;
    }
};

// The text is needed no more once parsed: it goes before the records are made.
void Drop(std::string& text) {
    text.clear();
    text.shrink_to_fit();
}

// Whether the item read from `members` would equal `known`, a shown item.
bool ItemGives(TRecordReader<TTodoItem, kItemFields.size()>& reader, object members, const TTodoItem& known) {
    return known.Waiting == TItemWaiting::None && reader.Gives(members, known);
}

// A copy of the shown item that `members` gives, at `next` or one past it,
// moving `next` past it; else the item read.
TTodoItem ShownOrRead(TRecordReader<TTodoItem, kItemFields.size()>& reader, object members, const TTodoItems& shown,
                      size_t& next) {
    for (size_t at = next; at < std::min(next + 2, shown.size()); ++at)
        if (ItemGives(reader, members, shown[at])) {
            next = at + 1;
            return shown[at];
        }
    return reader.Read(members);
}

// The items of `array` (none when null) read against those on screen (see
// ReadListAnswer).
TTodoItems ReadItemsAgainst(const element* array, TShownItems& shown) {
    TTodoItems items;
    const TTodoItems& before = shown.Items;
    size_t next = 0;   // the shown item the next one is compared with first
    bool same = true;  // so far each item equals the shown one at its place
    if (array && array->is_array()) {
        const simdjson::dom::array elements = array->get_array().value_unsafe();
        TRecordReader reader(kItemFields);
        for (element value : elements) {
            if (!value.is_object()) continue;
            const object members = value.get_object().value_unsafe();
            if (same) {
                if (next < before.size() && ItemGives(reader, members, before[next])) {
                    ++next;
                    continue;
                }
                same = false;
                items.reserve(elements.size());
                items.assign(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(next));
            }
            items.push_back(ShownOrRead(reader, members, before, next));
        }
    }
    shown.Same = same && next == before.size();
    if (same && !shown.Same) items.assign(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(next));
    return items;
}

}  // namespace

bool ReadListAnswer(std::string text, const char* countMember, TApiUser* user, int32_t& count, TTodoItems& tasks,
                    TShownItems* shown) {
    TParserLease parser;
    element top;
    if (!parser.Parse(text, top)) return ReadListDocument(text, countMember, user, count, tasks, shown);
    Drop(text);
    if (!top.is_object()) return false;
    const object members = top.get_object().value_unsafe();
    element value;
    if (user) {
        const bool isObject = LastMember(members, "user", value) && value.is_object();
        *user = isObject ? TRecordReader(kUserFields).Read(value.get_object().value_unsafe()) : TApiUser{};
    }
    count = LastMember(members, countMember, value) ? ReadAs(value, countMember, int32_t{0}) : 0;
    if (!shown) {
        tasks = ReadRecordsOf(members, "tasks", kItemFields);
    } else {
        element array;
        tasks = ReadItemsAgainst(LastMember(members, "tasks", array) ? &array : nullptr, *shown);
    }
    return true;
}

bool ReadRoomAnswer(std::string text, TChatRoom& room) {
    TParserLease parser;
    element top;
    if (!parser.Parse(text, top)) return ReadRoomDocument(text, room);
    Drop(text);
    if (!top.is_object()) return false;
    const object members = top.get_object().value_unsafe();
    TChatRoom read = TRecordReader(kRoomFields).Read(members);
    read.Messages = ReadRecordsOf(members, kRoomMessages, kMessageFields);
    read.People = ReadRecordsOf(members, kRoomPeople, kPersonFields);
    room = std::move(read);
    return true;
}

}  // namespace tovik
