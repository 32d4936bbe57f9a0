// A real tovik-devserver on a free loopback port with an in-memory database.
#pragma once

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "child_process.h"
#include "tovik_api.h"

namespace tovik::test {

class DevServer {
public:
    explicit DevServer(int port = 0, const std::string& database = ":memory:")
        : Process_({TOVIK_DEVSERVER_PATH, "--port", std::to_string(port), "--db", database}) {
        auto line = Process_.WaitForLine("listening on ");
        if (!line) throw std::runtime_error("tovik-devserver did not start: " + Process_.Output());
        BaseUrl_ = line->substr(line->find("http://"));
    }

    const std::string& BaseUrl() const { return BaseUrl_; }
    int Port() const { return std::stoi(BaseUrl_.substr(BaseUrl_.rfind(':') + 1)); }

    // The six-digit code the service "emailed" to this address most recently.
    std::string CodeFor(const std::string& email) {
        auto line = Process_.WaitForLine("code for " + email + ": ");
        return line ? line->substr(line->size() - 6) : std::string();
    }
    std::optional<std::string> WaitForLine(const std::string& needle) { return Process_.WaitForLine(needle); }

private:
    ChildProcess Process_;
    std::string BaseUrl_;
};

// A test against a fresh stand-in service, with a client for it.
class DevServerTest : public ::testing::Test {
protected:
    static std::string SignInDemo(const TTovikApi& api, TApiUser& user) {
        return api.SignIn("demo@example.com", "demo", user);
    }
    std::string DemoToken(TApiUser& user) { return SignInDemo(Api, user); }
    std::string DemoToken() {
        TApiUser user;
        return DemoToken(user);
    }

    DevServer Server;
    TTovikApi Api{Server.BaseUrl()};
};

}  // namespace tovik::test
