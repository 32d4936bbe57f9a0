/*
 * Checks how single JSON members are converted to numbers, booleans and text, and how whole
 * records are built from them. The first tests call the member readers directly, with a table of
 * values, the exact failure messages, a comma-decimal locale and the matching of names. The later
 * ones build items, users and rooms from objects, where missing members take defaults, and look at
 * the small decisions the records make themselves. The tests share no data, but the locale is
 * global to the process, so the test that changes it has to put it back.
 */
#include <gtest/gtest.h>
#include <clocale>
#include <functional>

#include "tovik_models.h"

using namespace tovik;
using nlohmann::json;

namespace {

// One row of the table. A null `member` leaves the member out of the object, which differs from
// the text "null", where it is present and holds null; a null `expected` means the read must
// throw.
struct Conversion {
    const char* member;    // JSON text of the member's value, or nullptr for missing
    char reader;           // 'i', 'b' or 's'
    const char* expected;  // expected result as text, or nullptr for a failure
};

// Turns the three result types into text so that one table can hold them all. The defaults -9 and
// "dflt" are results that no conversion in the table gives, so a fallback to the default cannot
// pass for a converted value.
std::string ReadAsText(const json& obj, char reader) {
    switch (reader) {
        case 'i':
            return std::to_string(JInt(&obj, "v", -9));
        case 'b':
            return JBool(&obj, "v", false) ? "true" : "false";
        default:
            return JStr(&obj, "v", "dflt");
    }
}

}  // namespace

// Halves go to the even neighbour: 12.5 gives 12, 13.5 gives 14 and -2.5 gives -2. Numbers outside
// 32 bits must fail and not wrap: 4294967296 is 2 to the power 32 and would become 0 if its upper
// bits were dropped. Booleans read as text come out capitalised, as "True" and "False".
TEST(MemberReaders, ConvertAsTheTableSays) {
    const Conversion cases[] = {
        {"12.5", 'i', "12"},
        {"13.5", 'i', "14"},
        {"-2.5", 'i', "-2"},
        {"\"7\"", 'i', "7"},
        {"\"seven\"", 'i', nullptr},
        {"true", 'i', "1"},
        {"false", 'i', "0"},
        {"[]", 'i', nullptr},
        {"{}", 'i', nullptr},
        {"4294967296", 'i', nullptr},
        {"1e300", 'i', nullptr},
        {"\"99999999999\"", 'i', nullptr},
        {"-2147483648", 'i', "-2147483648"},
        {"1", 'b', "true"},
        {"0", 'b', "false"},
        {"0.5", 'b', "true"},
        {"\"TRUE\"", 'b', "true"},
        {"\"False\"", 'b', "false"},
        {"\"yes\"", 'b', nullptr},
        {"\"2\"", 'b', "true"},
        {"[]", 'b', nullptr},
        {"42", 's', "42"},
        {"-3", 's', "-3"},
        {"true", 's', "True"},
        {"false", 's', "False"},
        {"12.5", 's', "12.5"},
        {"[]", 's', nullptr},
        {"{\"a\":1}", 's', nullptr},
        {"null", 'i', "-9"},
        {"null", 'b', "false"},
        {"null", 's', "dflt"},
        {nullptr, 'i', "-9"},
        {nullptr, 's', "dflt"},
    };
    for (const auto& c : cases) {
        json obj = json::object();
        // The value is parsed from JSON text, so "7" in quotes and a bare 7 arrive as different
        // kinds and take different conversion paths.
        if (c.member) obj["v"] = json::parse(c.member);
        SCOPED_TRACE(std::string(c.member ? c.member : "(missing)") + " read as " + c.reader);
        if (c.expected) {
            EXPECT_EQ(ReadAsText(obj, c.reader), c.expected);
        } else {
            EXPECT_THROW(ReadAsText(obj, c.reader), EJsonConversion);
        }
    }
}

TEST(MemberReaders, ConversionFailureNamesTheMemberAndItsValue) {
    // An array nested 100000 deep would exhaust the stack if the failure message were made by a
    // recursive walk. The message needs just the outer element count, which is 1.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The sixty x's are longer than what a message quotes, so the row for "long" expects shortened
    // text followed by three dots.
    const json obj = json::parse(R"({"urgent":"yes","count":[1,2],"title":{"a":1},"long":")" + std::string(60, 'x') +
                                 R"(","deep":)" + deep + "}");
    struct Row {
        std::function<void()> read;
        const char* message;
    };
    const Row rows[] = {
        {[&] { JBool(&obj, "urgent", false); },
         "The member \"urgent\" holds the text \"yes\", which cannot be read as true or false."},
        {[&] { JInt(&obj, "count", 0); },
         "The member \"count\" holds an array of 2 elements, which cannot be read as a whole number between "
         "-2147483648 and 2147483647."},
        {[&] { JStr(&obj, "title", ""); },
         "The member \"title\" holds an object with 1 members, which cannot be read as text."},
        {[&] { JInt(&obj, "long", 0); },
         "The member \"long\" holds the text \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"..., which cannot be read as "
         "a whole "
         "number between -2147483648 and 2147483647."},
        // Described without being serialized: no recursion as deep as it nests.
        {[&] { JStr(&obj, "deep", ""); },
         "The member \"deep\" holds an array of 1 elements, which cannot be read as text."},
    };
    for (const Row& row : rows) {
        try {
            row.read();
            // Without this line a read that returned normally would let the row pass unnoticed.
            ADD_FAILURE() << "no failure for " << row.message;
        } catch (const EJsonConversion& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

TEST(MemberReaders, NumbersInTextReadTheSameInEveryLocale) {
    const char* saved = std::setlocale(LC_ALL, nullptr);
    // The pointer from setlocale may be overwritten by the next call, so the name is copied before
    // the locale changes.
    const std::string restore = saved ? saved : "C";
    // A failed setlocale leaves the locale as it was, so skipping here needs no restoring.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no comma-decimal locale on this machine";
    const json obj = {{"half", "0.5"}, {"comma", "0,5"}, {"plus", "+2.5"}};
    // In this locale a parser that follows the C locale would stop at the point and see 0, which
    // reads as false. The next check is the reverse: "0,5" must fail although the locale would
    // accept it.
    EXPECT_TRUE(JBool(&obj, "half", false));
    EXPECT_THROW(JBool(&obj, "comma", false), EJsonConversion);
    EXPECT_TRUE(JBool(&obj, "plus", false));
    // The EXPECT checks above carry on after a mismatch, so this line is still reached and later
    // tests get their locale back.
    std::setlocale(LC_ALL, restore.c_str());
}

// "ID" does not answer for "id", so the default 3 comes back and not 5. A null object is allowed
// and gives the default as well.
TEST(MemberReaders, NamesMatchExactly) {
    json obj = {{"ID", 5}};
    EXPECT_EQ(JInt(&obj, "id", 3), 3);
    EXPECT_EQ(JInt(nullptr, "id", 3), 3);
}

TEST(Records, DefaultsFromEmptyObjectAndFromNoObject) {
    const json empty = json::object();
    // The cast gives both entries the same pointer type, without which the list in braces has no
    // common type to loop over.
    for (const json* source : {&empty, static_cast<const json*>(nullptr)}) {
        TTodoItem item = ItemFromJson(source);
        EXPECT_EQ(item.Status, "open");
        EXPECT_EQ(item.Id, 0);
        EXPECT_TRUE(item.Title.empty());
        EXPECT_FALSE(item.Urgent);

        TApiUser user = UserFromJson(source);
        EXPECT_EQ(user.Plan, "free");
        EXPECT_EQ(user.Timezone, "UTC");
        EXPECT_TRUE(user.AppConfirmations);
        EXPECT_FALSE(user.EmailVerified);

        TChatRoom room = RoomFromJson(source);
        EXPECT_TRUE(room.Exists);
        EXPECT_TRUE(room.Open);
        EXPECT_TRUE(room.CanPost);
        EXPECT_FALSE(room.IsHost);
        EXPECT_TRUE(room.Messages.empty());
        EXPECT_TRUE(room.People.empty());
    }
    // A member that is present but null counts as missing, so the status is "open" and not empty.
    json nulls = {{"status", nullptr}, {"plan", nullptr}};
    EXPECT_EQ(ItemFromJson(&nulls).Status, "open");
    EXPECT_EQ(UserFromJson(&nulls).Plan, "free");
}

// Some values come in another kind on purpose: "ignored" is the number 1 and "overdue" the text
// "true", and both must read as true. The unknown member "extra" must do no harm.
TEST(Records, ItemReadsEveryMember) {
    json obj = json::parse(R"({"id":7,"ref":3,"title":"t","notes":"n","status":"done","urgent":true,
        "ignored":1,"overdue":"true","snoozed":true,"due_at":"2026-01-01T09:00","due_label":"Fri 9:00",
        "completed_at":"c","in_calendar":true,"calendar_stale":true,"progress_count":2,"progress_note":"pn",
        "progress_label":"pl","progress_blocks":3,"progress_blocks_total":14,"code":"X1","long_term":true,
        "extra":[1,2]})");
    TTodoItem item = ItemFromJson(&obj);
    EXPECT_EQ(item.Id, 7);
    EXPECT_EQ(item.Ref, 3);
    EXPECT_EQ(item.Status, "done");
    EXPECT_TRUE(item.Ignored && item.Overdue && item.Snoozed && item.InCalendar && item.CalendarStale);
    EXPECT_EQ(item.DueLabel, "Fri 9:00");
    EXPECT_EQ(item.ProgressBlocksTotal, 14);
    EXPECT_EQ(item.Code, "X1");
    EXPECT_TRUE(item.LongTerm);
    EXPECT_TRUE(item.HasProgress());
}

TEST(Records, RoomArraysOnlyFromArraysAndOnlyObjectElements) {
    // Here "messages" is a single object, not an array. It must give no messages at all, not one
    // message with the id 1.
    json asObject = {{"messages", {{"id", 1}}}, {"people", "nobody"}};
    TChatRoom room = RoomFromJson(&asObject);
    EXPECT_TRUE(room.Messages.empty());
    EXPECT_TRUE(room.People.empty());

    json mixed = json::parse(R"({"messages":[{"id":1,"body":"hi","mine":true},3,null,[],{"id":2}],
        "people":[{"name":"Ann","is_host":true,"online":1}]})");
    room = RoomFromJson(&mixed);
    // Of the five elements, the number, the null and the empty array are passed over. ASSERT stops
    // the test here on a wrong size, since the lines below index into the list.
    ASSERT_EQ(room.Messages.size(), 2u);
    EXPECT_EQ(room.Messages[0].Body, "hi");
    EXPECT_TRUE(room.Messages[0].Mine);
    EXPECT_EQ(room.Messages[1].Id, 2);
    ASSERT_EQ(room.People.size(), 1u);
    EXPECT_TRUE(room.People[0].IsHost && room.People[0].Online);
}

TEST(Records, UserDisplayTitleAndPlan) {
    TApiUser user;
    user.Email = "a@b";
    // The e-mail address does not stand in for a missing name. Once both are set, the list name
    // wins over the name.
    EXPECT_EQ(user.DisplayTitle(), "");
    user.Name = "Ann";
    EXPECT_EQ(user.DisplayTitle(), "Ann");
    user.ListName = "Home";
    EXPECT_EQ(user.DisplayTitle(), "Home");
    user.Plan = "Pro";
    // The plan is compared with its case, so "Pro" is not "pro".
    EXPECT_FALSE(user.IsPro());
    user.Plan = "pro";
    EXPECT_TRUE(user.IsPro());
}

TEST(Records, ApiErrors) {
    EXPECT_FALSE(ETovikApi("Verification_Required", "m", 422).NeedsVerification()) << "the code matches exactly";
    ETovikApi e("c", "100% done %d", 0);
    // The message must come back as it is, never used as a format string, where its percent signs
    // would be taken for arguments.
    EXPECT_STREQ(e.what(), "100% done %d");
}
