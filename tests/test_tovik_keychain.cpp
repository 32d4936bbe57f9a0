// Runs against the real secret store (gnome-keyring on the test D-Bus session).
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <qt6keychain/keychain.h>
#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include "child_process.h"
#include "notification_server.h"
#include "secret_service_key.h"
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
    explicit StoreProgram(std::vector<std::string> options = {}) : Process_(WithPath(std::move(options)), {}, true) {}

    // The program's answer to `command`: "ok ids=... active=... problem=...".
    std::string Do(const std::string& command) {
        if (!Process_.Send(command)) return "not sent";
        const auto answer = Process_.WaitForLine("", std::chrono::seconds(60));
        return answer ? *answer : "no answer";
    }

private:
    static std::vector<std::string> WithPath(std::vector<std::string> options) {
        options.insert(options.begin(), TOVIK_STORE_CHILD_PATH);
        return options;
    }
    ChildProcess Process_;
};

void EraseKey() {
    StoreProgram eraser;
    ASSERT_EQ(eraser.Do("erase-key"), "ok");
}

// A first run has no key; a later one finds the key and user 1 in the file.
// Returns the ids the file holds, each followed by a comma.
std::string Prepare(bool firstRun) {
    if (firstRun) {
        EraseKey();
        return "";
    }
    StoreProgram before;
    before.Do("start");
    EXPECT_EQ(before.Do("add 1"), "ok ids=1 active=1 problem=");
    return "1,";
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
        const std::string earlier = Prepare(run.firstRun);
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

// A start that reads the key before Qt starts opens what another sealed,
// and on a first run the key it makes is the one later starts read.
TEST(KeychainStore, AStartThatReadsTheKeyBeforeQtOpensTheFilesOfTheOthers) {
    for (const bool firstRun : {false, true}) {
        SCOPED_TRACE(firstRun ? "first run: no key, no file" : "later run: key and file exist");
        TempHome home;
        const std::string earlier = Prepare(firstRun);
        StoreProgram early({"--read-key-early"});
        EXPECT_EQ(early.Do("start"), firstRun ? "ok ids= active=0 problem=" : "ok ids=1 active=1 problem=");
        EXPECT_EQ(early.Do("add 2"), "ok ids=" + earlier + "2 active=2 problem=");
        StoreProgram after;
        EXPECT_EQ(after.Do("start"), "ok ids=" + earlier + "2 active=2 problem=");
    }
}

namespace {

// Runs one of the keychain library's jobs on `entry` to its end.
void RunJob(QKeychain::Job* job, const QString& entry) {
    job->setKey(entry);
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
}

}  // namespace

// The direct read finds what the keychain library stored in binary form,
// and leaves every other entry to the library.
TEST(KeychainStore, TheKeyIsReadFromTheSecretServiceAsTheKeychainLibraryStoredIt) {
    QCoreApplication app(argc, argv);
    const QString service = QStringLiteral("TovikTodo-direct-read-test");
    const QString entry = QStringLiteral("accounts-key");
    const QByteArray key(32, '\x5a');
    const struct {
        const char* Name;
        std::optional<QByteArray> Binary;
        std::optional<QString> Text;
        std::optional<QByteArray> Read;
    } cases[] = {
        {"a binary entry of the key's size", key, std::nullopt, key},
        {"one of another size", QByteArray(16, '\x01'), std::nullopt, std::nullopt},
        {"a text entry: the library reads it first", key, QStringLiteral("text"), std::nullopt},
        {"no entry", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RunJob(new QKeychain::DeletePasswordJob(service), entry);
        if (c.Binary) {
            auto* write = new QKeychain::WritePasswordJob(service);
            write->setBinaryData(*c.Binary);
            RunJob(write, entry);
            ASSERT_EQ(write->error(), QKeychain::NoError) << write->errorString().toStdString();
        }
        if (c.Text) {
            auto* write = new QKeychain::WritePasswordJob(service);
            write->setTextData(*c.Text);
            RunJob(write, entry);
        }
        EXPECT_EQ(ReadSecretServiceEntry(service.toStdString(), entry.toStdString(), 32), c.Read);
    }
    RunJob(new QKeychain::DeletePasswordJob(service), entry);
}

TEST(KeychainStore, NoSecretServiceMeansTheDirectReadGivesNothing) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    EXPECT_EQ(ReadSecretServiceEntry("TovikTodo", "accounts-key", 32), std::nullopt);
}

// A service that takes a question and never answers holds the direct read
// no longer than its deadline, whether it is the session or the secret it
// does not give: the keychain library's read follows.
TEST(KeychainStore, AServiceThatNeverAnswersEndsTheDirectReadAtItsDeadline) {
    for (const char* stall : {"open", "secret"}) {
        SCOPED_TRACE(stall);
        PrivateBus bus;
        ChildProcess stalled({"/usr/bin/python3", TOVIK_TESTS_DIR "/stalled_secret_service.py", stall},
                             {"DBUS_SESSION_BUS_ADDRESS=" + bus.Address().toStdString()});
        ASSERT_TRUE(stalled.WaitForLine("ready")) << stalled.Output();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toStdString().c_str(), 1);
        auto read = std::make_shared<std::promise<std::optional<QByteArray>>>();
        std::future<std::optional<QByteArray>> answer = read->get_future();
        std::thread([read] { read->set_value(ReadSecretServiceEntry("TovikTodo", "accounts-key", 32)); }).detach();
        // Well past the deadline of a second, well short of the bus's own 25.
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "still waiting";
        EXPECT_EQ(answer.get(), std::nullopt);
    }
}

// Where the keychain library may keep its entries in KDE's wallet, the
// direct read is not tried.
TEST(SecretServiceKey, IsReadDirectlyOnlyWhereTheKeychainLibraryUsesTheSecretService) {
    const char* variables[] = {"QTKEYCHAIN_BACKEND",  "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                               "KDE_SESSION_VERSION", "SECRET_BACKEND",      "SNAP_NAME"};
    const struct {
        std::vector<std::pair<const char*, const char*>> Set;
        bool Direct;
    } cases[] = {
        {{}, true},
        {{{"XDG_CURRENT_DESKTOP", "GNOME"}}, true},
        {{{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}, {"DESKTOP_SESSION", "ubuntu"}}, true},
        {{{"XDG_CURRENT_DESKTOP", "XFCE"}}, true},
        {{{"XDG_CURRENT_DESKTOP", "KDE"}, {"KDE_SESSION_VERSION", "5"}}, false},
        {{{"DESKTOP_SESSION", "plasma"}}, false},
        {{{"KDE_FULL_SESSION", "true"}}, false},
        // a store named for the library, which only its later versions follow
        {{{"XDG_CURRENT_DESKTOP", "KDE"}, {"QTKEYCHAIN_BACKEND", "libsecret"}}, false},
        {{{"XDG_CURRENT_DESKTOP", "GNOME"}, {"QTKEYCHAIN_BACKEND", "kwallet5"}}, false},
        // libsecret's own file instead of the service
        {{{"SECRET_BACKEND", "file"}}, false},
        {{{"SECRET_BACKEND", "service"}}, true},
        {{{"SECRET_BACKEND", ""}}, true},
        {{{"SNAP_NAME", "tovik"}}, false},
        {{{"SNAP_NAME", ""}}, false},
    };
    for (const auto& c : cases) {
        for (const char* variable : variables) ::unsetenv(variable);
        std::string trace;
        for (const auto& [name, value] : c.Set) {
            ::setenv(name, value, 1);
            trace += std::string(name) + "=" + value + " ";
        }
        EXPECT_EQ(KeychainLibraryUsesSecretService(), c.Direct) << trace;
    }
}
