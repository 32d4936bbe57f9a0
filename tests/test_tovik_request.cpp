/*
 * Drives the API client against a local scripted HTTP service and checks both ends of each
 * exchange: the ETovikApi or JSON the caller gets, and the requests the service recorded. The
 * usual order is to queue a reply, make the call, then compare; a reply queued after the call
 * would come too late to shape it. Tables of rows share one client and one service, so a row also
 * shows that the client still works after the failures before it. Two tests run a call against a
 * second thread, which waits until the service has seen the request before it interferes.
 */
#include <chrono>
#include <cstdlib>

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "api_failure.h"
#include "fake_service.h"
#include "scoped_environment.h"
#include "tovik_api.h"

using namespace tovik;
using tovik::test::FakeService;
using tovik::test::ScriptedReply;
using Fault = ScriptedReply::Fault;

namespace {

// One scripted answer and the failure it has to turn into. Reach defaults to Answered, which fits
// the rows where a status line came back; the rows whose connection broke set AnswerLost
// themselves.
struct ErrorRow {
    const char* name;
    ScriptedReply reply;
    const char* code;
    const char* message;
    int status;
    ETovikApi::TReach reach = ETovikApi::TReach::Answered;
};

// Makes a GET with a token and hands back the failure it raised, so that the tables can compare
// code, text, status and reach separately.
ETovikApi CallFailing(const TTovikApi& api) {
    return test::CaptureFailure([&] { api.Get("tasks", "tok"); });
}

}  // namespace

// A failure with a status takes its code from the body's "error" and its text from "message", each
// with its own fallback. So 500 with only a message gives "http_500" and that message, while 422
// with only an error gives "bad_code" and "That did not work." With neither, the text names the
// status. A 2xx whose body is not a JSON object is "decode" and keeps its real status; a broken
// transport is "network" with status 0.
TEST(RequestCore, ErrorModel) {
    const ErrorRow rows[] = {
        {"read fails mid-body", ScriptedReply::Failing(Fault::TruncatedBody), "network",
         "Could not reach Tovik (error 18).", 0, ETovikApi::TReach::AnswerLost},
        {"closed before answering", ScriptedReply::Failing(Fault::CloseBeforeAnswer), "network",
         "Tovik did not answer.", 0, ETovikApi::TReach::AnswerLost},
        {"not http", ScriptedReply::Failing(Fault::NotHttp), "network", "Tovik did not answer.", 0,
         ETovikApi::TReach::AnswerLost},
        {"error object", ScriptedReply::Json(500, R"({"error":"x","message":"y"})"), "x", "y", 500},
        {"message only", ScriptedReply::Json(500, R"({"message":"y"})"), "http_500", "y", 500},
        {"error only", ScriptedReply::Json(422, R"({"error":"bad_code"})"), "bad_code", "That did not work.", 422},
        {"html body", ScriptedReply::Json(500, "<html>oops</html>"), "http_500", "The server returned 500.", 500},
        {"empty error body", ScriptedReply::Json(404, ""), "http_404", "The server returned 404.", 404},
        {"array error body", ScriptedReply::Json(503, "[1]"), "http_503", "The server returned 503.", 503},
        {"401 whatever it says", ScriptedReply::Json(401, R"({"error":"nope","message":"Go away"})"), "nope", "Go away",
         401},
        {"2xx not json", ScriptedReply::Json(200, "hello"), "decode", "The server sent something unexpected.", 200},
        {"2xx array", ScriptedReply::Json(200, "[]"), "decode", "The server sent something unexpected.", 200},
        {"2xx null", ScriptedReply::Json(201, "null"), "decode", "The server sent something unexpected.", 201},
        {"2xx truncated json", ScriptedReply::Json(200, R"({"tasks":[{"id":1)"), "decode",
         "The server sent something unexpected.", 200},
        {"2xx invalid utf-8", ScriptedReply::Json(200, "{\"title\":\"\xff\xfe\"}"), "decode",
         "The server sent something unexpected.", 200},
        {"3xx without location", ScriptedReply::Json(302, ""), "http_302", "The server returned 302.", 302},
    };
    FakeService service;
    TTovikApi api(service.BaseUrl());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        service.Queue(row.reply);
        ETovikApi e = CallFailing(api);
        EXPECT_EQ(e.Code, row.code);
        // what() is a C string, so the text is compared with STREQ; EXPECT_EQ would compare two
        // pointers.
        EXPECT_STREQ(e.what(), row.message);
        EXPECT_EQ(e.HttpStatus, row.status);
        EXPECT_EQ(e.Reach, row.reach) << "how far it got";
    }
}

// These calls end before a connection exists, so NeverConnected holds. That sets them apart from
// the AnswerLost rows above, where the request may already have been acted on.
TEST(RequestCore, FailuresBeforeAnyAnswer) {
    struct Row {
        std::string base;
        const char* message;
    };
    // The first address is well formed but nobody listens on its port, so the attempt is made and
    // fails. The other three are turned down as addresses: one does not parse, one has another
    // scheme and one is empty.
    const Row rows[] = {
        {"http://127.0.0.1:" + std::to_string(FakeService::UnusedPort()),
         "Could not reach Tovik. Check your connection."},
        {"not an address", "That address could not be understood."},
        {"ftp://127.0.0.1", "That address could not be understood."},
        {"", "That address could not be understood."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.base);
        // The temporary client lives until the end of this full expression, which covers the whole
        // call.
        ETovikApi e = CallFailing(TTovikApi(row.base));
        EXPECT_EQ(e.Code, "network");
        EXPECT_STREQ(e.what(), row.message);
        EXPECT_EQ(e.HttpStatus, 0);
        EXPECT_TRUE(e.NeverConnected()) << "nothing reached the service";
    }
}

TEST(RequestCore, AnAbandonedCallEndsWithoutWaitingForTheService) {
    FakeService service;
    // The stall is the default reply, not a queued one, so it also meets any further request; no
    // answer can end the call before the flag does.
    service.SetDefault(ScriptedReply::Failing(Fault::Stall));
    auto flag = std::make_shared<std::atomic<bool>>(false);
    const TTovikApi api = TTovikApi(service.BaseUrl()).Abandonable(flag);
    // The flag goes up after the request has been recorded. Raised earlier, it could stop the call
    // before sending, and the reach would not be AnswerLost. The ten-second deadline lets the
    // thread finish, and the join return, even if no request arrives.
    std::thread closer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (service.RequestCount() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        flag->store(true);
    });
    ETovikApi e = test::CaptureFailure([&] { api.Post("tasks", "tok"); });
    closer.join();
    EXPECT_EQ(e.Code, "abandoned");
    EXPECT_EQ(e.Reach, ETovikApi::TReach::AnswerLost) << "sent, then given up";
    EXPECT_EQ(service.RequestCount(), 1u) << "never sent again";
    // The flag is still up, so a new call on the same client fails at once, and the count below
    // stays at 1.
    EXPECT_EQ(test::CaptureFailure([&] { api.Post("tasks", "tok"); }).Code, "abandoned") << "nothing goes out any more";
    EXPECT_EQ(service.RequestCount(), 1u);
}

// An empty body with 204 is a success and yields {}, so callers can look up members without a
// special case. The "decode" rows above are bodies that hold something other than an object.
TEST(RequestCore, EmptySuccessIsAnEmptyObject) {
    FakeService service;
    service.Queue(ScriptedReply::Json(204, ""));
    EXPECT_EQ(TTovikApi(service.BaseUrl()).Get("tasks", ""), nlohmann::json::object());
}

// The array sits where the message text belongs, so reading the error body itself fails and
// EJsonConversion comes out in place of the ETovikApi for status 400.
TEST(RequestCore, ErrorMemberThatIsNotTextIsAConversionFailure) {
    FakeService service;
    service.Queue(ScriptedReply::Json(400, R"({"message":["a"]})"));
    EXPECT_THROW(TTovikApi(service.BaseUrl()).Get("tasks", ""), EJsonConversion);
}

TEST(RequestCore, HostileAnswersEndAsFailuresOrObjects) {
    FakeService service;
    TTovikApi api(service.BaseUrl());
    std::string deep(100000, '[');
    // 100,000 opening brackets with no end: the parser has to report an error, not run out of
    // stack.
    service.Queue(ScriptedReply::Json(200, deep));
    EXPECT_THROW(api.Get("tasks", ""), ETovikApi);
    // The same depth, but closed and inside an object, is valid and must be accepted. Both parsing
    // it and destroying the result have to cope with that nesting.
    service.Queue(ScriptedReply::Json(200, "{\"a\":" + deep + std::string(100000, ']') + "}"));
    EXPECT_NO_THROW(api.Get("tasks", ""));
    // 1e999 is beyond the range of a double, so the body already fails as JSON.
    service.Queue(ScriptedReply::Json(200, R"({"open_count":1e999})"));
    EXPECT_THROW(api.Get("tasks", ""), ETovikApi);
    // This integer is too wide for 64 bits but fits a double, so the parse succeeds. The failure
    // comes later, when Tasks converts open_count to an int32_t, and is therefore an
    // EJsonConversion.
    service.Queue(ScriptedReply::Json(200, R"({"open_count":123456789012345678901234567890})"));
    TApiUser user;
    int32_t count = 0;
    EXPECT_THROW(api.Tasks("t", user, count), EJsonConversion);
    // 3 << 20 is 3,145,728 characters, a large body that is still under the size limit tested
    // further down and has to arrive whole.
    service.Queue(ScriptedReply::Json(200, std::string("{\"a\":\"") + std::string(3 << 20, 'x') + "\"}"));
    EXPECT_EQ(api.Get("tasks", "")["a"].get<std::string>().size(), size_t(3 << 20));
}

// Trailing slashes are cut from the base, whether none, one or three, before "/api/v1/" and the
// path are joined on. The query string passes through unchanged.
TEST(RequestCore, AddressHasOneSlashWhateverTheBaseEndsWith) {
    FakeService service;
    for (const std::string suffix : {"", "/", "///"}) {
        TTovikApi api(service.BaseUrl() + suffix);
        EXPECT_EQ(api.BaseUrl(), service.BaseUrl());
        api.Get("tasks/done?limit=100", "");
        EXPECT_EQ(service.Last().Target, "/api/v1/tasks/done?limit=100");
    }
}

TEST(RequestCore, HeadersInOrderAndAuthorizationOnlyWithAToken) {
    FakeService service;
    TTovikApi api(service.BaseUrl());
    // Renders the headers as "name: value" in the order received. Host is left out because it
    // carries the service's address, and Content-Length because it depends on the body.
    auto names = [](const test::RecordedRequest& r) {
        std::vector<std::string> result;
        for (const auto& [name, value] : r.Headers)
            if (name != "Host" && name != "Content-Length") result.push_back(name + ": " + value);
        return result;
    };

    // An empty token means no Authorization header at all, not one with an empty value.
    api.Get("tasks", "");
    auto get = service.Last();
    EXPECT_EQ(get.Method, "GET");
    EXPECT_EQ(names(get), (std::vector<std::string>{"Accept: application/json", "Content-Type: application/json",
                                                    "User-Agent: TovikTodo/1.0"}));
    EXPECT_TRUE(get.Body.empty());
    EXPECT_FALSE(get.HasHeader("Content-Length"));

    // A POST without a payload still sends "{}" as its body. The token adds a fourth header after
    // the three fixed ones.
    api.Post("auth/logout", "abc.def");
    auto post = service.Last();
    EXPECT_EQ(post.Method, "POST");
    EXPECT_EQ(names(post).back(), "Authorization: Bearer abc.def");
    EXPECT_EQ(names(post).size(), 4u);
    EXPECT_EQ(post.Body, "{}");
}

TEST(RequestCore, PayloadIsWrittenInOrderWithEscapes) {
    FakeService service;
    TTovikApi api(service.BaseUrl());
    // ordered_json keeps the order of insertion; plain nlohmann::json would sort the keys and put
    // "alpha" before "zeta".
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["zeta"] = "a \"quoted\" \\ back/slash";
    payload["alpha"] = std::string("tab\tline\nnul") + '\0' + "\x01" + "\x1f";
    payload["unicode"] = "Zoë · 東京 🙂";
    payload["n"] = -5;
    payload["b"] = false;
    api.Post("tasks", "t", payload);
    // Control characters are escaped, by short forms where JSON has them, while the slash and
    // UTF-8 text stay as they are. The spaces around colons, commas and braces are part of the
    // expected format.
    EXPECT_EQ(service.Last().Body,
              "{ \"zeta\" : \"a \\\"quoted\\\" \\\\ back/slash\", "
              "\"alpha\" : \"tab\\tline\\nnul\\u0000\\u0001\\u001f\", "
              "\"unicode\" : \"Zoë · 東京 🙂\", \"n\" : -5, \"b\" : false }");
}

TEST(RequestCore, RedirectElsewhereIsNotFollowed) {
    FakeService first;
    FakeService second;
    TTovikApi api(first.BaseUrl());
    const std::string elsewhere[] = {
        "http://localhost:" + std::to_string(second.Port()) + "/api/v1/elsewhere",  // another host
        second.BaseUrl() + "/api/v1/elsewhere",                                     // another port
        "https://127.0.0.1:" + std::to_string(first.Port()) + "/api/v1/elsewhere",  // another scheme
    };
    for (const auto& location : elsewhere) {
        SCOPED_TRACE(location);
        // 307 asks for the same method and body again, so following it would carry the password
        // along as well as the token.
        first.Queue(ScriptedReply::Redirect(location, 307));
        try {
            api.Post("auth/password", "secret", {{"password", "hunter2"}});
            ADD_FAILURE() << "the redirect was followed";
        } catch (const ETovikApi& e) {
            // A redirect that is not followed ends like any other non-2xx answer with an empty
            // message.
            EXPECT_STREQ(e.what(), "The server returned 307.");
        }
    }
    EXPECT_EQ(second.RequestCount(), 0u) << "neither the token nor the password left the origin";
}

TEST(RequestCore, RedirectOnTheSameHostIsFollowedWithAuthorization) {
    FakeService service;
    TTovikApi api(service.BaseUrl());
    // Only the redirect is queued; the followed request gets the service's default reply, which
    // the client accepts as a success.
    service.Queue(ScriptedReply::Redirect(service.BaseUrl() + "/api/v1/moved"));
    api.Get("tasks", "secret");
    EXPECT_EQ(service.Last().Target, "/api/v1/moved");
    EXPECT_EQ(service.Last().Header("Authorization"), "Bearer secret");
}

// 307 and 308 repeat the POST with its body; 303 and 302 turn it into a GET without one. The token
// goes along in all four cases, since the target has the same origin.
TEST(RequestCore, RedirectsWithinTheOriginKeepOrDropTheBodyAsBrowsersDo) {
    FakeService service;
    TTovikApi api(service.BaseUrl());
    struct Row {
        int status;
        const char* method;
        const char* body;
    };
    for (const Row& row : {Row{307, "POST", "{ \"a\" : 1 }"}, Row{308, "POST", "{ \"a\" : 1 }"}, Row{303, "GET", ""},
                           Row{302, "GET", ""}}) {
        SCOPED_TRACE(row.status);
        // Starting from zero makes the count below exactly two: the original POST and the request
        // that followed the redirect.
        service.ClearRequests();
        service.Queue(ScriptedReply::Redirect(service.BaseUrl() + "/api/v1/moved", row.status));
        api.Post("tasks", "tok", {{"a", 1}});
        ASSERT_EQ(service.RequestCount(), 2u);
        EXPECT_EQ(service.Last().Method, row.method);
        EXPECT_EQ(service.Last().Body, row.body);
        EXPECT_EQ(service.Last().Header("Authorization"), "Bearer tok");
    }
    // The first request and five follow-ups use up the six replies. The sixth redirect would need
    // another hop and fails the call.
    for (int i = 0; i < 6; ++i) service.Queue(ScriptedReply::Redirect(service.BaseUrl() + "/api/v1/again"));
    EXPECT_THROW(api.Get("tasks", ""), ETovikApi) << "at most five redirects";
}

// A client may not quietly repeat a POST when a reused connection dies, because the service may
// have acted on it already. The caller gets the failure and decides.
TEST(RequestCore, APostReachesTheServiceAtMostOnce) {
    FakeService service;
    TTovikApi api(service.BaseUrl());
    api.Get("tasks", "t");  // leaves a connection to reuse
    // The reused connection dies after the request arrived, before any answer.
    service.Queue(ScriptedReply::Failing(Fault::CloseBeforeAnswer));
    try {
        api.Post("tasks", "t", {{"title", "buy milk"}});
        ADD_FAILURE() << "the call succeeded";
    } catch (const ETovikApi& e) {
        EXPECT_STREQ(e.what(), "Tovik did not answer.");
    }
    size_t posts = 0;
    // Adds 1 for each recorded POST, so the GET that opened the connection is not counted.
    for (const auto& r : service.Requests()) posts += r.Method == "POST";
    EXPECT_EQ(posts, 1u);
}

TEST(RequestCore, CallsAreBoundedInSizeAndTime) {
    FakeService service;
    TTovikApi api(service.BaseUrl());
    struct Row {
        const char* name;
        ScriptedReply reply;
        const char* message;
        // Short for the rows that end by the clock; long enough for the size
        // rows to end by their size even on a busy machine.
        std::chrono::milliseconds total;
    };
    // 16,777,226 characters plus 8 bytes of wrapping make 16,777,234 bytes, 18 over 16 MiB.
    std::string huge = "{\"a\":\"" + std::string((16 << 20) + 10, 'x') + "\"}";
    std::string manyValues = "{\"a\":[";
    // 2,100,000 values at about two bytes each come to 4.2 MB, far below the size limit, so this
    // row can fail only by the number of values.
    for (int i = 0; i < 2'100'000; ++i) manyValues += i ? ",0" : "0";
    manyValues += "]}";
    const Row rows[] = {
        {"over 16 MiB", ScriptedReply::Json(200, huge), "Could not reach Tovik (error 23).", std::chrono::seconds(15)},
        {"too many values", ScriptedReply::Json(200, manyValues), "The server sent something unexpected.",
         std::chrono::seconds(15)},
        {"dripping a byte at a time", ScriptedReply::Failing(Fault::Drip), "Could not reach Tovik (error 28).",
         std::chrono::milliseconds(800)},
        {"silent after the request", ScriptedReply::Failing(Fault::Stall), "Tovik did not answer.",
         std::chrono::milliseconds(800)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        THttpLimits limits;
        limits.Total = row.total;
        // Longer than any row's total, so the slow rows are ended by the total time and not by the
        // low-speed rule.
        limits.LowSpeedWindow = std::chrono::seconds(30);
        api.SetLimits(limits);
        service.Queue(row.reply);
        const auto started = std::chrono::steady_clock::now();
        ETovikApi e = CallFailing(api);
        EXPECT_STREQ(e.what(), row.message);
        // A wide margin over the longest total of 15 seconds; it catches a call that ignores its
        // limits without failing on a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    }
}

TEST(RequestCore, ATokenWithAControlCharacterIsNeverSent) {
    FakeService service;
    TTovikApi api(service.BaseUrl());
    // The explicit length 7 keeps the NUL and what follows; without it the string would be plain
    // "abc", a valid token. 0x7f lies above the printable range, so a check for values below the
    // space would miss it.
    for (const std::string& token : {std::string("abc\r\nX-Evil: 1"), std::string("abc\0def", 7),
                                     std::string("tab\there"), std::string("del\x7f")}) {
        try {
            api.Get("tasks", token);
            ADD_FAILURE() << "sent";
        } catch (const ETovikApi& e) {
            EXPECT_STREQ(e.what(), "Could not start the request.");
        }
    }
    EXPECT_EQ(service.RequestCount(), 0u);
}

TEST(RequestCore, PlainHttpNeverGoesThroughAProxy) {
    FakeService service;
    FakeService proxy;
    test::ScopedEnvironment environment;
    // Lower and upper case are both set, and before the client is made, so neither spelling nor
    // the moment of reading can hide a proxy lookup.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        environment.Set(name, proxy.BaseUrl());
    TTovikApi(service.BaseUrl()).Get("tasks", "tok");
    EXPECT_EQ(service.RequestCount(), 1u);
    EXPECT_EQ(proxy.RequestCount(), 0u) << "the token went through a proxy";
}

TEST(RequestCore, CallsReuseOneConnectionUntilItIsDropped) {
    FakeService service;
    TTovikApi api(service.BaseUrl());
    // Even turns post and odd turns get, so the one connection has to serve both methods in
    // alternation.
    for (int i = 0; i < 10; ++i) i % 2 ? api.Get("tasks", "t") : api.Post("tasks", "t");
    auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 10u);
    for (const auto& r : requests) EXPECT_EQ(r.Connection, requests.front().Connection);

    // Takes no client: it drops the kept connections, and the same client then has to open a new
    // one.
    DropKeptConnections();
    api.Get("tasks", "t");
    EXPECT_NE(service.Last().Connection, requests.front().Connection);
}

// A call under way when the kept connections are dropped ends on its own
// connection; the next one opens a new one.
TEST(RequestCore, DroppingConnectionsLeavesACallUnderWayToFinish) {
    FakeService service;
    // The dripping answer keeps the call open until its total time of 1.5 seconds runs out, which
    // leaves room to drop the connections in the middle of it.
    service.Queue(ScriptedReply::Failing(Fault::Drip));
    TTovikApi api(service.BaseUrl());
    THttpLimits limits;
    limits.Total = std::chrono::milliseconds(1500);
    api.SetLimits(limits);
    // CallFailing catches the expected failure inside the thread; an exception leaving a thread
    // function would end the process.
    std::thread slow([&] { CallFailing(api); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (service.RequestCount() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    DropKeptConnections();
    slow.join();
    api.Get("tasks", "t");
    // One dripped request and this one: the interrupted call was not sent a second time.
    EXPECT_EQ(service.RequestCount(), 2u);
}

TEST(RequestCore, DeviceNameIsHostnameUnchanged) {
    const char* saved = std::getenv("HOSTNAME");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv or
    // unsetenv.
    std::string keep = saved ? saved : "";
    unsetenv("HOSTNAME");
    EXPECT_EQ(TTovikApi::DeviceName(), "Desktop");
    setenv("HOSTNAME", "", 1);
    EXPECT_EQ(TTovikApi::DeviceName(), "Desktop");
    // Unset and empty both fall back to "Desktop", but spaces count as a name and are not trimmed.
    setenv("HOSTNAME", "  my box  ", 1);
    EXPECT_EQ(TTovikApi::DeviceName(), "  my box  ");
    // The pointer still tells unset from empty, which the copied string cannot, so the variable
    // goes back to exactly what it was.
    if (saved)
        setenv("HOSTNAME", keep.c_str(), 1);
    else
        unsetenv("HOSTNAME");
}
