/*
 * Checks how typed due phrases become local times, how they are split off the end of a task title,
 * and how a time is turned back into a short label. The tests pass the same fixed moment as the
 * current time, so the expected dates do not depend on the day they run. Results are compared as
 * local date and time text, which keeps them independent of the machine's time zone.
 */
#include <gtest/gtest.h>

#include "dev_due.h"

using namespace tovik::dev;

namespace {

// Wednesday 2026-12-16 14:30 local time.
std::time_t Now() {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026.
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 16;
    t.tm_hour = 14;
    t.tm_min = 30;
    // A negative value leaves it to mktime to find out whether summer time applies.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

std::string Local(std::time_t at) {
    return FormatLocal(at, "%Y-%m-%d %H:%M");
}

}  // namespace

TEST(DuePhrases, ReadAsLocalTimes) {
    // Kept in a named string because the table below holds only a pointer into it.
    const std::string stamp = IsoLocal(Now() + 3600);
    struct Row {
        const char* phrase;
        const char* expected;
    };
    // A day without a time means 09:00. At 14:30 a bare 9am has passed and moves to the 17th,
    // while 17:30 stays on the 16th; likewise "wednesday 8am" goes a week on, to the 23rd.
    const Row rows[] = {
        {"today", "2026-12-16 09:00"},         {"tomorrow", "2026-12-17 09:00"},
        {"tomorrow 9am", "2026-12-17 09:00"},  {"Tomorrow at 9:30PM", "2026-12-17 21:30"},
        {"9 pm", "2026-12-16 21:00"},          {"9am", "2026-12-17 09:00"},
        {"17:30", "2026-12-16 17:30"},         {"friday", "2026-12-18 09:00"},
        {"fri 8am", "2026-12-18 08:00"},       {"wednesday 8am", "2026-12-23 08:00"},
        {"wednesday 6pm", "2026-12-16 18:00"}, {"2027-01-04 08:15", "2027-01-04 08:15"},
        {"12pm", "2026-12-17 12:00"},          {"12am", "2026-12-17 00:00"},
        {"noon", "2026-12-17 12:00"},          {stamp.c_str(), "2026-12-16 15:30"},  // its own "due_at", read back
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.phrase);
        auto due = ParseDue(row.phrase, Now());
        ASSERT_TRUE(due);
        EXPECT_EQ(Local(*due), row.expected);
    }
    for (const char* bad : {"", "soon", "25:00", "13pm", "9", "2027-02-31", "friday friday", "0am", "9:75",
                            "2026-12-16T09:00:00", "2026-13-16T09:00:00+0000"})
        EXPECT_FALSE(ParseDue(bad, Now())) << bad;
}

TEST(DuePhrases, TakenFromTheEndOfATitle) {
    std::string title = "call the dentist tomorrow 9am";
    auto due = TakeDueFromTitle(title, Now());
    ASSERT_TRUE(due);
    EXPECT_EQ(title, "call the dentist");
    EXPECT_EQ(Local(*due), "2026-12-17 09:00");

    std::string plain = "read 9 books";
    EXPECT_FALSE(TakeDueFromTitle(plain, Now()));
    EXPECT_EQ(plain, "read 9 books");

    std::string only = "tomorrow";
    EXPECT_FALSE(TakeDueFromTitle(only, Now())) << "a title keeps at least one word";
}

TEST(DuePhrases, Labels) {
    EXPECT_EQ(DueLabel(*ParseDue("friday 9am", Now()), Now()), "Fri 9:00");
    EXPECT_EQ(DueLabel(*ParseDue("17:30", Now()), Now()), "Wed 17:30");
    EXPECT_EQ(DueLabel(*ParseDue("2027-01-04 08:05", Now()), Now()), "4 Jan 8:05");
}
