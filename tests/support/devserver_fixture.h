// The fixture of tests against the stand-in service.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "dev_server.h"
#include "tovik_api.h"

namespace tovik::test {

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
