// The record readers on arbitrary JSON: any input either fills records or
// fails with a conversion failure, and the fast reader of list and room
// answers gives what reading the parsed document gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "answer_outcome.h"
#include "tovik_answer_reader.h"
#include "tovik_models.h"

namespace {

void ReadAll(const nlohmann::json* value) {
    try {
        tovik::ItemFromJson(value);
    } catch (const tovik::EJsonConversion&) {
    }
    try {
        tovik::UserFromJson(value);
    } catch (const tovik::EJsonConversion&) {
    }
    try {
        tovik::RoomFromJson(value);
    } catch (const tovik::EJsonConversion&) {
    }
}

using tovik::OutcomeOf;
using Outcome = tovik::TAnswerOutcome;

// Read against items on screen (the document's own, those without its
// first, and one item numbered 1 whatever the text), the records are the
// document's, and "the same" is said only of items equal to the shown ones.
void CompareAgainstShown(const std::string& text, const Outcome& fromDocument) {
    const tovik::TTodoItems withoutFirst = [&] {
        tovik::TTodoItems items = fromDocument.Tasks;
        if (!items.empty()) items.erase(items.begin());
        return items;
    }();
    static const tovik::TTodoItems kFirstOfAny = [] {
        tovik::TTodoItems items(1);
        items[0].Id = 1;
        return items;
    }();
    for (const tovik::TTodoItems* shown : {&fromDocument.Tasks, &withoutFirst, &kFirstOfAny}) {
        tovik::TShownItems against{*shown};
        auto read = OutcomeOf(
            [&](Outcome& o) { return tovik::ReadListAnswer(text, "open_count", &o.User, o.Count, o.Tasks, &against); });
        if (against.Same) read.Tasks = *shown;
        if (!(read == fromDocument) || (against.Same && *shown != fromDocument.Tasks)) std::abort();
    }
}

void CompareAnswerReaders(const std::string& text, const nlohmann::json& document) {
    const auto list =
        OutcomeOf([&](Outcome& o) { return tovik::ReadListAnswer(text, "open_count", &o.User, o.Count, o.Tasks); });
    const auto listFromDocument = OutcomeOf([&](Outcome& o) {
        if (!document.is_object()) return false;
        o.User = tovik::UserFromJson(tovik::JObject(&document, "user"));
        o.Count = tovik::JInt(&document, "open_count", 0);
        o.Tasks = tovik::ReadObjects(&document, "tasks", &tovik::ItemFromJson);
        return true;
    });
    const auto room = OutcomeOf([&](Outcome& o) { return tovik::ReadRoomAnswer(text, o.Room); });
    const auto roomFromDocument = OutcomeOf([&](Outcome& o) {
        if (!document.is_object()) return false;
        o.Room = tovik::RoomFromJson(&document);
        return true;
    });
    if (!(list == listFromDocument) || !(room == roomFromDocument)) std::abort();
    CompareAgainstShown(text, listFromDocument);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto document = nlohmann::json::parse(data, data + size, nullptr, false);
    CompareAnswerReaders(std::string(reinterpret_cast<const char*>(data), size), document);
    if (!document.is_object()) return 0;
    ReadAll(&document);
    for (const auto& member : document)
        if (member.is_object()) ReadAll(&member);
    return 0;
}
