#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "account_notices.h"
#include "temp_home.h"
#include "test_accounts.h"
#include "tovik_store.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// Makes a new protector on each call; equal seeds have to give equal keys, or one store could not
// open what another sealed. Another seed stands for a foreign key.
std::shared_ptr<TProtector> FixedKey(unsigned char seed = 7) {
    return FixedKeyProtector(seed);
}

TApiUser User(int32_t id, const std::string& email, const std::string& name = "", const std::string& list = "") {
    return MakeUser(id, email, name, list, "pro");
}

// Seals with the default seed, the one the stores here use, so they can open the result. EXPECT is
// used because ASSERT would need a function that returns void.
std::string Sealed(const std::string& text) {
    std::string bytes;
    EXPECT_TRUE(FixedKey()->Encrypt(text, bytes));
    return bytes;
}

// Keeps just the permission bits, so results compare directly with values such as 0600. If stat
// fails, the zeroed struct gives 0, which matches none of the expected modes.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// The active position is pasted in as raw JSON, so a row can ask for "-1" or "7" as easily as "1",
// which makes b@x active.
std::string TwoAccounts(const char* active) {
    return std::string(R"({"accounts":[{"user_id":1,"email":"a@x","token":"ta"},)"
                       R"({"user_id":2,"email":"b@x","name":"B","token":"tb"}],"active":)") +
           active + "}";
}

// Stands for a run in which the key cannot be had. That differs from a wrong key: the file may be
// perfectly good, and the store has to leave it in place.
class NoKeyProtector : public TProtector {
protected:
    bool GetKey(Key&) override { return false; }
};

// Sorted, because a directory iterator gives no particular order and the tests compare by
// position.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Input that cannot be read as accounts gives an empty store with active -1, not an exception.
// With accounts present, a missing or outside active falls back to 0: position 7 of two accounts
// becomes 0. Elements that are not objects are skipped and not counted.
TEST(AccountStore, LoadFallbacks) {
    struct Row {
        const char* name;
        std::string bytes;  // empty with noFile: no file at all
        bool noFile;
        int count;
        int active;
    };
    std::string flipped = Sealed(TwoAccounts("1"));
    // Changes a single bit in the middle of the sealed bytes, which must be enough to make the
    // whole file unreadable.
    flipped[flipped.size() / 2] ^= 0x01;
    const Row rows[] = {
        {"no file", "", true, 0, -1},
        {"empty file", "", false, 0, -1},
        {"garbage", "\x01\x02garbage\xff", false, 0, -1},
        {"sealed, one byte flipped", flipped, false, 0, -1},
        {"sealed with another key",
         [] {
             std::string b;
             // The content is a valid object, so the key is the one thing wrong with this row.
             FixedKey(9)->Encrypt("{}", b);
             return b;
         }(),
         false, 0, -1},
        {"sealed, too short", "TVK1abc", false, 0, -1},
        {"plain text, not json", "{ not json", false, 0, -1},
        {"json array", "[1,2]", false, 0, -1},
        {"accounts missing", R"({"active":0})", false, 0, -1},
        {"accounts an object", R"({"accounts":{"user_id":1},"active":0})", false, 0, -1},
        {"sealed, two accounts, second active", Sealed(TwoAccounts("1")), false, 2, 1},
        {"plain, two accounts, second active", TwoAccounts("1"), false, 2, 1},
        {"active missing", R"({"accounts":[{"user_id":1},{"user_id":2}]})", false, 2, 0},
        {"active -1", TwoAccounts("-1"), false, 2, 0},
        {"active 7", TwoAccounts("7"), false, 2, 0},
        {"active 0 without accounts", R"({"accounts":[],"active":0})", false, 0, -1},
        {"non-object elements skipped", R"({"accounts":[3,{"user_id":5},"x"],"active":0})", false, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new home for each row, since loading may itself move or create files that the next row
        // would find.
        TempHome home;
        if (!row.noFile) home.WriteAccounts(row.bytes);
        TAccountStore store(FixedKey());
        EXPECT_EQ(store.Count(), row.count);
        EXPECT_EQ(store.ActiveIndex(), row.active);
    }
}

// The account is loaded and counted, but without a token it cannot be used, so HasActive is false
// although the position is valid.
TEST(AccountStore, AccountWithoutTokenIsNotUsable) {
    TempHome home;
    home.WriteAccounts(R"({"accounts":[{"user_id":1,"email":"a@x"}],"active":0})");
    TAccountStore store(FixedKey());
    EXPECT_EQ(store.Count(), 1);
    EXPECT_FALSE(store.HasActive());
    EXPECT_EQ(store.Active().Token, "");
}

// A member of the wrong type is not skipped like a non-object element. The constructor throws, and
// the message names both the member and the text it held.
TEST(AccountStore, UnconvertibleMemberFailsWithAClearMessage) {
    TempHome home;
    home.WriteAccounts(R"({"accounts":[{"user_id":"abc"}],"active":0})");
    try {
        TAccountStore store(FixedKey());
        FAIL() << "no failure";
    } catch (const EJsonConversion& e) {
        EXPECT_NE(std::string(e.what()).find("\"user_id\" holds the text \"abc\""), std::string::npos) << e.what();
    }
}

TEST(AccountStore, FreshHomeGetsAnEmptyStoreAndTheFolderOnTheFirstWrite) {
    TempHome home;
    // With a umask of 0 nothing is masked away, so the private modes checked below can come only
    // from the code that creates the folder and the file.
    const mode_t saved = ::umask(0);
    TAccountStore store(FixedKey());
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/.config/TovikTodo")) << "loading creates nothing";
    store.Add("t", User(1, "a@x"));
    ::umask(saved);
    EXPECT_EQ(ModeOf(home.Path() + "/.config/TovikTodo"), 0700u) << "private whatever the umask";
    EXPECT_EQ(ModeOf(home.AccountsFile()), 0600u);
    store.Forget(0);
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.ActiveIndex(), -1);
    EXPECT_FALSE(store.HasActive());
    // A position outside the list yields an empty account, not an error, so callers may ask
    // without checking first.
    EXPECT_EQ(store.Account(-1).UserId, 0);
    EXPECT_EQ(store.Active().Email, "");
    EXPECT_EQ(store.DocumentText(), R"({ "accounts" : [], "active" : -1 })");
}

// Accounts are matched by user id, not by email. The account just added becomes active, whether it
// replaced an entry or was appended.
TEST(AccountStore, AddReplacesInPlaceOrAppends) {
    TempHome home;
    TAccountStore store(FixedKey());
    store.Add("t1", User(1, "a@x"));
    store.Add("t2", User(2, "b@x"));
    EXPECT_EQ(store.ActiveIndex(), 1);
    // User 1 already sits at position 0: the count stays 2, the token and email are replaced
    // there, and the active position moves from 1 to 0.
    store.Add("t1new", User(1, "a2@x", "Ann"));
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(store.ActiveIndex(), 0);
    EXPECT_EQ(store.Account(0).Token, "t1new");
    EXPECT_EQ(store.Account(0).Email, "a2@x");
    store.Add("t3", User(3, "c@x"));
    EXPECT_EQ(store.Count(), 3);
    EXPECT_EQ(store.ActiveIndex(), 2);
    EXPECT_EQ(store.IndexOfUser(3), 2);
    EXPECT_EQ(store.IndexOfUser(4), -1);
}

TEST(AccountStore, PositionsOutsideTheListChangeAndWriteNothing) {
    TempHome home;
    TAccountStore store(FixedKey());
    store.Add("t1", User(1, "a@x"));
    store.Add("t2", User(2, "b@x"));
    const std::string before = home.ReadAccounts();
    struct stat st {};
    ::stat(home.AccountsFile().c_str(), &st);
    const auto mtime = st.st_mtim;
    // Lets the clock move on, so that a rewrite would show in the modification time even if it
    // produced the same bytes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // With two accounts the valid positions are 0 and 1, so these are the nearest ones outside on
    // either side.
    for (int32_t position : {-1, 2}) {
        store.Update(position, User(9, "z@x"));
        store.SwitchTo(position);
        store.Forget(position);
    }
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(store.ActiveIndex(), 1);
    EXPECT_EQ(home.ReadAccounts(), before);
    ::stat(home.AccountsFile().c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_nsec, mtime.tv_nsec);
    EXPECT_EQ(st.st_mtim.tv_sec, mtime.tv_sec);
}

TEST(AccountStore, UpdateKeepsIdAndToken) {
    TempHome home;
    TAccountStore store(FixedKey());
    store.Add("t1", User(1, "a@x"));
    // The id 99 is ignored: Update changes the profile but not which user the entry belongs to.
    // With a name and a list name both set, the title is the list name.
    store.Update(0, User(99, "new@x", "New", "List"));
    TStoredAccount a = store.Account(0);
    EXPECT_EQ(a.UserId, 1);
    EXPECT_EQ(a.Token, "t1");
    EXPECT_EQ(a.Email, "new@x");
    EXPECT_EQ(a.DisplayTitle(), "List");
}

// Forgetting the active account makes position 0 active. Forgetting one before it lowers the
// position by one, so active 2 becomes 1 and still means c@x; one after it changes nothing.
TEST(AccountStore, ForgetChoosesTheNextActive) {
    struct Row {
        int active;
        int forget;
        int expectedActive;
        const char* expectedFirstEmail;
    };
    const Row rows[] = {
        {2, 2, 0, "a@x"},  // last active, forgotten: the first becomes active
        {0, 0, 0, "b@x"},  // first active, forgotten: the former second becomes active
        {0, 2, 0, "a@x"},  // an entry after the active one: the active stays
        {2, 0, 1, "b@x"},  // an entry before the active one: the same account stays active
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.active) + "/" + std::to_string(row.forget));
        TempHome home;
        TAccountStore store(FixedKey());
        store.Add("ta", User(1, "a@x"));
        store.Add("tb", User(2, "b@x"));
        store.Add("tc", User(3, "c@x"));
        // The three adds left position 2 active, so the row's own starting point has to be set.
        store.SwitchTo(row.active);
        store.Forget(row.forget);
        EXPECT_EQ(store.Count(), 2);
        EXPECT_EQ(store.ActiveIndex(), row.expectedActive);
        EXPECT_EQ(store.Account(0).Email, row.expectedFirstEmail);
        // A new store reads the file again, which shows that the new position was written and not
        // just held in memory.
        TAccountStore reloaded(FixedKey());
        EXPECT_EQ(reloaded.ActiveIndex(), row.expectedActive);
    }
    TempHome home;
    TAccountStore store(FixedKey());
    store.Add("ta", User(1, "a@x"));
    store.Forget(0);
    EXPECT_EQ(store.ActiveIndex(), -1);
    std::string text;
    // Forgetting the last account leaves a sealed file with an empty list; the file is not
    // deleted. It is opened here without a store, to see the exact text.
    ASSERT_TRUE(FixedKey()->Decrypt(home.ReadAccounts(), text));
    EXPECT_EQ(text, R"({ "accounts" : [], "active" : -1 })");
}

TEST(AccountStore, PersistThenLoadRoundTrips) {
    TempHome home;
    {
        TAccountStore store(FixedKey());
        // Quotes, a backslash and text outside ASCII would come back changed if escaping on write
        // and reading back did not match.
        store.Add("tok\"1\\", User(1, "a@x", "Zoë \"Q\" Ünal", "Liste · 東京"));
        store.Add("tok2", User(2, "b@x", "B"));
        store.SwitchTo(0);
    }
    // The first store is gone by the end of its block, so everything checked from here on comes
    // from the file.
    TAccountStore store(FixedKey());
    ASSERT_EQ(store.Count(), 2);
    EXPECT_EQ(store.ActiveIndex(), 0);
    EXPECT_TRUE(store.HasActive());
    TStoredAccount a = store.Account(0);
    EXPECT_EQ(a.UserId, 1);
    EXPECT_EQ(a.Name, "Zoë \"Q\" Ünal");
    EXPECT_EQ(a.ListName, "Liste · 東京");
    EXPECT_EQ(a.Plan, "pro");
    EXPECT_EQ(a.Token, "tok\"1\\");
    EXPECT_EQ(store.Account(1).Email, "b@x");
}

TEST(AccountStore, PlainFileIsRewrittenSealedWithOwnerOnlyMode) {
    TempHome home;
    home.WriteAccounts(R"({"accounts":[{"user_id":1,"email":"a@x","token":"plain-secret-token"}],"active":0})");
    ::chmod(home.AccountsFile().c_str(), 0644);
    TAccountStore store(FixedKey());
    ASSERT_TRUE(store.HasActive());
    // This account is active already, yet by the time the call returns the file has to be sealed.
    // Plain text is thus accepted for reading but does not survive a write.
    store.SwitchTo(0);
    const std::string bytes = home.ReadAccounts();
    EXPECT_EQ(bytes.substr(0, 4), "TVK1");
    EXPECT_EQ(bytes.find("plain-secret-token"), std::string::npos);
    // The 0644 the file had before is not carried over to the sealed one.
    EXPECT_EQ(ModeOf(home.AccountsFile()), 0600u);
}

TEST(AccountStore, UnwritableFolderThrowsAndKeepsTheChangeInMemory) {
    if (::geteuid() == 0) {
        // root writes anywhere; a file where the folder should be blocks it.
        TempHome home;
        std::filesystem::create_directories(home.Path() + "/.config");
        // The temporary stream closes at the end of the statement, so the blocking file is
        // complete before the store is made.
        std::ofstream(home.Path() + "/.config/TovikTodo") << "x";
        TAccountStore store(FixedKey());
        // The change is applied in memory before the write is tried, so a caller that catches this
        // still has the account for the rest of the run.
        EXPECT_THROW(store.Add("t", User(1, "a@x")), std::runtime_error);
        EXPECT_EQ(store.Count(), 1);
        EXPECT_TRUE(store.HasActive());
        return;
    }
    TempHome home;
    TAccountStore store(FixedKey());
    ::chmod((home.Path() + "/.config/TovikTodo").c_str(), 0500);
    EXPECT_THROW(store.Add("t", User(1, "a@x")), std::runtime_error);
    EXPECT_EQ(store.Count(), 1);
}

// A file that cannot be read again mid-run keeps the accounts the run holds,
// with the change applied for the run.
TEST(AccountStore, AFileThatCannotBeReadAgainKeepsTheAccountsOfTheRun) {
    TempHome home;
    TAccountStore store(FixedKey());
    store.Add("t1", User(1, "a@x"));
    store.Add("t2", User(2, "b@x"));
    const std::string path = home.AccountsFile();
    std::filesystem::remove(path);
    // A folder in the file's place makes the next read fail for any user, root included, which
    // permissions would not.
    std::filesystem::create_directory(path);
    // Update reads the file again before it applies its change. That read fails, but the new name
    // must still land on the accounts already held.
    EXPECT_THROW(store.Update(1, User(2, "b@x", "Bea")), std::runtime_error);
    ASSERT_EQ(store.Count(), 2);
    EXPECT_TRUE(store.HasActive());
    EXPECT_EQ(store.Active().Token, "t2");
    EXPECT_EQ(store.Account(1).Name, "Bea");
    std::filesystem::remove(path);
}

TEST(AccountStore, KilledWriterLeavesALoadableFile) {
    TempHome home;
    {
        TAccountStore store(FixedKey());
        // Puts user 1 on disk before any writer is killed. The children add other users and forget
        // none, so every later load must find at least one account.
        store.Add("t0", User(1, "a@x"));
    }
    // The fixed seed repeats the same sequence of delays in each run.
    std::mt19937 random(42);
    for (int round = 0; round < 25; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child writes without end until it is killed, so it does not return into the test
        // runner.
        if (child == 0) {
            TAccountStore store(FixedKey());
            // The ids run from 2 to 51 and then repeat: i = 49 gives 51 and i = 50 gives 2 again.
            // The 500-character emails make the file larger, and so each write longer.
            for (int i = 0;; ++i) store.Add("token-" + std::to_string(i), User(2 + i % 50, std::string(500, 'x')));
        }
        // Waits between 2 and about 22 milliseconds, so the kill lands at different stages of
        // loading and writing.
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 20000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        TAccountStore loaded(FixedKey());
        // A half-written file would load as an empty store, as the damaged rows in LoadFallbacks
        // do, so a count of 0 would betray it.
        ASSERT_GE(loaded.Count(), 1) << "round " << round;
        EXPECT_TRUE(loaded.HasActive());
    }
}

TEST(AccountStore, AnythingButARegularFileIsRefused) {
    TempHome home;
    const std::string path = home.AccountsFile();
    // mkfifo does not create missing folders, so the parent has to be there first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    try {
        TAccountStore store(FixedKey());  // would hang reading a FIFO
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("is not a regular file"), std::string::npos) << e.what();
    }
    // The same path is used again, this time for a folder, which must be refused as well.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_THROW(TAccountStore store(FixedKey()), std::runtime_error);
}

// A damaged file is renamed, not deleted or overwritten, and the store starts empty. The next
// write then creates a new accounts.dat beside the old bytes.
TEST(AccountStore, AFileThatWillNeverOpenIsKeptAsideWithANotice) {
    TempHome home;
    std::string flipped = Sealed(TwoAccounts("1"));
    flipped[flipped.size() / 2] ^= 0x01;
    home.WriteAccounts(flipped);
    TAccountStore store(FixedKey());
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.LastRead().Kind, TAccountsRead::EKind::MovedAside);
    const std::string notice = AccountsReadNotice(store.LastRead());
    EXPECT_NE(notice.find("the file was kept as accounts.dat.unreadable-"), std::string::npos) << notice;
    // Add reads the file again before writing, which also replaces LastRead; that is why the
    // notice is gone afterwards.
    store.Add("t", User(1, "a@x"));
    EXPECT_EQ(AccountsReadNotice(store.LastRead()), "") << "told once: the next read finds the new file";
    const auto files = FilesIn(home.Path() + "/.config/TovikTodo");
    // Sorted, these are accounts.dat, the file kept aside and accounts.lock, so files[1] is the
    // one whose name ends in a varying part.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], "accounts.dat");
    EXPECT_EQ(files[2], "accounts.lock");
    std::ifstream kept(home.Path() + "/.config/TovikTodo/" + files[1], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), flipped) << "the old bytes, untouched";
}

TEST(AccountStore, WithoutTheKeyTheFileIsNeverOverwritten) {
    TempHome home;
    const std::string sealed = Sealed(TwoAccounts("1"));
    home.WriteAccounts(sealed);
    TAccountStore store(std::make_shared<NoKeyProtector>());
    EXPECT_EQ(store.Count(), 0);
    EXPECT_NE(AccountsReadNotice(store.LastRead()), "");
    // Add does not throw here although nothing reaches the disk. The caller learns of it through
    // LastWrite, so that result has to be looked at.
    store.Add("t", User(3, "c@x"));
    EXPECT_EQ(store.Count(), 1) << "signed in for this run";
    EXPECT_NE(AccountsWriteProblem(store.LastWrite()), "");
    EXPECT_EQ(home.ReadAccounts(), sealed);
}

// Each change starts by reading the file again. When that read cannot open it, the accounts signed
// in during this run must stay and not give way to an empty list.
TEST(AccountStore, WithoutTheKeyASignInOfThisRunOutlivesLaterChanges) {
    TempHome home;
    const std::string sealed = Sealed(TwoAccounts("1"));
    home.WriteAccounts(sealed);
    TAccountStore store(std::make_shared<NoKeyProtector>());
    store.Add("t", User(3, "c@x"));
    store.Update(0, User(3, "c@x", "Cy"));  // as each good list load does
    ASSERT_EQ(store.Count(), 1) << "still signed in";
    EXPECT_EQ(store.Active().Token, "t");
    EXPECT_EQ(store.Active().Name, "Cy");
    EXPECT_EQ(store.LastWrite().Kind, TAccountsWrite::EKind::FileLeftAlone);
    EXPECT_EQ(home.ReadAccounts(), sealed);
}

TEST(AccountStore, ASymbolicLinkIsWrittenThrough) {
    TempHome home;
    const std::string real = home.Path() + "/elsewhere/accounts-real.dat";
    std::filesystem::create_directories(home.Path() + "/elsewhere");
    std::filesystem::create_directories(home.Path() + "/.config/TovikTodo");
    { std::ofstream(real) << TwoAccounts("0"); }
    // A relative target is resolved from the folder of the link, so two steps up from
    // .config/TovikTodo lead to the home folder.
    std::filesystem::create_symlink("../../elsewhere/accounts-real.dat", home.AccountsFile());
    TAccountStore store(FixedKey());
    ASSERT_EQ(store.Count(), 2);
    store.SwitchTo(1);
    EXPECT_TRUE(std::filesystem::is_symlink(home.AccountsFile())) << "the link stays";
    TAccountStore reader(FixedKey());
    EXPECT_EQ(reader.ActiveIndex(), 1);
    // The target's folder holds just the real file, so no temporary file was left beside it.
    EXPECT_EQ(FilesIn(home.Path() + "/elsewhere"), std::vector<std::string>{"accounts-real.dat"});
}

// A temporary a write still holds (another program's, under way) stays,
// whatever its age; one nobody holds was left by a killed write and goes.
TEST(AccountStore, TemporaryFilesOfKilledWritesAreRemovedInEveryFolder) {
    TempHome home;
    home.WriteAccounts(TwoAccounts("0"));
    struct Row {
        const char* folder;
        std::string file;  // one of the program's own files there
    };
    const std::string hash(32, 'a');
    const Row rows[] = {
        {"/.config/TovikTodo/", "accounts.dat"},
        {"/.cache/TovikTodo/", "list-" + hash + ".dat"},
        {"/.local/share/TovikTodo/", "waiting-" + hash + ".dat"},
    };
    std::vector<int> held;
    for (const Row& row : rows) {
        const std::string folder = home.Path() + row.folder;
        std::filesystem::create_directories(folder);
        for (const std::string& name : {row.file + ".Ab12Cd", row.file + ".held12", row.file + ".unreadable-20260101",
                                        std::string("notes.txt.Ab12Cd")})
            std::ofstream(folder + name) << "x";
        const int fd = ::open((folder + row.file + ".held12").c_str(), O_RDONLY);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        held.push_back(fd);
    }
    TAccountStore store(FixedKey());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder);
        std::vector<std::string> expected = {row.file + ".held12", row.file + ".unreadable-20260101",
                                             "notes.txt.Ab12Cd"};
        if (row.file == "accounts.dat") expected.insert(expected.end(), {"accounts.dat", "accounts.lock"});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FilesIn(home.Path() + row.folder), expected) << "only the abandoned temporary goes";
    }
    for (const int fd : held) ::close(fd);
}

TEST(AccountStore, ADeeplyNestedMemberFailsWithoutCrashing) {
    TempHome home;
    // The text is valid JSON with 100,000 nested arrays where the email should be. Parsing has to
    // get through it, and the conversion then has to fail without running out of stack.
    home.WriteAccounts(R"({"accounts":[{"user_id":1,"email":)" + std::string(100000, '[') + std::string(100000, ']') +
                       "}],\"active\":0}");
    EXPECT_THROW(TAccountStore store(FixedKey()), EJsonConversion);
}

// The kept list is written beside the caller: what reads back is every
// member as it was (defaults too, which the text leaves out), the latest of
// several lists, and nothing of an account forgotten while its write waited.
TEST(KeptList, ReadsBackAsKeptTheLatestWinsAndAForgottenAccountLeavesNoFile) {
    TempHome home;
    TAccountStore store(FixedKey());
    TCachedList list;
    list.User = User(4, "k@x", "Kim \"K\"", "Lists\\Home");
    list.OpenCount = 2;
    list.HasChat = true;
    list.SavedAt = 1767225600;
    // Sets members to values other than their defaults, so one that was dropped on writing or
    // reading would make the comparison fail.
    TTodoItem full;
    full.Id = 41;
    full.Ref = 3;
    full.Title = "Tab\there, quote \" and \xc3\xa9";
    full.Notes = "line\nbreak";
    full.Status = "done";
    full.Urgent = full.Ignored = full.Overdue = full.Snoozed = true;
    full.DueAt = "2026-01-02T09:00:00Z";
    full.DueLabel = "Fri 9:00";
    full.CompletedAt = "2026-01-01T10:00:00Z";
    full.InCalendar = full.CalendarStale = full.LongTerm = true;
    full.ProgressCount = -5;
    full.ProgressNote = "half";
    full.ProgressLabel = "2 of 4";
    full.ProgressBlocks = 2;
    full.ProgressBlocksTotal = 4;
    full.Code = "X1";
    // The second item is all defaults, which the text leaves out and reading has to fill in again.
    list.Items = {full, TTodoItem{}};

    store.Lists().Keep("k@x", TListCache::TextOf(list));
    TCachedList read;
    // Reads straight after Keep without a Flush, so the list has to be found even if its write is
    // still waiting.
    ASSERT_TRUE(store.Lists().Read("k@x", read));
    EXPECT_EQ(read.User.Name, list.User.Name);
    EXPECT_EQ(read.User.ListName, list.User.ListName);
    EXPECT_EQ(read.OpenCount, 2);
    EXPECT_TRUE(read.HasChat);
    EXPECT_EQ(read.SavedAt, list.SavedAt);
    EXPECT_EQ(read.Items, list.Items);

    for (int open = 0; open < 20; ++open) {
        list.OpenCount = open;
        store.Lists().Keep("k@x", TListCache::TextOf(list));
    }
    ASSERT_TRUE(store.Lists().Read("k@x", read));
    // The loop keeps the counts 0 to 19 in quick succession; an earlier write finishing late would
    // show a smaller number here.
    EXPECT_EQ(read.OpenCount, 19) << "the last list asked for is the one kept";

    const std::string path = TListCache::PathFor("k@x");
    for (int round = 0; round < 20; ++round) {
        store.Lists().Keep("k@x", TListCache::TextOf(list));
        store.Lists().Remove("k@x");
        // Waits for the work on this account to finish; without it the check could run before a
        // late write and miss the file coming back.
        store.Lists().Flush("k@x");
        ASSERT_FALSE(std::filesystem::exists(path)) << "a write that waited came back after its account went";
    }
}
