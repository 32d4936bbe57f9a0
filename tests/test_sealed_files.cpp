// The sealed files of an account (its waiting changes, its kept list) are
// bound to it: a copy under another account's name, one older than the last
// write, or one left from before the account was added again is never read
// as the account's; files sealed before they were bound are read once.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_home.h"
#include "test_accounts.h"
#include "tovik_store.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// Two accounts as an earlier version of the program left them: no
// generations recorded yet.
const char* kEarlierAccounts = R"({"accounts":[{"user_id":1,"email":"a@x","token":"ta"},)"
                               R"({"user_id":2,"email":"b@x","token":"tb"}],"active":0})";

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TPendingChange Added(const std::string& title) {
    TPendingChange change;
    change.Title = title;
    return change;
}

// The waiting changes of one account as the program sends them: each is
// taken out of the file before it goes.
class Sender {
public:
    Sender(const TOutbox& outbox, std::string email) : Outbox_(outbox), Email_(std::move(email)) {}

    void Keep(const std::string& title) {
        TPendingChanges changes;
        ASSERT_TRUE(Outbox_.Read(Email_, changes));
        changes.push_back(Added(title));
        ASSERT_TRUE(Outbox_.Write(Email_, changes));
    }
    // Sends what waits; false when the file was not the account's to send.
    bool SendAll() {
        for (;;) {
            TPendingChanges changes;
            if (!Outbox_.Read(Email_, changes)) return false;
            if (changes.empty()) return true;
            Sent.push_back(changes.front().Title);
            changes.erase(changes.begin());
            if (!Outbox_.Write(Email_, changes)) return false;
        }
    }

    std::vector<std::string> Sent;

private:
    const TOutbox& Outbox_;
    std::string Email_;
};

}  // namespace

TEST(WaitingChanges, EachIsSentOnceByItsOwnAccountAndNothingIsReplayed) {
    struct Row {
        const char* name;
        // Given the store, the senders of a@x and b@x, and a@x's file: what
        // happens to the file before b@x and then a@x send.
        std::function<void(TAccountStore&, Sender& a, const std::string& aPath)> happen;
        std::vector<std::string> sentByA, sentByB;
        bool setAside;  // a file was refused and kept aside
    };
    const Row rows[] = {
        {"a restored old copy",
         [](TAccountStore&, Sender& a, const std::string& aPath) {
             a.Keep("x");
             a.Keep("y");
             const std::string backup = FileText(aPath);
             ASSERT_TRUE(a.SendAll());
             WriteFile(aPath, backup);
             a.Sent.clear();
         },
         {},
         {},
         true},
        {"a copy under another account's name",
         [](TAccountStore&, Sender& a, const std::string& aPath) {
             a.Keep("x");
             WriteFile(TOutbox::PathFor("b@x"), FileText(aPath));
         },
         {"x"},
         {},
         true},
        {"a file of the old form",
         [](TAccountStore& store, Sender&, const std::string& aPath) {
             std::string sealed;
             ASSERT_TRUE(store.Encrypt(R"({"changes":[{"kind":"add","title":"x","due":""},)"
                                       R"({"kind":"add","title":"y","due":"friday"}]})",
                                       sealed));
             ASSERT_EQ(sealed.substr(0, 4), "TVK1");
             WriteFile(aPath, sealed);
         },
         {"x", "y"},
         {},
         false},
        {"a file of the old form restored after it was read",
         [](TAccountStore& store, Sender& a, const std::string& aPath) {
             std::string sealed;
             ASSERT_TRUE(store.Encrypt(R"({"changes":[{"kind":"add","title":"x","due":""}]})", sealed));
             WriteFile(aPath, sealed);
             TPendingChanges changes;
             ASSERT_TRUE(store.Outbox().Read("a@x", changes));
             EXPECT_EQ(FileText(aPath).substr(0, 4), "TVK2") << "written again, bound";
             ASSERT_TRUE(a.SendAll());
             WriteFile(aPath, sealed);
             a.Sent.clear();
         },
         {},
         {},
         true},
        {"a file from before its account was forgotten and added again",
         [](TAccountStore& store, Sender& a, const std::string& aPath) {
             a.Keep("x");
             const std::string left = FileText(aPath);
             store.Forget(store.IndexOfUser(1));
             store.Add("ta2", MakeUser(1, "a@x"));
             WriteFile(aPath, left);
         },
         {},
         {},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempHome home;
        home.WriteAccounts(kEarlierAccounts);
        TAccountStore store(FixedKeyProtector());
        Sender a(store.Outbox(), "a@x");
        Sender b(store.Outbox(), "b@x");
        const std::string aPath = TOutbox::PathFor("a@x");
        row.happen(store, a, aPath);
        const bool bRead = b.SendAll();
        const bool aRead = a.SendAll();
        EXPECT_EQ(b.Sent, row.sentByB);
        EXPECT_EQ(a.Sent, row.sentByA);
        EXPECT_EQ(!aRead || !bRead, row.setAside);
        const bool keptAside = std::filesystem::exists(aPath + TOutbox::kAsideSuffix) ||
                               std::filesystem::exists(TOutbox::PathFor("b@x") + TOutbox::kAsideSuffix);
        EXPECT_EQ(keptAside, row.setAside) << "refused files are kept aside, not replaced";

        // What is sent from now on is what is kept from now on, once.
        a.Sent.clear();
        a.Keep("later");
        ASSERT_TRUE(a.SendAll());
        ASSERT_TRUE(a.SendAll());
        EXPECT_EQ(a.Sent, std::vector<std::string>{"later"});
    }
}

// Forgetting an account while a program sends its changes leaves that
// program the only one that may send them.
TEST(WaitingChanges, TheRightToSendOutlastsTheAccountBeingForgotten) {
    TempHome home;
    home.WriteAccounts(kEarlierAccounts);
    TAccountStore store(FixedKeyProtector());
    TOutbox::TSendLock sending = TOutbox::TrySendLock("a@x");
    ASSERT_EQ(sending.Kind, TOutbox::TSendLock::TKind::Held);
    store.Forget(store.IndexOfUser(1));
    EXPECT_EQ(TOutbox::TrySendLock("a@x").Kind, TOutbox::TSendLock::TKind::HeldElsewhere);
    sending.Lock.reset();
    EXPECT_EQ(TOutbox::TrySendLock("a@x").Kind, TOutbox::TSendLock::TKind::Held);
}

// A change of the file is made under its lock, or not at all.
TEST(WaitingChanges, WithoutItsLockTheFileIsNotChanged) {
    TempHome home;
    home.WriteAccounts(kEarlierAccounts);
    TAccountStore store(FixedKeyProtector());
    ASSERT_TRUE(store.Outbox().Write("a@x", {Added("kept")}));
    std::string path = TOutbox::PathFor("a@x");
    const std::string lockPath = path.substr(0, path.size() - 4) + ".lock";
    std::filesystem::remove(lockPath);
    std::filesystem::create_directory(lockPath);  // a lock file that cannot be opened
    TPendingChanges changes;
    const TOutboxEdit edit = store.Outbox().Edit(
        "a@x",
        [](TPendingChanges& file) {
            file.push_back(Added("not kept"));
            return true;
        },
        changes);
    EXPECT_FALSE(edit.Written);
    EXPECT_NE(edit.Problem.find("Could not lock the waiting changes with " + lockPath), std::string::npos)
        << edit.Problem;
    std::filesystem::remove(lockPath);
    ASSERT_TRUE(store.Outbox().Read("a@x", changes));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].Title, "kept");
}

TEST(KeptList, ShowsOnlyItsOwnAccountsAndReadsAnOldFormOnce) {
    TempHome home;
    home.WriteAccounts(kEarlierAccounts);
    TAccountStore store(FixedKeyProtector());
    TCachedList list;
    list.User = MakeUser(1, "a@x");
    list.SavedAt = 1767225600;
    list.Items.resize(2);
    const std::string aPath = TListCache::PathFor("a@x");
    const std::string bPath = TListCache::PathFor("b@x");

    std::string oldForm;
    ASSERT_TRUE(store.Encrypt(TListCache::TextOf(list), oldForm));
    WriteFile(aPath, oldForm);
    TCachedList read;
    ASSERT_TRUE(store.Lists().Read("a@x", read)) << "a list kept by an earlier version";
    EXPECT_EQ(read.Items.size(), 2u);
    store.Lists().Flush("a@x");
    EXPECT_EQ(FileText(aPath).substr(0, 4), "TVK2") << "kept again, bound";
    ASSERT_TRUE(store.Lists().Read("a@x", read));

    WriteFile(bPath, FileText(aPath));
    EXPECT_FALSE(store.Lists().Read("b@x", read)) << "another account's list";
    WriteFile(aPath, oldForm);
    EXPECT_FALSE(store.Lists().Read("a@x", read)) << "the old form is read once";
    store.Lists().Keep("a@x", TListCache::TextOf(list));
    EXPECT_TRUE(store.Lists().Read("a@x", read)) << "replaced by the next list kept";
}
