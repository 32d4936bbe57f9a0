// The request core over TLS, against the stand-in service with a throw-away
// authority trusted in place of the system's store.
#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "api_failure.h"
#include "dev_server.h"
#include "scoped_environment.h"
#include "temp_folder.h"
#include "test_certificates.h"
#include "tovik_api.h"

using namespace tovik;
using namespace tovik::test;

namespace {

const TestCertificates& Certificates() {
    return TestCertificates::Get();
}

}  // namespace

// One item is carried through its whole life, so the order matters: its id comes from AddTask, it
// is finished before it is reopened, and it is deleted before SignOut ends the use of the token.
TEST(Tls, TheListAndEveryActionWork) {
    DevServer server(Certificates().Valid());
    // rfind with position 0 can match only at the start, so this is a prefix test. It stops the
    // test from passing over plain HTTP.
    ASSERT_EQ(server.BaseUrl().rfind("https://", 0), 0u) << server.BaseUrl();
    const TTovikApi api(server.BaseUrl());
    TApiUser user;
    const std::string token = api.SignIn("demo@example.com", "demo", user);
    int32_t open = 0;
    EXPECT_FALSE(api.Tasks(token, user, open).empty());
    const TTodoItem added = api.AddTask(token, "over tls", "tomorrow");
    EXPECT_EQ(added.Title, "over tls");
    EXPECT_EQ(api.AddProgress(token, added.Id, "a step", 1).ProgressCount, 1);
    EXPECT_EQ(api.UpdateTask(token, added.Id, "renamed", NotesUnchanged, "", true).Title, "renamed");
    api.SnoozeTask(token, added.Id, "1d");
    EXPECT_EQ(api.CompleteTask(token, added.Id).Status, "done");
    int32_t total = 0;
    EXPECT_FALSE(api.DoneTasks(token, total, 10).empty());
    EXPECT_EQ(api.ReopenTask(token, added.Id).Status, "open");
    api.CopyTask(token, added.Id, "friend@example.com", "have a look");
    api.DeleteTask(token, added.Id);
    api.SetChatEnabled(token, true);
    EXPECT_FALSE(api.Say(token, "hello over tls", 0).Messages.empty());
    EXPECT_FALSE(api.Chat(token, 0).Messages.empty());
    api.SignOut(token);

    TApiUser newcomer;
    ASSERT_TRUE(api.RequestCode("new@example.com"));
    EXPECT_FALSE(api.VerifyCode("new@example.com", server.CodeFor("new@example.com"), newcomer).empty());
}

// SignIn is the first call and the loop makes 49 more, 25 to Chat and 24 to Tasks, so different
// endpoints have to share the connection.
TEST(Tls, FiftyCallsShareOneConnectionAndOneHandshakeUntilTheyAreDropped) {
    DevServer server(Certificates().Valid());
    const TTovikApi api(server.BaseUrl());
    TApiUser user;
    const std::string token = api.SignIn("demo@example.com", "demo", user);
    int32_t open = 0;
    for (int call = 1; call < 50; ++call) {
        if (call % 2)
            api.Chat(token, 0);
        else
            api.Tasks(token, user, open);
    }
    // The shorter text also matches the "new session" line, so the two counts of 1 together mean
    // that the single connection made a full handshake.
    EXPECT_EQ(server.LinesWith("tls connection:"), 1u);
    EXPECT_EQ(server.LinesWith("tls connection: new session"), 1u) << "one full handshake";

    DropKeptConnections();
    api.Chat(token, 0);
    EXPECT_EQ(server.LinesWith("tls connection:"), 2u) << "the kept connection was not used again";
}

TEST(Tls, ACertificateThatDoesNotPassEndsTheCallBeforeTheRequestLeaves) {
    struct Row {
        const char* name;
        DevServerTls tls;
        const char* message;
    };
    const Row rows[] = {
        {"made out for another name", Certificates().OtherName(),
         "The connection to Tovik is not secure: its certificate is for another name."},
        {"expired", Certificates().Expired(), "The connection to Tovik is not secure: its certificate is out of date."},
        {"from an unknown authority", Certificates().UnknownAuthority(),
         "The connection to Tovik is not secure: its certificate is not from an authority this computer trusts."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DevServer server(row.tls);
        // The flag is shared with the call and starts false, so it can still be read after the
        // call has failed.
        auto departed = std::make_shared<std::atomic<bool>>(false);
        const TTovikApi api = TTovikApi(server.BaseUrl()).Abandonable(nullptr, departed);
        const ETovikApi e = CaptureFailure([&] { api.AddTask("tok", "never sent", ""); });
        EXPECT_STREQ(e.what(), row.message);
        EXPECT_TRUE(e.IsCertificateFailure());
        EXPECT_TRUE(e.NeverConnected()) << "counts as no connection made";
        // Zero stands for no HTTP reply at all, as the handshake ended before one could arrive.
        EXPECT_EQ(e.HttpStatus, 0);
        EXPECT_FALSE(*departed) << "no byte of the request was sent";
    }
}

// The keys of TLS sessions would decrypt every call to anyone who can read
// the file the variable names.
TEST(Tls, SessionKeysAreNeverWrittenToAFile) {
    // RTLD_NOLOAD returns a handle only if the library is already in the process and never loads
    // it. The variable has to be set before libcurl starts up, so a run after that would prove
    // nothing.
    if (dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD)) GTEST_SKIP() << "libcurl was loaded before this test";
    const TempFolder folder;
    const std::string keyLog = folder.Path() + "/keys";
    ScopedEnvironment environment;
    environment.Set("SSLKEYLOGFILE", keyLog);
    DevServer server(Certificates().Valid());
    TApiUser user;
    // Signing in forces a TLS handshake, the moment at which keys would be logged.
    TTovikApi(server.BaseUrl()).SignIn("demo@example.com", "demo", user);
    EXPECT_FALSE(std::filesystem::exists(keyLog));
    // The scoped environment is still alive here, so it is not its clean-up that removed the
    // variable: it was cleared on the way to the request.
    EXPECT_EQ(std::getenv("SSLKEYLOGFILE"), nullptr);
}
