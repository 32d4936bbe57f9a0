/*
 * Runs the API client against a fake local service and checks both directions: the exact request
 * each call sends, and what each call makes of the answer. A test queues a scripted reply, makes
 * the call, and then looks at the recorded request, the returned values or the exception. Replies
 * are used up by requests in turn, so each one has to be queued before the call it is meant for.
 * Where nothing is queued, the calls must fall back to default values.
 */
#include <functional>

#include <gtest/gtest.h>

#include "api_failure.h"
#include "fake_service.h"
#include "tovik_api.h"

using namespace tovik;
using tovik::test::FakeService;
using tovik::test::ScriptedReply;

namespace {

// One call and the request it must produce. `body` is compared as exact text, spacing and member
// order included, and null differs from "{}": null means that no body was sent.
struct RequestRow {
    const char* name;
    std::function<void(const TTovikApi&)> call;
    const char* requestLine;  // method and target
    bool withToken;
    const char* body;  // nullptr: no body at all
};

}  // namespace

// The rows fix when an optional value is left out. Blocks of 0 or -1 are not sent, but an empty
// note is. Chat owners 0 and -2 add no owner, while 5 does. In UpdateTask an empty title is left
// out, whereas empty notes are sent and clear them, with NotesUnchanged as the way to leave them
// alone. A due text wins over the clear flag, which alone sends an empty due.
TEST(Operations, SendExactlyTheseRequests) {
    // The device name in the sign-in bodies comes from this variable, so it is fixed before any
    // call to make the expected text the same on every machine.
    setenv("HOSTNAME", "desk", 1);
    // The lambdas capture the token by reference, so it has to outlive the loop that runs them.
    const std::string T = "tok";
    // clang-format off
    const RequestRow rows[] = {
        {"RequestCode", [](auto& a) { a.RequestCode("a@b.c"); }, "POST /api/v1/auth/request-code", false,
         R"({ "email" : "a@b.c", "device_name" : "desk" })"},
        {"VerifyCode", [](auto& a) { TApiUser u; a.VerifyCode("a@b.c", "123456", u); },
         "POST /api/v1/auth/verify-code", false,
         R"({ "email" : "a@b.c", "code" : "123456", "device_name" : "desk", "platform" : "windows" })"},
        {"SignIn", [](auto& a) { TApiUser u; a.SignIn("a@b.c", " pw ", u); }, "POST /api/v1/auth/password", false,
         R"({ "email" : "a@b.c", "password" : " pw ", "device_name" : "desk", "platform" : "windows" })"},
        {"SignOut", [&](auto& a) { a.SignOut(T); }, "POST /api/v1/auth/logout", true, "{}"},
        {"Tasks", [&](auto& a) { TApiUser u; int32_t n; a.Tasks(T, u, n); }, "GET /api/v1/tasks", true, nullptr},
        {"DoneTasks", [&](auto& a) { int32_t n; a.DoneTasks(T, n, 100); }, "GET /api/v1/tasks/done?limit=100", true,
         nullptr},
        {"AddTask without due", [&](auto& a) { a.AddTask(T, "buy milk", ""); }, "POST /api/v1/tasks", true,
         R"({ "title" : "buy milk" })"},
        {"AddTask with due", [&](auto& a) { a.AddTask(T, "x", "tomorrow 9am"); }, "POST /api/v1/tasks", true,
         R"({ "title" : "x", "due" : "tomorrow 9am" })"},
        {"AddProgress 3 blocks", [&](auto& a) { a.AddProgress(T, 12, "half", 3); }, "POST /api/v1/tasks/12/progress",
         true, R"({ "note" : "half", "blocks" : 3 })"},
        {"AddProgress 0 blocks", [&](auto& a) { a.AddProgress(T, 12, "n", 0); }, "POST /api/v1/tasks/12/progress",
         true, R"({ "note" : "n" })"},
        {"AddProgress negative, empty note", [&](auto& a) { a.AddProgress(T, 12, "", -1); },
         "POST /api/v1/tasks/12/progress", true, R"({ "note" : "" })"},
        {"CompleteTask id 0", [&](auto& a) { a.CompleteTask(T, 0); }, "POST /api/v1/tasks/0/complete", true, "{}"},
        {"ReopenTask negative id", [&](auto& a) { a.ReopenTask(T, -4); }, "POST /api/v1/tasks/-4/reopen", true, "{}"},
        {"SnoozeTask", [&](auto& a) { a.SnoozeTask(T, 5, "1d"); }, "POST /api/v1/tasks/5/snooze", true,
         R"({ "duration" : "1d" })"},
        {"UpdateTask title and cleared notes", [&](auto& a) { a.UpdateTask(T, 5, "t", "", "", false); },
         "POST /api/v1/tasks/5/update", true, R"({ "title" : "t", "notes" : "" })"},
        {"UpdateTask notes unchanged, clear due", [&](auto& a) { a.UpdateTask(T, 5, "", NotesUnchanged, "", true); },
         "POST /api/v1/tasks/5/update", true, R"({ "due" : "" })"},
        {"UpdateTask due wins over clear", [&](auto& a) { a.UpdateTask(T, 5, "", "n", "fri", true); },
         "POST /api/v1/tasks/5/update", true, R"({ "notes" : "n", "due" : "fri" })"},
        {"UpdateTask nothing", [&](auto& a) { a.UpdateTask(T, 5, "", NotesUnchanged, "", false); },
         "POST /api/v1/tasks/5/update", true, "{}"},
        {"DeleteTask", [&](auto& a) { a.DeleteTask(T, 9); }, "POST /api/v1/tasks/9/delete", true, "{}"},
        {"CopyTask", [&](auto& a) { a.CopyTask(T, 9, "x@y.z", ""); }, "POST /api/v1/tasks/9/copy", true,
         R"({ "email" : "x@y.z", "message" : "" })"},
        {"Chat owner 0", [&](auto& a) { a.Chat(T, 0); }, "GET /api/v1/chat", true, nullptr},
        {"Chat negative owner", [&](auto& a) { a.Chat(T, -2); }, "GET /api/v1/chat", true, nullptr},
        {"Chat owner 5", [&](auto& a) { a.Chat(T, 5); }, "GET /api/v1/chat?owner=5", true, nullptr},
        {"Say owner 0", [&](auto& a) { a.Say(T, " hi ", 0); }, "POST /api/v1/chat", true, R"({ "body" : " hi " })"},
        {"Say owner 5", [&](auto& a) { a.Say(T, "hi", 5); }, "POST /api/v1/chat", true,
         R"({ "body" : "hi", "owner" : 5 })"},
        {"SetChatEnabled false", [&](auto& a) { a.SetChatEnabled(T, false); }, "POST /api/v1/chat/settings", true,
         R"({ "enabled" : false })"},
        {"SetChatEnabled true", [&](auto& a) { a.SetChatEnabled(T, true); }, "POST /api/v1/chat/settings", true,
         R"({ "enabled" : true })"},
    };
    // clang-format on
    FakeService service;
    TTovikApi api(service.BaseUrl());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.call(api);
        // One service records the requests of all rows, so the latest one is fetched straight
        // after the call, before the next row replaces it.
        auto request = service.Last();
        EXPECT_EQ(request.Method + " " + request.Target, row.requestLine);
        // Checked in both directions: the calls made before signing in must carry no token at all.
        EXPECT_EQ(request.HasHeader("Authorization"), row.withToken);
        if (row.withToken) {
            EXPECT_EQ(request.Header("Authorization"), "Bearer tok");
        }
        if (row.body) {
            EXPECT_EQ(request.Body, row.body);
        } else {
            // A request without a body must not announce one, not even with a length of 0.
            EXPECT_FALSE(request.HasHeader("Content-Length"));
        }
    }
}

TEST(Operations, EmptyAnswersGiveDefaults) {
    FakeService service;
    TTovikApi api(service.BaseUrl());

    // No reply is queued here, and the result is true: the code counts as sent unless the answer
    // says otherwise, as the next one does with "sent":false.
    EXPECT_TRUE(api.RequestCode("a@b"));
    service.Queue(ScriptedReply::Json(200, R"({"sent":false})"));
    EXPECT_FALSE(api.RequestCode("a@b"));

    TApiUser user;
    // The plan is set to "pro" first so that reading "free" afterwards proves the user was
    // replaced, not left alone. The count of 9 below serves the same purpose.
    user.Plan = "pro";
    // An answer without a token gives an empty string and no failure, so the caller has to check
    // for it.
    EXPECT_EQ(api.VerifyCode("a@b", "1", user), "");
    EXPECT_EQ(user.Plan, "free");
    EXPECT_EQ(user.Id, 0);
    EXPECT_TRUE(user.AppConfirmations);

    int32_t count = 9;
    user.Plan = "pro";
    EXPECT_TRUE(api.Tasks("t", user, count).empty());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(user.Plan, "free");

    TChatRoom room = api.Chat("t", 0);
    EXPECT_TRUE(room.Exists && room.Open && room.CanPost);
    EXPECT_FALSE(room.IsHost);
    EXPECT_EQ(room.OwnerId, 0);

    TTodoItem item = api.CompleteTask("t", 3);
    // The item is built from the answer alone, so its id is 0 and not the 3 that was asked for.
    EXPECT_EQ(item.Id, 0);
    EXPECT_EQ(item.Status, "open");
}

TEST(Operations, AnswersOfTheWrongShape) {
    FakeService service;
    TTovikApi api(service.BaseUrl());
    TApiUser user;
    int32_t count = 0;

    // A container of the wrong kind counts as missing: an object for "tasks" gives no items and a
    // text for "user" gives the default user. The count still converts, from the text "4" to 4.
    service.Queue(ScriptedReply::Json(200, R"({"tasks":{"id":1},"user":"ann","open_count":"4"})"));
    EXPECT_TRUE(api.Tasks("t", user, count).empty());
    EXPECT_EQ(user.Plan, "free");
    EXPECT_EQ(count, 4);

    service.Queue(ScriptedReply::Json(200, R"({"token":"abc","user":{"id":"12","email":"a@b","plan":"pro"}})"));
    EXPECT_EQ(api.SignIn("a@b", "pw", user), "abc");
    EXPECT_EQ(user.Id, 12);
    EXPECT_TRUE(user.IsPro());

    // The 7 between the two objects is passed over, so the item with the id 2 ends up at index 1.
    service.Queue(ScriptedReply::Json(200, R"({"total":3,"tasks":[{"id":1,"title":"a"},7,{"id":2}]})"));
    int32_t total = 0;
    TTodoItems done = api.DoneTasks("t", total, 100);
    EXPECT_EQ(total, 3);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[1].Id, 2);

    // Here the container is right and the member inside it is not. An array cannot become an id,
    // so the call throws and does not return an item with a default id. The token below follows
    // the same rule.
    service.Queue(ScriptedReply::Json(200, R"({"task":{"id":[1]}})"));
    EXPECT_THROW(api.AddTask("t", "x", ""), EJsonConversion);

    service.Queue(ScriptedReply::Json(200, R"({"token":{"a":1}})"));
    EXPECT_THROW(api.VerifyCode("a@b", "1", user), EJsonConversion);
}

TEST(Operations, FailuresPassThroughUnchanged) {
    FakeService service;
    const TTovikApi api(service.BaseUrl());
    // Nothing listens on this port, so the connection itself fails and no HTTP status exists; the
    // matching row expects status 0.
    const TTovikApi unreachable("http://127.0.0.1:" + std::to_string(FakeService::UnusedPort()));
    struct Row {
        const char* name;
        ScriptedReply reply;
        std::function<void()> call;
        const char* code;
        int status;
        const char* message;
    };
    TApiUser user;
    int32_t count = 0;
    // The rows cover four sources of a failure. A 422 with a JSON body supplies its own code and
    // message. A 401 with an empty body gets both from the status, as "http_401" and "The server
    // returned 401." A 200 that is not JSON becomes "decode" but keeps its status. A failed
    // connection becomes "network".
    const Row rows[] = {
        {"unverified password",
         ScriptedReply::Json(422, R"({"error":"verification_required","message":"Verify first."})"),
         [&] { api.SignIn("a@b", "pw", user); }, "verification_required", 422, "Verify first."},
        {"rejected token", ScriptedReply::Json(401, ""), [&] { api.Tasks("bad", user, count); }, "http_401", 401,
         "The server returned 401."},
        {"not json", ScriptedReply::Json(200, "not json"), [&] { api.Say("t", "hi", 0); }, "decode", 200,
         "The server sent something unexpected."},
        {"nobody listening", ScriptedReply::Json(200, "{}"), [&] { unreachable.RequestCode("a@b"); }, "network", 0,
         "Could not reach Tovik. Check your connection."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The reply for "nobody listening" is queued but not used up, since that call goes to the
        // other port. The row therefore belongs last, or the following row would receive its
        // reply.
        service.Queue(row.reply);
        // The failure is captured as a value so that its code, status and message can be checked
        // separately.
        const ETovikApi e = test::CaptureFailure(row.call);
        EXPECT_EQ(e.Code, row.code);
        EXPECT_EQ(e.HttpStatus, row.status);
        EXPECT_STREQ(e.what(), row.message);
    }
}
