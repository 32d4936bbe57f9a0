// Runs against the real secret store (gnome-keyring on the test D-Bus session).
#include <QCoreApplication>

#include <gtest/gtest.h>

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
