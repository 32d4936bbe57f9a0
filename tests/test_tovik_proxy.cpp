// Which proxy an https call goes through, and calls through a real CONNECT
// proxy (the fake service answering CONNECT) to the stand-in service over TLS.
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "api_failure.h"
#include "dev_server.h"
#include "fake_service.h"
#include "scoped_environment.h"
#include "temp_folder.h"
#include "test_certificates.h"
#include "tovik_api.h"
#include "tovik_proxy.h"

using namespace tovik;
using namespace tovik::test;

namespace {

constexpr const char* kProxyVariables[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                           "http_proxy",  "HTTP_PROXY",  "no_proxy",  "NO_PROXY"};

// The environment of a test without any proxy variable of the machine's.
class ProxyEnvironment : public ::testing::Test {
protected:
    ProxyEnvironment() {
        for (const char* name : kProxyVariables) Environment.Remove(name);
        Environment.Set("XDG_CONFIG_HOME", Config.Path());
    }
    void WriteKdeSettings(const std::string& text) { std::ofstream(Config.Path() + "/kioslaverc") << text; }

    ScopedEnvironment Environment;
    TempFolder Config;
};

using ProxyChoice = ProxyEnvironment;

// Through the proxy to the stand-in service over TLS.
class ThroughAProxy : public ProxyEnvironment {
protected:
    std::string ServiceAt(const std::string& host) const {
        return "https://" + host + ":" + std::to_string(Server.Port());
    }
    std::string Target() const { return std::string(TestCertificates::kHost) + ":" + std::to_string(Server.Port()); }

    DevServer Server{TestCertificates::Get().Valid()};
    FakeService Proxy;
};

}  // namespace

TEST_F(ProxyChoice, FromTheEnvironmentElseFromKdeSettings) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> environment;
        const char* kde;
        TProxySettings expected;
    };
    const char* kdeManual =
        "[Proxy Settings]\nNoProxyFor=.corp,10.0.0.0/8\nProxyType=1\nhttpsProxy=http://kde.corp 3128\n";
    const Row rows[] = {
        {"nothing set", {}, nullptr, {}},
        {"https_proxy", {{"https_proxy", "http://p:1"}}, nullptr, {"http://p:1", ""}},
        {"HTTPS_PROXY", {{"HTTPS_PROXY", "http://p:2"}}, nullptr, {"http://p:2", ""}},
        {"https_proxy before all_proxy",
         {{"all_proxy", "http://all:3"}, {"https_proxy", "http://p:1"}},
         nullptr,
         {"http://p:1", ""}},
        {"all_proxy", {{"all_proxy", "socks5h://all:3"}}, nullptr, {"socks5h://all:3", ""}},
        {"ALL_PROXY", {{"ALL_PROXY", "http://all:4"}}, nullptr, {"http://all:4", ""}},
        {"an empty variable is not set",
         {{"https_proxy", ""}, {"ALL_PROXY", "http://all:4"}},
         nullptr,
         {"http://all:4", ""}},
        {"http_proxy is for plain http only", {{"http_proxy", "http://p:5"}}, nullptr, {}},
        {"no_proxy", {{"https_proxy", "http://p:1"}, {"no_proxy", "a.org,.b"}}, nullptr, {"http://p:1", "a.org,.b"}},
        {"NO_PROXY", {{"https_proxy", "http://p:1"}, {"NO_PROXY", "a.org"}}, nullptr, {"http://p:1", "a.org"}},
        {"KDE, set by hand", {}, kdeManual, {"http://kde.corp:3128", ".corp,10.0.0.0/8"}},
        {"the environment before KDE", {{"https_proxy", "http://p:1"}}, kdeManual, {"http://p:1", ""}},
        {"KDE with no_proxy added",
         {{"no_proxy", "x.org"}},
         kdeManual,
         {"http://kde.corp:3128", "x.org,.corp,10.0.0.0/8"}},
        {"KDE, marked keys and a host:port",
         {},
         "[Proxy Settings]\nProxyType=1\nhttpsProxy[$e]=http://kde:8080\n",
         {"http://kde:8080", ""}},
        {"KDE, no proxy", {}, "[Proxy Settings]\nProxyType=0\nhttpsProxy=http://kde 1\n", {}},
        {"KDE, a script", {}, "[Proxy Settings]\nProxyType=2\nhttpsProxy=http://kde 1\n", {}},
        {"KDE, reversed exceptions",
         {},
         "[Proxy Settings]\nProxyType=1\nReversedException=true\nhttpsProxy=http://k 1\n",
         {}},
        {"KDE, another section", {}, "[Other]\nProxyType=1\nhttpsProxy=http://kde 1\n", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::istringstream kde(row.kde ? row.kde : "");
        const auto lookup = [&](const char* name) -> const char* {
            const auto it = row.environment.find(name);
            return it == row.environment.end() ? nullptr : it->second.c_str();
        };
        const TProxySettings settings = ProxySettingsFrom(lookup, row.kde ? &kde : nullptr);
        EXPECT_EQ(settings.Address, row.expected.Address);
        EXPECT_EQ(settings.Exceptions, row.expected.Exceptions);
    }
}

TEST_F(ProxyChoice, ExceptionsNameHostsTheirDomainsAndRanges) {
    struct Row {
        const char* host;
        const char* exceptions;
        bool exempt;
    };
    const Row rows[] = {
        {"api.tovik.example", "tovik.example", true},
        {"api.tovik.example", ".tovik.example", true},
        {"tovik.example", ".tovik.example", true},
        {"API.Tovik.Example", "tovik.example", true},
        {"nottovik.example", "tovik.example", false},
        {"tovik.example", "a.org, tovik.example", true},
        {"tovik.example", "a.org b.org", false},
        {"anything", "*", true},
        {"tovik.example", "tovik.example:443", true},
        {"10.1.2.3", "10.0.0.0/8", true},
        {"11.1.2.3", "10.0.0.0/8", false},
        {"127.0.0.1", "127.0.0.1", true},
        {"[::1]", "::1", true},
        {"tovik.example", "", false},
        {"tovik.example", ",,", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.host) + " in '" + row.exceptions + "'");
        EXPECT_EQ(IsProxyException(row.host, row.exceptions), row.exempt);
    }
}

TEST_F(ProxyChoice, TheProxyIsNamedWithoutItsPassword) {
    EXPECT_EQ(ProxyName("http://user:secret@proxy.corp:3128/"), "proxy.corp:3128");
    EXPECT_EQ(ProxyName("proxy.corp:3128"), "proxy.corp:3128");
    EXPECT_EQ(ProxyName("socks5h://[::1]:1080"), "[::1]:1080");
}

TEST_F(ProxyChoice, KdeSettingsAreReadFromTheUsersConfigFolder) {
    WriteKdeSettings("[Proxy Settings]\nProxyType=1\nhttpsProxy=http://kde.corp 3128\nNoProxyFor=inside.corp\n");
    EXPECT_EQ(HttpsRouteTo("tovik.example").Address, "http://kde.corp:3128");
    EXPECT_EQ(HttpsRouteTo("tovik.example").Name, "kde.corp:3128");
    EXPECT_EQ(HttpsRouteTo("inside.corp").Address, "");
    Environment.Set("https_proxy", "http://env.corp:8080");
    EXPECT_EQ(HttpsRouteTo("tovik.example").Address, "http://env.corp:8080");
}

TEST_F(ThroughAProxy, CallsGoThroughOneTunnelThatCarriesNoTokenInTheClear) {
    Proxy.SetDefault(ScriptedReply::Tunnel());
    Environment.Set("https_proxy", Proxy.BaseUrl());
    const TTovikApi api(ServiceAt(TestCertificates::kHost));  // a name only the proxy knows
    TApiUser user;
    const std::string token = api.SignIn("demo@example.com", "demo", user);
    int32_t open = 0;
    EXPECT_FALSE(api.Tasks(token, user, open).empty());
    const auto requests = Proxy.Requests();
    ASSERT_EQ(requests.size(), 1u) << "one tunnel for both calls";
    EXPECT_EQ(requests[0].Method, "CONNECT");
    EXPECT_EQ(requests[0].Target, Target());
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));
}

TEST_F(ThroughAProxy, AHostInNoProxyIsReachedDirectly) {
    Proxy.SetDefault(ScriptedReply::Tunnel());
    Environment.Set("HTTPS_PROXY", Proxy.BaseUrl());
    Environment.Set("no_proxy", "example.org,127.0.0.1");
    TApiUser user;
    EXPECT_FALSE(TTovikApi(ServiceAt("127.0.0.1")).SignIn("demo@example.com", "demo", user).empty());
    EXPECT_EQ(Proxy.RequestCount(), 0u);
}

TEST_F(ThroughAProxy, AProxyThatWillNotOpenTheWayIsNamedInTheMessage) {
    struct Row {
        const char* name;
        std::function<std::string(FakeService&)> setUp;  // the proxy's address
        std::string message;
    };
    const std::string unused = "127.0.0.1:" + std::to_string(FakeService::UnusedPort());
    const std::string here = "127.0.0.1:" + std::to_string(Proxy.Port());
    auto refusing = [](int status) {
        return [status](FakeService& proxy) {
            ScriptedReply reply = ScriptedReply::Json(status, "");
            reply.Headers.emplace_back("Proxy-Authenticate", "Basic realm=\"corp\"");
            proxy.SetDefault(reply);
            return proxy.BaseUrl();
        };
    };
    const Row rows[] = {
        {"asks for a password", refusing(407), "TovikTodo has no password that the proxy " + here + " accepts."},
        {"refuses", refusing(403), "Tovik could not be reached through the proxy " + here + " (it answered 403)."},
        {"nothing listens", [&](FakeService&) { return "http://user:secret@" + unused; },
         "Could not reach the proxy " + unused + ". Check the proxy settings."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Environment.Set("https_proxy", row.setUp(Proxy));
        const ETovikApi e = CaptureFailure([&] { TTovikApi(ServiceAt(TestCertificates::kHost)).Get("tasks", "tok"); });
        EXPECT_EQ(e.what(), row.message);
        EXPECT_TRUE(e.IsProxyFailure());
        EXPECT_TRUE(e.NeverConnected());
    }
}
