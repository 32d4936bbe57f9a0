#include <cstdlib>

#include <gtest/gtest.h>

#include "fake_service.h"
#include "tovik_api.h"

using namespace tovik;
using tovik::test::FakeService;
using tovik::test::ScriptedReply;
using Fault = ScriptedReply::Fault;

namespace {

struct ErrorRow {
    const char* name;
    ScriptedReply reply;
    const char* code;
    const char* message;
    int status;
};

ETovikApi CallFailing(const TTovikApi& api) {
    try {
        api.Get("tasks", "tok");
    } catch (const ETovikApi& e) {
        return e;
    }
    ADD_FAILURE() << "the call did not fail";
    return ETovikApi("", "", -1);
}

}  // namespace

TEST(RequestCore, ErrorModel) {
    const ErrorRow rows[] = {
        {"read fails mid-body", ScriptedReply::Failing(Fault::TruncatedBody), "network",
         "Could not reach Tovik (error 18).", 0},
        {"closed before answering", ScriptedReply::Failing(Fault::CloseBeforeAnswer), "network",
         "Tovik did not answer.", 0},
        {"not http", ScriptedReply::Failing(Fault::NotHttp), "network", "Tovik did not answer.", 0},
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
        EXPECT_STREQ(e.what(), row.message);
        EXPECT_EQ(e.HttpStatus, row.status);
    }
    EXPECT_TRUE(ETovikApi("nope", "", 401).IsAuthFailure());
}

TEST(RequestCore, FailuresBeforeAnyAnswer) {
    struct Row {
        std::string base;
        const char* message;
    };
    const Row rows[] = {
        {"http://127.0.0.1:" + std::to_string(FakeService::UnusedPort()),
         "Could not reach Tovik. Check your connection."},
        {"not an address", "That address could not be understood."},
        {"ftp://127.0.0.1", "That address could not be understood."},
        {"", "That address could not be understood."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.base);
        ETovikApi e = CallFailing(TTovikApi(row.base));
        EXPECT_EQ(e.Code, "network");
        EXPECT_STREQ(e.what(), row.message);
        EXPECT_EQ(e.HttpStatus, 0);
    }
}

TEST(RequestCore, EmptySuccessIsAnEmptyObject) {
    FakeService service;
    service.Queue(ScriptedReply::Json(204, ""));
    EXPECT_EQ(TTovikApi(service.BaseUrl()).Get("tasks", ""), nlohmann::json::object());
}

TEST(RequestCore, ErrorMemberThatIsNotTextIsAConversionFailure) {
    FakeService service;
    service.Queue(ScriptedReply::Json(400, R"({"message":["a"]})"));
    EXPECT_THROW(TTovikApi(service.BaseUrl()).Get("tasks", ""), EJsonConversion);
}

TEST(RequestCore, HostileAnswersEndAsFailuresOrObjects) {
    FakeService service;
    TTovikApi api(service.BaseUrl());
    std::string deep(100000, '[');
    service.Queue(ScriptedReply::Json(200, deep));
    EXPECT_THROW(api.Get("tasks", ""), ETovikApi);
    service.Queue(ScriptedReply::Json(200, "{\"a\":" + deep + std::string(100000, ']') + "}"));
    EXPECT_NO_THROW(api.Get("tasks", ""));
    service.Queue(ScriptedReply::Json(200, R"({"open_count":1e999})"));
    EXPECT_THROW(api.Get("tasks", ""), ETovikApi);
    service.Queue(ScriptedReply::Json(200, R"({"open_count":123456789012345678901234567890})"));
    TApiUser user;
    int32_t count = 0;
    EXPECT_THROW(api.Tasks("t", user, count), EJsonConversion);
    service.Queue(ScriptedReply::Json(200, std::string("{\"a\":\"") + std::string(3 << 20, 'x') + "\"}"));
    EXPECT_EQ(api.Get("tasks", "")["a"].get<std::string>().size(), size_t(3 << 20));
}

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
    auto names = [](const test::RecordedRequest& r) {
        std::vector<std::string> result;
        for (const auto& [name, value] : r.Headers)
            if (name != "Host" && name != "Content-Length") result.push_back(name + ": " + value);
        return result;
    };

    api.Get("tasks", "");
    auto get = service.Last();
    EXPECT_EQ(get.Method, "GET");
    EXPECT_EQ(names(get), (std::vector<std::string>{"Accept: application/json", "Content-Type: application/json",
                                                    "User-Agent: TovikTodo/1.0"}));
    EXPECT_TRUE(get.Body.empty());
    EXPECT_FALSE(get.HasHeader("Content-Length"));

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
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["zeta"] = "a \"quoted\" \\ back/slash";
    payload["alpha"] = std::string("tab\tline\nnul") + '\0' + "\x01" + "\x1f";
    payload["unicode"] = "Zoë · 東京 🙂";
    payload["n"] = -5;
    payload["b"] = false;
    api.Post("tasks", "t", payload);
    EXPECT_EQ(service.Last().Body,
              "{ \"zeta\" : \"a \\\"quoted\\\" \\\\ back/slash\", "
              "\"alpha\" : \"tab\\tline\\nnul\\u0000\\u0001\\u001f\", "
              "\"unicode\" : \"Zoë · 東京 🙂\", \"n\" : -5, \"b\" : false }");
}

TEST(RequestCore, RedirectToAnotherHostDropsAuthorization) {
    FakeService first;
    FakeService second;
    TTovikApi api(first.BaseUrl());
    first.Queue(ScriptedReply::Redirect("http://localhost:" + std::to_string(second.Port()) + "/api/v1/elsewhere"));
    second.Queue(ScriptedReply::Json(200, R"({"ok":true})"));
    EXPECT_EQ(api.Get("tasks", "secret")["ok"], true);
    ASSERT_EQ(first.RequestCount(), 1u);
    EXPECT_EQ(first.Last().Header("Authorization"), "Bearer secret");
    ASSERT_EQ(second.RequestCount(), 1u);
    EXPECT_EQ(second.Last().Target, "/api/v1/elsewhere");
    EXPECT_FALSE(second.Last().HasHeader("Authorization"));
}

TEST(RequestCore, RedirectOnTheSameHostIsFollowedWithAuthorization) {
    FakeService service;
    TTovikApi api(service.BaseUrl());
    service.Queue(ScriptedReply::Redirect(service.BaseUrl() + "/api/v1/moved"));
    api.Get("tasks", "secret");
    EXPECT_EQ(service.Last().Target, "/api/v1/moved");
    EXPECT_EQ(service.Last().Header("Authorization"), "Bearer secret");
}

TEST(RequestCore, CallsReuseOneConnection) {
    FakeService service;
    TTovikApi api(service.BaseUrl());
    for (int i = 0; i < 10; ++i) i % 2 ? api.Get("tasks", "t") : api.Post("tasks", "t");
    auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 10u);
    for (const auto& r : requests) EXPECT_EQ(r.Connection, requests.front().Connection);
}

TEST(RequestCore, DeviceNameIsHostnameUnchanged) {
    const char* saved = std::getenv("HOSTNAME");
    std::string keep = saved ? saved : "";
    unsetenv("HOSTNAME");
    EXPECT_EQ(TTovikApi::DeviceName(), "Desktop");
    setenv("HOSTNAME", "", 1);
    EXPECT_EQ(TTovikApi::DeviceName(), "Desktop");
    setenv("HOSTNAME", "  my box  ", 1);
    EXPECT_EQ(TTovikApi::DeviceName(), "  my box  ");
    if (saved)
        setenv("HOSTNAME", keep.c_str(), 1);
    else
        unsetenv("HOSTNAME");
}
