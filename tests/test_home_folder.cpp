// Where the program keeps its files: a start without a usable home folder
// refuses to run (the real program), and the XDG folders decide where each
// file goes, with the accounts file of earlier versions still read.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "autostart.h"
#include "child_process.h"
#include "scoped_environment.h"
#include "temp_folder.h"
#include "temp_home.h"
#include "test_accounts.h"
#include "tovik_list_cache.h"
#include "tovik_outbox.h"
#include "tovik_paths.h"
#include "tovik_settings.h"
#include "tovik_store.h"

using namespace tovik;
using namespace tovik::test;
namespace fs = std::filesystem;

namespace {

// Every entry under `folder`, as paths from it.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> entries;
    // Folders are listed as well as files, at every depth, and in no set order. A file at
    // folder/a/b gives both "a" and "a/b".
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries.push_back(fs::relative(entry.path(), folder).string());
    return entries;
}

}  // namespace

// Each row runs the real program through a shell that first changes HOME, then checks the whole
// output, the exit status and the folder it was started in.
TEST(HomeFolder, WithoutAUsableHomeTheProgramRefusesToStart) {
    TempFolder start("tovik-start");
    // This one file serves twice: as a HOME that exists but is not a folder, and as the only entry
    // the start folder may hold after each run.
    const std::string file = start.Path() + "/plain-file";
    std::ofstream(file) << "not a folder";
    struct Row {
        const char* name;
        // It is joined with && between the cd and the exec, so it must succeed or the program
        // never starts. In it "$1" is the start folder and "$2" the plain file.
        const char* setHome;  // a shell line run before the program starts
        std::string said;
    };
    const Row rows[] = {
        {"HOME unset", "unset HOME",
         "TovikTodo cannot start: HOME is not set, so there is no folder to keep its files in."},
        {"HOME empty",
         "export HOME=", "TovikTodo cannot start: HOME is not set, so there is no folder to keep its files in."},
        {"HOME relative", "export HOME=home", "TovikTodo cannot start: HOME (home) is not an absolute path."},
        {"HOME a file", "export HOME=\"$2\"", "TovikTodo cannot start: HOME (" + file + ") is not a folder."},
        {"HOME missing", "export HOME=\"$1/gone\"",
         "TovikTodo cannot start: HOME (" + start.Path() + "/gone) is not a folder."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // In a folder of its own, with its standard error read; no display, so no message box.
        ChildProcess program({"/bin/sh", "-c", std::string("cd \"$1\" && ") + row.setHome + " && exec \"$0\" 2>&1",
                              TOVIK_E2E_CLIENT_PATH, start.Path(), file},
                             {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=offscreen"});
        // The match is exact, so a second line or a stray warning fails the row too.
        EXPECT_EQ(program.OutputToEnd(std::chrono::seconds(30)), row.said + "\n");
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(10)), 1);
        // A program that took HOME=home as relative to its working folder, or created the missing
        // "gone" folder, would leave a new entry here.
        EXPECT_EQ(Entries(start.Path()), std::vector<std::string>{"plain-file"}) << "nothing written where it started";
    }
}

TEST(HomeFolder, TheXdgFoldersHoldEachFile) {
    TempHome home;
    struct Row {
        const char* name;
        // The same holds for cache and data. An empty string is a different case: the variable is
        // then set, but to nothing.
        const char* config;  // nullptr: not set
        const char* cache;
        const char* data;
        std::string accounts, lists, waiting, settings, autostart;
    };
    const std::string h = home.Path();
    // The paths are compared as text, so the slash ending "/x/config/" must not show up doubled.
    // The last row covers two relative values and an empty one, and expects the same paths as when
    // none is set.
    const Row rows[] = {
        {"none set", nullptr, nullptr, nullptr, h + "/.config/TovikTodo/accounts.dat", h + "/.cache/TovikTodo",
         h + "/.local/share/TovikTodo", h + "/.config/TovikTodo/settings.ini", h + "/.config/autostart/tovik.desktop"},
        {"each set", "/x/config/", "/x/cache", "/x/data", "/x/config/TovikTodo/accounts.dat", "/x/cache/TovikTodo",
         "/x/data/TovikTodo", "/x/config/TovikTodo/settings.ini", "/x/config/autostart/tovik.desktop"},
        {"relative ones count for nothing", "config", "cache", "", h + "/.config/TovikTodo/accounts.dat",
         h + "/.cache/TovikTodo", h + "/.local/share/TovikTodo", h + "/.config/TovikTodo/settings.ini",
         h + "/.config/autostart/tovik.desktop"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedEnvironment environment;
        // All three variables are either set or removed for every row, so no value from the row
        // before can decide a path.
        const auto set = [&](const char* name, const char* value) {
            value ? environment.Set(name, value) : environment.Remove(name);
        };
        set("XDG_CONFIG_HOME", row.config);
        set("XDG_CACHE_HOME", row.cache);
        set("XDG_DATA_HOME", row.data);
        EXPECT_EQ(TAccountStore::StorePath(), row.accounts);
        EXPECT_EQ(TListCache::Folder(), row.lists);
        EXPECT_EQ(TOutbox::Folder(), row.waiting);
        // Only the folder is checked for a single account's file, so its name is left open here.
        EXPECT_EQ(fs::path(TListCache::PathFor("a@x")).parent_path(), row.lists);
        EXPECT_EQ(fs::path(TOutbox::PathFor("a@x")).parent_path(), row.waiting);
        EXPECT_EQ(SettingsPath().toStdString(), row.settings);
        EXPECT_EQ(AutostartEntryPath().toStdString(), row.autostart);
    }
}

TEST(HomeFolder, AccountsKeptWhereEarlierVersionsKeptThemAreStillRead) {
    TempHome home;
    home.WriteAccounts(R"({"accounts":[{"user_id":1,"email":"a@x","token":"t"}],"active":0})");
    ScopedEnvironment environment;
    const std::string config = home.Path() + "/elsewhere";
    // Set only after the accounts were written, so the store meets a configuration folder that has
    // no accounts file.
    environment.Set("XDG_CONFIG_HOME", config);
    {
        TAccountStore store(FixedKeyProtector());
        ASSERT_EQ(store.Count(), 1) << "read from ~/.config";
        // User 2 is not in the file yet, so the count goes from one to two, and the save has to
        // choose between the old place and the new.
        store.Add("t2", MakeUser(2, "b@x"));
    }
    EXPECT_FALSE(fs::exists(config + "/TovikTodo/accounts.dat")) << "the accounts stay in one file";
    // A new store has nothing in memory from the one above, so a count of two shows that the added
    // account reached the old file.
    EXPECT_EQ(TAccountStore(FixedKeyProtector()).Count(), 2);

    // Once there is a file in the configuration folder, it is the one.
    fs::create_directories(config + "/TovikTodo");
    fs::copy_file(home.AccountsFile(), config + "/TovikTodo/accounts.dat");
    // With the old file gone, the two accounts counted below can only come from the copy.
    fs::remove(home.AccountsFile());
    EXPECT_EQ(TAccountStore::StorePath(), config + "/TovikTodo/accounts.dat");
    EXPECT_EQ(TAccountStore(FixedKeyProtector()).Count(), 2);
}
