// The answer reader against reading the parsed document: the same records, or
// the same failure, for well-formed, odd and malformed answers.
#include <gtest/gtest.h>

#include "answer_outcome.h"
#include "tovik_answer_reader.h"

using namespace tovik;
using nlohmann::json;

namespace {

using Outcome = TAnswerOutcome;

// A null user pointer tells the reader to leave the user out. A "user" member that cannot be
// converted must then cause no failure, just as FromDocument does not look at it when withUser is
// false.
Outcome FromEvents(const std::string& text, const char* countMember, bool withUser) {
    return OutcomeOf([&](Outcome& out) {
        return ReadListAnswer(text, countMember, withUser ? &out.User : nullptr, out.Count, out.Tasks);
    });
}

// This is the yardstick for FromEvents: it builds the whole document first and then picks the
// members out of it. Both run inside OutcomeOf, so a failed conversion becomes part of the outcome
// and can be compared like any other result.
Outcome FromDocument(const std::string& text, const char* countMember, bool withUser) {
    return OutcomeOf([&](Outcome& out) {
        // With exceptions turned off, malformed text parses to a discarded value, which is not an
        // object. Malformed text and a well-formed "[]" therefore both end in the same false.
        const json document = json::parse(text, nullptr, false);
        if (!document.is_object()) return false;
        // The order of these three reads decides which failure is reported when several members
        // are bad. With "has_password":"maybe", "open_count":"many" and an item id "bad", the user
        // fails first; without the user it is the count, and the items come last. The event reader
        // has to report the same one, whatever order the text has.
        if (withUser) out.User = UserFromJson(JObject(&document, "user"));
        out.Count = JInt(&document, countMember, 0);
        out.Tasks = ReadObjects(&document, "tasks", &ItemFromJson);
        return true;
    });
}

// Read against `shown`: the items are `shown` itself when the reader says
// they came unchanged.
Outcome AgainstShown(const std::string& text, const TTodoItems& shown, bool& same) {
    TShownItems against{shown};
    Outcome outcome = OutcomeOf(
        [&](Outcome& out) { return ReadListAnswer(text, "open_count", &out.User, out.Count, out.Tasks, &against); });
    same = against.Same;
    // Filling in the items here lets callers compare an unchanged answer with the document in the
    // same way as a changed one.
    if (same) outcome.Tasks = shown;
    return outcome;
}

// Members other than the id and title keep their defaults, so such an item can equal one read from
// an answer that gives just those two.
TTodoItem Shown(int32_t id, const char* title) {
    TTodoItem item;
    item.Id = id;
    item.Title = title;
    return item;
}

// Lists on screen near `items`: the same, one gone, one changed, one more,
// another order, one waiting to be sent, none; and lists like those of the
// answers below whatever the answer, failing ones included.
std::vector<TTodoItems> ShownNear(const TTodoItems& items) {
    std::vector<TTodoItems> near = {items,
                                    {},
                                    {Shown(1, "")},
                                    {Shown(1, "a"), Shown(2, "b"), Shown(3, "")},
                                    {Shown(2, ""), Shown(1, "a"), Shown(2, "b"), Shown(3, "c")}};
    // The variations below change the middle item, so they need at least one. An empty list gets
    // just the five fixed lists.
    if (items.empty()) return near;
    // For two items the middle is index 1, for one item index 0, so it is a valid position in
    // every list that is not empty.
    const auto middle = items.begin() + static_cast<std::ptrdiff_t>(items.size() / 2);
    TTodoItems gone = items, changed = items, more = items, turned(items.rbegin(), items.rend()), waiting = items;
    // An iterator of `items` may not be used on its copy, so the position is carried over as a
    // distance from the start.
    gone.erase(gone.begin() + (middle - items.begin()));
    changed[items.size() / 2].Title += " (changed)";
    TTodoItem another;
    // No answer in these tests uses the id 99, so the added item cannot be mistaken for one that
    // was read.
    another.Id = 99;
    another.Title = "more";
    more.insert(more.begin() + (middle - items.begin()), another);
    waiting[items.size() / 2].Waiting = TItemWaiting::ToFinish;
    for (auto* list : {&gone, &changed, &more, &turned, &waiting}) near.push_back(std::move(*list));
    return near;
}

// Gives a readable difference when a test fails. It covers the failure, the count, the user's id
// and name, and the items' ids and titles; differences in other members show up only in the ==
// check that callers make beside it.
std::string Describe(const Outcome& outcome) {
    std::string text = outcome.Failure + " count " + std::to_string(outcome.Count) + " user " +
                       std::to_string(outcome.User.Id) + "/" + outcome.User.Name + " items";
    for (const TTodoItem& item : outcome.Tasks) text += " " + std::to_string(item.Id) + ":" + item.Title;
    return text;
}

}  // namespace

TEST(ListReader, ReadsEveryAnswerAsTheDocumentDoes) {
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    const char* answers[] = {
        // well-formed, in the service's own order and in another
        R"({"open_count":2,"tasks":[{"calendar_stale":false,"code":"WK-7","due_label":"Fri","id":1,"title":"a",)"
        R"("urgent":true,"progress_blocks_total":3},{"id":2,"title":"b","notes":"n\u00e9"}],)"
        R"("user":{"email":"a@b","id":7,"name":"Ann","plan":"pro","email_verified":true}})",
        R"({"tasks":[{"title":"b","id":2},{"id":3,"title":"c"}],"user":{"name":"Bo"},"open_count":"2","total":4})",
        "{}",
        R"({"tasks":[],"user":{},"open_count":0})",
        // members of every kind read as the table of conversions says
        R"({"tasks":[{"id":"12","ref":1.5,"title":42,"urgent":"TRUE","ignored":0.5,"status":false,)"
        R"("long_term":1e2,"progress_count":18446744073709551615}]})",
        R"({"tasks":[{"id":-0.0,"title":-12.25,"notes":12345678901234567890,"code":true}],"total":3.5})",
        // the last of repeated members holds
        R"({"tasks":[{"id":1}],"tasks":7,"open_count":1,"open_count":null})",
        R"({"tasks":7,"tasks":[{"id":1,"id":2,"title":"x","title":null}]})",
        R"({"user":{"id":1,"name":"A"},"user":{"email":"e"},"user":{"name":"B"}})",
        R"({"user":{"name":"A"},"user":[1,2]})",
        R"({"tasks":[{"id":"x"}],"tasks":[{"id":2}]})",
        // what is not a record is passed over
        R"({"tasks":[1,"a",null,[{"id":9}],{"id":3,"extra":{"tasks":[{"id":4}]}},{"x":[[{}]]}],"misc":{"user":{"id":1}}})",
        R"({"user":null,"tasks":null,"open_count":null,"total":null})",
        R"({"user":"me","tasks":{"id":1},"open_count":[]})",
        // failures: the first member in reading order, the user before the count before the items
        R"({"tasks":[{"code":[],"id":"x"}]})",
        R"({"tasks":[{"id":1},{"title":{"a":1,"a":2,"b":[3]}},{"id":"bad"}]})",
        R"({"tasks":[{"id":"bad"}],"open_count":"many","total":"many","user":{"has_password":"maybe"}})",
        R"({"tasks":[{"id":"bad"}],"open_count":"many","total":"many"})",
        R"({"open_count":123456789012345678901234567890})",
        R"({"tasks":[{"title":"0123456789012345678901234567890123456789 and more"},{"id":[1,2,3]}]})",
        R"({"tasks":[{"urgent":"yes"}],"tasks":[{"urgent":"no"}]})",
        R"({"tasks":[{"id":1,"title":"a"},{"id":2,"title":"b"},{"id":3,"ref":"3"},{"id":4,"title":"d"}]})",
        R"({"tasks":[{"id":1,"title":"a"},{"id":2,"title":"b","urgent":"maybe"},{"id":3}]})",
        // a failure in a text that is not well-formed is no failure to read: the text is malformed
        R"({"tasks":[{"id":"bad"}],)",
        R"({"user":{"id":"bad"}} x)",
        R"({"tasks":[{"id":"bad"}]]})",
        R"({"open_count":1e999})",
        R"({"a":"\ud800"})",
        "[]",
        "\"tasks\"",
        "",
        "nul",
    };
    for (const std::string answer : answers) {
        for (const bool withUser : {true, false}) {
            // The two kinds of list keep their count under different names. For the second answer
            // the count is 2 with the user, from the text "2" in "open_count", and 4 without, from
            // "total".
            const char* countMember = withUser ? "open_count" : "total";
            SCOPED_TRACE(answer.substr(0, 120) + (withUser ? " (with the user)" : " (done list)"));
            const Outcome fromDocument = FromDocument(answer, countMember, withUser);
            const Outcome fromEvents = FromEvents(answer, countMember, withUser);
            EXPECT_EQ(Describe(fromEvents), Describe(fromDocument));
            EXPECT_TRUE(fromEvents == fromDocument);
        }
        // When the answer fails, FromDocument has not yet assigned any tasks, so the fixed lists
        // of ShownNear are what the reader is compared against.
        const Outcome fromDocument = FromDocument(answer, "open_count", true);
        for (const TTodoItems& shown : ShownNear(fromDocument.Tasks)) {
            SCOPED_TRACE(answer.substr(0, 120) + " against " + std::to_string(shown.size()) + " shown");
            bool same = false;
            const Outcome read = AgainstShown(answer, shown, same);
            EXPECT_EQ(Describe(read), Describe(fromDocument));
            EXPECT_TRUE(read == fromDocument);
            // The check goes one way: a claim of sameness must be true and must not hide a
            // failure, but the reader may also report a change where there is none. The loop
            // further down asks for sameness in chosen cases.
            EXPECT_TRUE(!same || (fromDocument.Failure.empty() && shown == fromDocument.Tasks));
        }
    }
    // Members of the types the records hold are compared without building
    // a record.
    for (const std::string answer : {answers[0], answers[1], answers[3]}) {
        bool same = false;
        const TTodoItems items = FromDocument(answer, "open_count", true).Tasks;
        AgainstShown(answer, items, same);
        EXPECT_TRUE(same) << answer;
    }
    // The deep arrays stand both inside an item and in a top-level member that FromDocument does
    // not read, so read and skipped values are both tried at a depth of 5000.
    const std::string nested = "{\"tasks\":[{\"id\":1,\"notes\":" + deep + "}],\"x\":" + deep + "}";
    EXPECT_EQ(Describe(FromEvents(nested, "open_count", true)), Describe(FromDocument(nested, "open_count", true)));
}

TEST(ListReader, ReadsEveryRoomAsTheDocumentDoes) {
    const char* answers[] = {
        R"({"owner_id":3,"room":"r","exists":true,"open":false,"can_post":"0","is_host":1,)"
        R"("messages":[{"id":1,"body":"hi","author":"A","mine":true,"created_at":"t"},7,{"body":"x"}],)"
        R"("people":[{"id":2,"name":"B","initials":"B","is_host":false,"is_you":true,"online":1,"last_seen_at":"s"}]})",
        R"({"messages":{"id":1},"people":null,"exists":null})",
        R"({"messages":[{"id":1}],"messages":[{"id":2},{"id":3,"id":4}]})",
        R"({"room":{"a":1,"a":2},"messages":[{"id":"bad"}]})",
        R"({"messages":[{"mine":"perhaps"}],"people":[{"online":[]}]})",
        R"({"owner_id":1e100})",
        R"({"messages":[{"id":1}]} trailing)",
        "[]",
        "",
    };
    // Each answer is read once straight from the text and once through RoomFromJson, under the
    // same rule as for lists: text that does not parse to an object returns false before any
    // member is read.
    for (const std::string answer : answers) {
        SCOPED_TRACE(answer);
        const Outcome fast = OutcomeOf([&](Outcome& out) { return ReadRoomAnswer(answer, out.Room); });
        const Outcome fromDocument = OutcomeOf([&](Outcome& out) {
            const json document = json::parse(answer, nullptr, false);
            if (!document.is_object()) return false;
            out.Room = RoomFromJson(&document);
            return true;
        });
        // Comparing the failure text first shows what differed, which the plain true or false of
        // the next check cannot.
        EXPECT_EQ(fast.Failure, fromDocument.Failure);
        EXPECT_TRUE(fast == fromDocument);
    }
}
