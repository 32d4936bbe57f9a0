// The client's operations against the real stand-in service.
#include <gtest/gtest.h>

#include "api_failure.h"
#include "devserver_fixture.h"
#include "temp_home.h"
#include "tovik_api.h"
#include "tovik_http.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// The pointer leads into `items`, so it is good only as long as that list; with a temporary list,
// only within the same expression. Null means no such title.
const TTodoItem* Find(const TTodoItems& items, const std::string& title) {
    for (const auto& item : items)
        if (item.Title == title) return &item;
    return nullptr;
}

}  // namespace

TEST_F(DevServerTest, SignInWithACodeAndWithAPassword) {
    TApiUser user;

    // An address that has not been confirmed cannot sign in by password; the failure tells the
    // client to go through a code first.
    ETovikApi unverified = CaptureFailure([&] { Api.SignIn("new@example.com", "pw", user); });
    EXPECT_TRUE(unverified.NeedsVerification());

    EXPECT_TRUE(Api.RequestCode("new@example.com"));
    const std::string code = Server.CodeFor("new@example.com");
    ASSERT_EQ(code.size(), 6u);
    // Picks a code sure to differ from the real one: if that happens to be 000000, 111111 is used.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    EXPECT_EQ(CaptureFailure([&] { Api.VerifyCode("new@example.com", wrong, user); }).HttpStatus, 422);
    const std::string token = Api.VerifyCode("new@example.com", code, user);
    EXPECT_GE(token.size(), 32u);
    EXPECT_EQ(user.Email, "new@example.com");
    EXPECT_TRUE(user.EmailVerified);
    EXPECT_EQ(CaptureFailure([&] { Api.VerifyCode("new@example.com", code, user); }).HttpStatus, 422)
        << "a code works once";

    EXPECT_TRUE(CaptureFailure([&] { Api.SignIn("demo@example.com", "wrong", user); }).IsAuthFailure());
    const std::string demo = Api.SignIn("demo@example.com", "demo", user);
    EXPECT_EQ(user.ListName, "Home");
    EXPECT_TRUE(user.IsPro());

    // Ends only the session of this token. The demo token got above must go on working, as the
    // last line shows.
    Api.SignOut(token);
    int32_t count = 0;
    EXPECT_TRUE(CaptureFailure([&] { Api.Tasks(token, user, count); }).IsAuthFailure());
    EXPECT_NO_THROW(Api.Tasks(demo, user, count));
}

TEST_F(DevServerTest, StateSurvivesARestart) {
    // Made before the servers and so removed after them, which keeps the database file in place
    // for both.
    tovik::test::TempHome home;
    const std::string db = home.Path() + "/tovik.db";
    std::string token;
    {
        // The block ends the first server before the second opens the same file. Only the token is
        // carried out of it.
        DevServer server(0, db);
        TTovikApi api(server.BaseUrl());
        TApiUser user;
        token = SignInDemo(api, user);
        api.AddTask(token, "kept across restarts", "");
    }
    DevServer server(0, db);
    TTovikApi api(server.BaseUrl());
    TApiUser user;
    int32_t count = 0;
    // Uses the token from before the restart without signing in again, so sessions are stored
    // along with the tasks.
    TTodoItems items = api.Tasks(token, user, count);
    // Five demo tasks and the one added.
    EXPECT_EQ(count, 6) << "the demo is seeded once";
    EXPECT_NE(Find(items, "kept across restarts"), nullptr);
}

TEST_F(DevServerTest, DemoListShowsEveryKindOfBadge) {
    TApiUser user;
    const std::string token = DemoToken(user);
    int32_t count = 0;
    TTodoItems items = Api.Tasks(token, user, count);
    EXPECT_EQ(count, 5);
    ASSERT_EQ(items.size(), 5u);
    auto any = [&](auto pred) { return std::any_of(items.begin(), items.end(), pred); };
    // Each line needs just one matching task, and one task may match several lines.
    EXPECT_TRUE(any([](const TTodoItem& i) { return i.Overdue && i.Urgent; }));
    EXPECT_TRUE(any([](const TTodoItem& i) { return !i.Overdue && !i.DueLabel.empty(); }));
    EXPECT_TRUE(any([](const TTodoItem& i) { return i.LongTerm; }));
    EXPECT_TRUE(any([](const TTodoItem& i) { return i.InCalendar; }));
    EXPECT_TRUE(any([](const TTodoItem& i) { return i.HasProgress() && i.ProgressBlocksTotal > 10; }));
    int32_t total = 0;
    EXPECT_EQ(Api.DoneTasks(token, total, 100).size(), 3u);
    EXPECT_EQ(total, 3);
}

TEST_F(DevServerTest, EveryTaskOperation) {
    TApiUser user;
    const std::string token = DemoToken(user);
    int32_t count = 0;

    // The due argument is empty, so the service takes "tomorrow 9am" from the end of the title.
    TTodoItem added = Api.AddTask(token, "call the dentist tomorrow 9am", "");
    EXPECT_EQ(added.Title, "call the dentist");
    // Only the time is looked for, as the day in the label depends on when the test runs.
    EXPECT_NE(added.DueLabel.find("9:00"), std::string::npos) << added.DueLabel;
    EXPECT_FALSE(added.Overdue);
    // Here the phrase comes as its own argument and the title is left as it is.
    TTodoItem second = Api.AddTask(token, "water the plants", "friday");
    EXPECT_EQ(second.Ref, added.Ref + 1);
    EXPECT_FALSE(second.DueAt.empty());
    EXPECT_EQ(CaptureFailure([&] { Api.AddTask(token, "x", "someday maybe"); }).HttpStatus, 422);

    TTodoItem effort = Api.AddProgress(token, added.Id, "booked", 3);
    EXPECT_EQ(effort.ProgressCount, 1);
    EXPECT_EQ(effort.ProgressBlocksTotal, 3);
    EXPECT_EQ(effort.ProgressNote, "booked");
    EXPECT_FALSE(effort.ProgressLabel.empty());

    // An empty title means keep the present one, so only the notes change.
    TTodoItem updated = Api.UpdateTask(token, added.Id, "", "bring the forms", "", false);
    EXPECT_EQ(updated.Title, "call the dentist");
    EXPECT_EQ(updated.Notes, "bring the forms");
    // The last argument clears the due time; an empty due text alone does not ask for that.
    EXPECT_EQ(Api.UpdateTask(token, added.Id, "", NotesUnchanged, "", true).DueAt, "");

    EXPECT_EQ(Api.CompleteTask(token, added.Id).Status, "done");
    int32_t total = 0;
    // The task completed last comes first in the done list, ahead of the demo's three.
    EXPECT_EQ(Api.DoneTasks(token, total, 100).front().Id, added.Id);
    EXPECT_EQ(Api.ReopenTask(token, added.Id).Status, "open");

    EXPECT_TRUE(Api.SnoozeTask(token, added.Id, "1d").Snoozed);
    // A snoozed task is left out of the open list until it comes back.
    EXPECT_EQ(Find(Api.Tasks(token, user, count), "call the dentist"), nullptr);
    // Setting a due time again (as taking back a snooze does) ends the snooze.
    Api.SnoozeTask(token, second.Id, "1d");
    // Passes the due time the task had before the snooze.
    EXPECT_FALSE(Api.UpdateTask(token, second.Id, "", NotesUnchanged, second.DueAt, false).Snoozed);
    EXPECT_EQ(Find(Api.Tasks(token, user, count), "water the plants")->DueAt, second.DueAt);

    Api.CopyTask(token, second.Id, "friend@example.com", "for you");
    // The service reports the mail as a line of its output, which may appear after the reply,
    // hence the wait.
    EXPECT_TRUE(Server.WaitForLine("email to friend@example.com: water the plants -- for you"));

    Api.DeleteTask(token, second.Id);
    EXPECT_EQ(Find(Api.Tasks(token, user, count), "water the plants"), nullptr);
    EXPECT_EQ(CaptureFailure([&] { Api.CompleteTask(token, second.Id); }).HttpStatus, 404);
}

TEST_F(DevServerTest, ChatRoomWithTheHostsSwitch) {
    TApiUser user;
    const std::string host = DemoToken(user);

    // Owner 0 asks for the caller's own room.
    TChatRoom room = Api.Chat(host, 0);
    EXPECT_TRUE(room.Exists && room.IsHost && room.Open);
    ASSERT_EQ(room.People.size(), 2u);
    ASSERT_EQ(room.Messages.size(), 1u);
    EXPECT_FALSE(room.Messages[0].Mine);

    room = Api.Say(host, "hello there", 0);
    ASSERT_EQ(room.Messages.size(), 2u);
    EXPECT_TRUE(room.Messages.back().Mine);
    EXPECT_EQ(room.Messages.back().Body, "hello there");

    Api.SetChatEnabled(host, false);
    EXPECT_FALSE(Api.Chat(host, 0).Open);
    // Turning chat off does not bind the host, who may still write; the guest below may not.
    EXPECT_TRUE(Api.Chat(host, 0).CanPost);

    // The second person signs in and looks at the host's room.
    Api.RequestCode("sam@example.com");
    // Overwrites `user`; from here on the two people are told apart by their tokens.
    const std::string sam = Api.VerifyCode("sam@example.com", Server.CodeFor("sam@example.com"), user);
    // The guest names the host's room by the owner id that came with the host's own reply.
    TChatRoom guest = Api.Chat(sam, room.OwnerId);
    EXPECT_FALSE(guest.IsHost);
    EXPECT_FALSE(guest.CanPost);
    // The service refuses the message itself and does not rely on the client having looked at
    // CanPost.
    EXPECT_EQ(CaptureFailure([&] { Api.Say(sam, "hi", room.OwnerId); }).HttpStatus, 403);
    Api.SetChatEnabled(host, true);
    EXPECT_TRUE(Api.Chat(sam, room.OwnerId).CanPost);
    EXPECT_EQ(Api.Say(sam, "hi", room.OwnerId).Messages.back().Author, "Sam Rivera");

    Api.SignOut(host);
    EXPECT_TRUE(CaptureFailure([&] { Api.Chat(host, 0); }).IsAuthFailure());
}

TEST_F(DevServerTest, MalformedRequestsAreRefusedWithAnErrorBody) {
    TApiUser user;
    const std::string token = DemoToken(user);
    struct Row {
        const char* path;
        std::string body;
        int status;
        const char* code;
    };
    // Text that is not a JSON object in valid UTF-8 gives bad_json, a member of the wrong type
    // bad_request, and a well-typed value out of range 422. An id that is no number, or too big
    // for 64 bits, is simply not found. The 1,100,000 spaces are refused for size rather than as
    // bad JSON, so the length is judged first.
    const Row rows[] = {
        {"tasks", "{\"title\":", 400, "bad_json"},
        {"tasks", "[1,2]", 400, "bad_json"},
        {"tasks", R"({"title":5})", 400, "bad_request"},
        {"tasks", R"({"title":"   "})", 422, "invalid_title"},
        {"tasks", "{\"title\":\"\xff\"}", 400, "bad_json"},
        {"tasks", std::string(1100000, ' '), 413, "too_large"},
        {"tasks/1/progress", R"({"note":"x","blocks":"many"})", 400, "bad_request"},
        {"tasks/1/progress", R"({"note":"x","blocks":9})", 422, "invalid_blocks"},
        {"tasks/abc/complete", "{}", 404, "not_found"},
        {"tasks/99999999999999999999/complete", "{}", 404, "not_found"},
        {"chat/settings", R"({"enabled":"no"})", 400, "bad_request"},
        {"nowhere", "{}", 404, "not_found"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // Send takes the body as it stands, whereas the typed calls would build valid JSON.
        ETovikApi e = CaptureFailure([&] { Api.Send("POST", row.path, token, row.body); });
        EXPECT_EQ(e.HttpStatus, row.status);
        EXPECT_EQ(e.Code, row.code);
        EXPECT_FALSE(std::string(e.what()).empty());
    }
    // An unknown token and an empty one get the same answer.
    EXPECT_EQ(CaptureFailure([&] { Api.Send("GET", "tasks", "not-a-token", ""); }).HttpStatus, 401);
    EXPECT_EQ(CaptureFailure([&] { Api.Send("GET", "tasks", "", ""); }).HttpStatus, 401);
    int32_t count = 0;
    EXPECT_NO_THROW(Api.Tasks(token, user, count)) << "the server is still up";
}
