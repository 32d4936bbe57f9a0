#include "tovik_list_reader.h"

#include <optional>
#include <vector>

namespace tovik {

using nlohmann::json;

namespace {

// Finds a record's member names. Objects of one answer list their members
// in the same order, so the name found at a position in the previous
// object is tried first.
template <size_t N>
class MemberIndex {
public:
    explicit MemberIndex(const std::array<std::string_view, N>& names) : Names_(names) {}

    // The index of `key` in the names, or -1; `position` is the key's place
    // in its object.
    int Find(const std::string& key, size_t position) {
        if (position < Seen_.size() && Seen_[position] >= 0 && Names_[Seen_[position]] == key) return Seen_[position];
        int found = -1;
        for (size_t i = 0; i < N && found < 0; ++i)
            if (Names_[i] == key) found = static_cast<int>(i);
        if (position < kRemembered) {
            if (Seen_.size() <= position) Seen_.resize(position + 1, -1);
            Seen_[position] = found;
        }
        return found;
    }

private:
    static constexpr size_t kRemembered = 64;
    const std::array<std::string_view, N>& Names_;
    std::vector<int> Seen_;
};

// The values kept for one record, one per member name, and what the
// readers take: null where the member is missing or null.
template <size_t N>
struct Slots {
    std::array<json, N> Values;
    size_t Keys = 0;  // keys seen so far in the record's object

    void Clear() {
        for (json& value : Values) value = nullptr;
        Keys = 0;
    }
    std::array<const json*, N> Found() const {
        std::array<const json*, N> found{};
        for (size_t i = 0; i < N; ++i) found[i] = Values[i].is_null() ? nullptr : &Values[i];
        return found;
    }
};

enum class Event { Scalar, Object, Array };

// The parser's events for a list answer. Members of a record are kept as
// values (containers among them built in full, as a reader needs them for
// its failure message); everything else is passed over.
class ListEvents {
public:
    ListEvents(const char* countMember, bool withUser) : CountMember_(countMember), WithUser_(withUser) {}

    bool null() {
        return Value([] { return json(); }, Event::Scalar);
    }
    bool boolean(bool value) {
        return Value([value] { return json(value); }, Event::Scalar);
    }
    bool number_integer(json::number_integer_t value) {
        return Value([value] { return json(value); }, Event::Scalar);
    }
    bool number_unsigned(json::number_unsigned_t value) {
        return Value([value] { return json(value); }, Event::Scalar);
    }
    bool number_float(json::number_float_t value, const json::string_t&) {
        return Value([value] { return json(value); }, Event::Scalar);
    }
    bool string(json::string_t& value) {
        return Value([&value] { return json(std::move(value)); }, Event::Scalar);
    }
    bool binary(json::binary_t&) {
        return false;  // JSON text has none
    }
    bool start_object(std::size_t) {
        return Value([] { return json(json::value_t::object); }, Event::Object);
    }
    bool start_array(std::size_t) {
        return Value([] { return json(json::value_t::array); }, Event::Array);
    }
    bool key(json::string_t& key);
    bool end_object() { return End(); }
    bool end_array() { return End(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    // After the whole text was read: the outputs, in the document reader's order.
    void Fill(TApiUser* user, int32_t& count, TTodoItems& tasks);

private:
    enum class Where { Top, User, Tasks, Item };
    enum class TopMember { User, Count, Tasks, Other };

    template <class Make>
    bool Value(Make&& make, Event event);
    bool Keep(json& slot, json value, Event event);
    bool Pass(Event event);
    bool End();
    void FinishItem();

    const char* CountMember_;
    bool WithUser_;
    std::vector<Where> Where_;
    size_t Skipped_ = 0;           // depth inside a container passed over
    std::vector<json*> Building_;  // open containers inside a kept value
    std::string BuildingKey_;      // the key of the next value in Building_
    TopMember NextTop_ = TopMember::Other;
    int NextMember_ = -1;  // the record member of the next value, or -1

    Slots<kUserMembers.size()> User_;
    MemberIndex<kUserMembers.size()> UserIndex_{kUserMembers};
    json Count_;
    Slots<kItemMembers.size()> Item_;
    MemberIndex<kItemMembers.size()> ItemIndex_{kItemMembers};
    TTodoItems Tasks_;
    std::optional<EJsonConversion> TaskFailure_;  // the first item that could not be read
};

template <class Make>
bool ListEvents::Value(Make&& make, Event event) {
    if (!Building_.empty()) {
        json* parent = Building_.back();
        json* child = nullptr;
        if (parent->is_array()) {
            parent->push_back(make());
            child = &parent->back();
        } else {
            child = &((*parent)[BuildingKey_] = make());
        }
        if (event != Event::Scalar) Building_.push_back(child);
        return true;
    }
    if (Skipped_ > 0) return Pass(event);
    if (Where_.empty()) {
        if (event != Event::Object) return false;  // not an object: nothing to read
        Where_.push_back(Where::Top);
        return true;
    }
    switch (Where_.back()) {
        case Where::Top:
            switch (NextTop_) {
                case TopMember::User:
                    User_.Clear();
                    if (event != Event::Object) return Pass(event);
                    Where_.push_back(Where::User);
                    return true;
                case TopMember::Count:
                    return Keep(Count_, make(), event);
                case TopMember::Tasks:
                    Tasks_.clear();
                    TaskFailure_.reset();
                    if (event != Event::Array) return Pass(event);
                    Where_.push_back(Where::Tasks);
                    return true;
                case TopMember::Other:
                    return Pass(event);
            }
            return false;
        case Where::User:
            return NextMember_ < 0 ? Pass(event) : Keep(User_.Values[NextMember_], make(), event);
        case Where::Item:
            return NextMember_ < 0 ? Pass(event) : Keep(Item_.Values[NextMember_], make(), event);
        case Where::Tasks:
            if (event != Event::Object) return Pass(event);
            Item_.Clear();
            Where_.push_back(Where::Item);
            return true;
    }
    return false;
}

bool ListEvents::Keep(json& slot, json value, Event event) {
    slot = std::move(value);
    if (event != Event::Scalar) Building_.push_back(&slot);
    return true;
}

bool ListEvents::Pass(Event event) {
    if (event != Event::Scalar) ++Skipped_;
    return true;
}

bool ListEvents::key(json::string_t& key) {
    if (!Building_.empty()) {
        BuildingKey_ = std::move(key);
        return true;
    }
    if (Skipped_ > 0) return true;
    switch (Where_.back()) {
        case Where::Top:
            NextTop_ = WithUser_ && key == "user" ? TopMember::User
                       : key == CountMember_      ? TopMember::Count
                       : key == "tasks"           ? TopMember::Tasks
                                                  : TopMember::Other;
            break;
        case Where::User:
            NextMember_ = UserIndex_.Find(key, User_.Keys++);
            break;
        case Where::Item:
            NextMember_ = ItemIndex_.Find(key, Item_.Keys++);
            break;
        case Where::Tasks:
            break;  // arrays have no keys
    }
    return true;
}

bool ListEvents::End() {
    if (!Building_.empty()) {
        Building_.pop_back();
        return true;
    }
    if (Skipped_ > 0) {
        --Skipped_;
        return true;
    }
    const Where ended = Where_.back();
    Where_.pop_back();
    if (ended == Where::Item) FinishItem();
    return true;
}

// Items are read as they end, so that only one is kept as values; after a
// failure the rest are passed over, as the document reader stops there.
void ListEvents::FinishItem() {
    if (TaskFailure_) return;
    try {
        Tasks_.push_back(ItemFromValues(Item_.Found()));
    } catch (const EJsonConversion& failure) {
        TaskFailure_ = failure;
    }
}

void ListEvents::Fill(TApiUser* user, int32_t& count, TTodoItems& tasks) {
    if (user) *user = UserFromValues(User_.Found());
    count = IntValue(Count_.is_null() ? nullptr : &Count_, CountMember_, 0);
    if (TaskFailure_) throw *TaskFailure_;
    tasks = std::move(Tasks_);
}

}  // namespace

bool ReadListAnswer(const std::string& text, const char* countMember, TApiUser* user, int32_t& count,
                    TTodoItems& tasks) {
    ListEvents events(countMember, user != nullptr);
    if (!json::sax_parse(text, &events)) return false;
    events.Fill(user, count, tasks);
    return true;
}

}  // namespace tovik
