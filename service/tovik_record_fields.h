// Each record's members, listed once: the name a member has in the
// service's answers and the field of the record it fills. Every reader of
// an answer and the writer of the kept list go through these tables, in
// their order: with several unreadable members, the first of them in the
// table is the one reported.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "tovik_models.h"

namespace tovik {

template <class Record>
struct TRecordField {
    std::string_view Name;
    std::variant<int32_t Record::*, std::string Record::*, bool Record::*> Member;
};

inline constexpr std::array<TRecordField<TTodoItem>, 21> kItemFields{{
    {"id", &TTodoItem::Id},
    {"ref", &TTodoItem::Ref},
    {"title", &TTodoItem::Title},
    {"notes", &TTodoItem::Notes},
    {"status", &TTodoItem::Status},
    {"urgent", &TTodoItem::Urgent},
    {"ignored", &TTodoItem::Ignored},
    {"overdue", &TTodoItem::Overdue},
    {"snoozed", &TTodoItem::Snoozed},
    {"due_at", &TTodoItem::DueAt},
    {"due_label", &TTodoItem::DueLabel},
    {"completed_at", &TTodoItem::CompletedAt},
    {"in_calendar", &TTodoItem::InCalendar},
    {"calendar_stale", &TTodoItem::CalendarStale},
    {"progress_count", &TTodoItem::ProgressCount},
    {"progress_note", &TTodoItem::ProgressNote},
    {"progress_label", &TTodoItem::ProgressLabel},
    {"progress_blocks", &TTodoItem::ProgressBlocks},
    {"progress_blocks_total", &TTodoItem::ProgressBlocksTotal},
    {"code", &TTodoItem::Code},
    {"long_term", &TTodoItem::LongTerm},
}};

inline constexpr std::array<TRecordField<TApiUser>, 10> kUserFields{{
    {"id", &TApiUser::Id},
    {"email", &TApiUser::Email},
    {"name", &TApiUser::Name},
    {"list_name", &TApiUser::ListName},
    {"plan", &TApiUser::Plan},
    {"timezone", &TApiUser::Timezone},
    {"email_verified", &TApiUser::EmailVerified},
    {"has_password", &TApiUser::HasPassword},
    {"app_confirmations", &TApiUser::AppConfirmations},
    {"schedule", &TApiUser::Schedule},
}};

inline constexpr std::array<TRecordField<TChatMessage>, 5> kMessageFields{{
    {"id", &TChatMessage::Id},
    {"body", &TChatMessage::Body},
    {"author", &TChatMessage::Author},
    {"mine", &TChatMessage::Mine},
    {"created_at", &TChatMessage::CreatedAt},
}};

inline constexpr std::array<TRecordField<TChatPerson>, 7> kPersonFields{{
    {"id", &TChatPerson::Id},
    {"name", &TChatPerson::Name},
    {"initials", &TChatPerson::Initials},
    {"is_host", &TChatPerson::IsHost},
    {"is_you", &TChatPerson::IsYou},
    {"online", &TChatPerson::Online},
    {"last_seen_at", &TChatPerson::LastSeenAt},
}};

// The room's own members; its messages and people follow them.
inline constexpr std::array<TRecordField<TChatRoom>, 6> kRoomFields{{
    {"owner_id", &TChatRoom::OwnerId},
    {"room", &TChatRoom::Room},
    {"exists", &TChatRoom::Exists},
    {"open", &TChatRoom::Open},
    {"can_post", &TChatRoom::CanPost},
    {"is_host", &TChatRoom::IsHost},
}};

inline constexpr std::string_view kRoomMessages = "messages";
inline constexpr std::string_view kRoomPeople = "people";

// Fills `record`'s fields in the table's order with `read(index, fresh)`,
// where `fresh` is what a new record holds in the field (and has its type).
template <class Record, size_t N, class Read>
void FillRecord(const std::array<TRecordField<Record>, N>& fields, Record& record, Read&& read) {
    static const Record fresh;
    for (size_t i = 0; i < N; ++i)
        std::visit([&](auto member) { record.*member = read(i, fresh.*member); }, fields[i].Member);
}

// Calls `visit(name, value, fresh)` for each field of `record`.
template <class Record, size_t N, class Visit>
void ForEachField(const std::array<TRecordField<Record>, N>& fields, const Record& record, Visit&& visit) {
    static const Record fresh;
    for (const TRecordField<Record>& field : fields)
        std::visit([&](auto member) { visit(field.Name, record.*member, fresh.*member); }, field.Member);
}

// The index of the field called `name`, or -1. Objects of one answer list
// their members in the same order, so the field found at a position in the
// previous object is tried first.
template <class Record, size_t N>
class TFieldFinder {
public:
    explicit TFieldFinder(const std::array<TRecordField<Record>, N>& fields) : Fields_(fields) {}

    int Find(std::string_view name, size_t position) {
        if (position < kRemembered && Seen_[position] >= 0 && Fields_[Seen_[position]].Name == name)
            return Seen_[position];
        int found = -1;
        for (size_t i = 0; i < N && found < 0; ++i)
            if (Fields_[i].Name == name) found = static_cast<int>(i);
        if (position < kRemembered) Seen_[position] = static_cast<int8_t>(found);
        return found;
    }

private:
    static constexpr size_t kRemembered = 32;
    const std::array<TRecordField<Record>, N>& Fields_;
    std::array<int8_t, kRemembered> Seen_ = MakeUnseen();

    static constexpr std::array<int8_t, kRemembered> MakeUnseen() {
        std::array<int8_t, kRemembered> unseen{};
        unseen.fill(-1);
        return unseen;
    }
};

}  // namespace tovik
