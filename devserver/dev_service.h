// The stand-in Tovik service: every exchange the client speaks, from the
// service's side, with its state in SQLite. Transport-free, so the HTTP
// layer only hands requests in and answers out.
#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "dev_db.h"
#include "dev_failure.h"

namespace tovik::dev {

struct Answer {
    Answer() = default;
    Answer(int status, nlohmann::json body) : Status(status), Body(std::move(body)) {}

    int Status = 200;
    nlohmann::json Body = nlohmann::json::object();
    std::string Text;  // the body already written as JSON text, sent in place of Body when not empty
};

struct Request {
    std::string Method;
    std::string Path;  // after "/api/v1/", without the query
    std::map<std::string, std::string> Query;
    std::string Token;  // from "Authorization: Bearer <token>"; empty without one
    std::string Body;
};

struct ServiceSettings {
    std::string DatabasePath = ":memory:";
    std::string DemoPassword = "demo";
};

class DevService {
public:
    // `out` receives what the hosted service would email: codes and copies.
    DevService(const ServiceSettings& settings, std::ostream& out);

    Answer Handle(const Request& request);

private:
    struct Caller {
        int64_t UserId = 0;
    };

    Answer Route(const Request& request, const nlohmann::json& body);
    Caller Authenticate(const Request& request);

    int64_t RecentAttempts(const std::string& email, const std::string& kind);
    void RecordAttempt(const std::string& email, const std::string& kind);
    void LimitAttempts(const std::string& email, const std::string& kind, int64_t limit);
    [[noreturn]] void RefuseGuess(const std::string& email, const std::string& kind, Failure refusal);

    Answer RequestCode(const nlohmann::json& body);
    Answer VerifyCode(const nlohmann::json& body);
    Answer PasswordSignIn(const nlohmann::json& body);
    Answer Logout(const Request& request);

    Answer OpenTasks(const Caller& caller);
    Answer DoneTasks(const Caller& caller, const Request& request);
    Answer AddTask(const Caller& caller, const nlohmann::json& body);
    Answer TaskAction(const Caller& caller, int64_t id, const std::string& action, const nlohmann::json& body);
    Answer TaskAnswer(int64_t id);
    Answer CompleteTask(int64_t id, const nlohmann::json& body);
    Answer ReopenTask(int64_t id, const nlohmann::json& body);
    Answer SnoozeTask(int64_t id, const nlohmann::json& body);
    Answer AddEffort(int64_t id, const nlohmann::json& body);
    Answer UpdateTask(int64_t id, const nlohmann::json& body);
    Answer DeleteTask(int64_t id, const nlohmann::json& body);
    Answer CopyTask(int64_t id, const nlohmann::json& body);

    Answer ChatRoom(const Caller& caller, int64_t owner);
    Answer PostChat(const Caller& caller, const nlohmann::json& body);
    Answer ChatSettings(const Caller& caller, const nlohmann::json& body);

    void CreateSchema();
    void SeedDemo();
    int64_t CreateUser(const std::string& email, bool verified);
    std::string IssueToken(int64_t userId, const nlohmann::json& body);
    nlohmann::json UserJson(int64_t userId);
    nlohmann::json TaskJson(int64_t taskId);
    int64_t OwnedTask(const Caller& caller, int64_t id);
    int64_t InsertTask(int64_t userId, const std::string& title, std::optional<std::time_t> due);
    int64_t ListOwnerFor(const Caller& caller, int64_t owner);

    std::mutex Mutex_;
    Database Db_;
    std::ostream& Out_;
    ServiceSettings Settings_;
};

}  // namespace tovik::dev
