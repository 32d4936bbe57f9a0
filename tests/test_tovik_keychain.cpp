// Runs against the real secret store (gnome-keyring on the test D-Bus session).
#include <chrono>
#include <filesystem>
#include <string>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "child_process.h"
#include "temp_home.h"
#include "test_accounts.h"
#include "tovik_keychain_protector.h"
#include "tovik_store.h"

using namespace tovik;
using namespace tovik::test;

namespace {

int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

}  // namespace

TEST(KeychainStore, AFreshStoreReadsWhatAnotherWrote) {
    QCoreApplication app(argc, argv);
    TempHome home;
    {
        TAccountStore writer(std::make_shared<TKeychainProtector>());
        writer.Add("secret-token-1", MakeUser(1, "a@x"));
        writer.Add("secret-token-2", MakeUser(2, "b@x"));
    }
    const std::string bytes = home.ReadAccounts();
    EXPECT_EQ(bytes.substr(0, 4), "TVK1");
    EXPECT_EQ(bytes.find("secret-token"), std::string::npos);

    TAccountStore reader(std::make_shared<TKeychainProtector>());
    ASSERT_EQ(reader.Count(), 2);
    EXPECT_EQ(reader.ActiveIndex(), 1);
    EXPECT_EQ(reader.Active().Token, "secret-token-2");
}

TEST(KeychainStore, NoSecretServiceMeansNothingIsWritten) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    QCoreApplication app(argc, argv);
    TempHome home;
    home.WriteAccounts(R"({"accounts":[{"user_id":1,"email":"a@x","token":"t"}],"active":0})");
    const std::string before = home.ReadAccounts();

    TAccountStore store(std::make_shared<TKeychainProtector>());
    ASSERT_EQ(store.Count(), 1);
    std::string bytes;
    EXPECT_FALSE(store.Encrypt("{}", bytes));
    EXPECT_NO_THROW(store.Add("t2", MakeUser(2, "b@x")));
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(home.ReadAccounts(), before);
}

namespace {

// One program's store in a child process, changed one command at a time.
class StoreProgram {
public:
    StoreProgram() : Process_({TOVIK_STORE_CHILD_PATH}, {}, true) {}

    // The program's answer to `command`: "ok ids=... active=... problem=...".
    std::string Do(const std::string& command) {
        if (!Process_.Send(command)) return "not sent";
        const auto answer = Process_.WaitForLine("", std::chrono::seconds(60));
        return answer ? *answer : "no answer";
    }

private:
    ChildProcess Process_;
};

void EraseKey() {
    StoreProgram eraser;
    ASSERT_EQ(eraser.Do("erase-key"), "ok");
}

}  // namespace

// Two programs started together on one HOME: each signs in its own account
// while the other's list in memory is out of date, then each reloads. Both
// accounts stay in the file, under the one key a third start opens.
TEST(KeychainStore, TwoProgramsKeepEachOthersAccounts) {
    struct Run {
        const char* name;
        bool firstRun;
    };
    for (const Run run : {Run{"first run: no key, no file", true}, Run{"later run: key and file exist", false}}) {
        SCOPED_TRACE(run.name);
        TempHome home;
        std::string earlier;
        if (run.firstRun) {
            EraseKey();
        } else {
            StoreProgram before;
            before.Do("start");
            EXPECT_EQ(before.Do("add 1"), "ok ids=1 active=1 problem=");
            earlier = "1,";
        }
        StoreProgram a;
        StoreProgram b;
        // Both have read the key (or found none) and the file before either changes it.
        EXPECT_EQ(a.Do("start").substr(0, 2), "ok");
        EXPECT_EQ(b.Do("start").substr(0, 2), "ok");
        EXPECT_EQ(a.Do("add 7"), "ok ids=" + earlier + "7 active=7 problem=");
        EXPECT_EQ(b.Do("add 8"), "ok ids=" + earlier + "7,8 active=8 problem=");
        const std::string written = home.ReadAccounts();
        EXPECT_EQ(a.Do("reload"), "ok ids=" + earlier + "7,8 active=8 problem=");
        EXPECT_EQ(b.Do("reload"), "ok ids=" + earlier + "7,8 active=8 problem=");
        // A reload that changes nothing leaves the file as it was.
        EXPECT_EQ(home.ReadAccounts(), written);

        StoreProgram third;
        EXPECT_EQ(third.Do("start"), "ok ids=" + earlier + "7,8 active=8 problem=");
        EXPECT_TRUE(std::filesystem::exists(home.AccountsFile()));
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(home.AccountsFile()).parent_path()))
            EXPECT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos) << entry.path();
    }
}
