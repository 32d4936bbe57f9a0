// Every file the program writes, on a file system that is full or read-only:
// the window that made the write says so, the old file stays as it was, and
// nothing is told as kept that was not. The home folder is a small tmpfs of
// the test's own, in a mount namespace of its own (made in main(), while the
// process has one thread).
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include "accessibility.h"
#include "appearance.h"
#include "autostart.h"
#include "main_form.h"
#include "program_options.h"
#include "sign_in_form.h"
#include "tovik_settings.h"
#include "tovik_theme.h"
#include "ui_fixture.h"

using namespace tovik;
using namespace tovik::test;
namespace fs = std::filesystem;

namespace {

bool gPrivateMounts = false;

void WriteTo(const char* file, const std::string& text) {
    std::ofstream(file) << text;
}

// A mount namespace of this process's own, so that its mounts are nobody
// else's; a user namespace too where the test does not run as root.
bool EnterPrivateMounts() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (uid != 0) {
        WriteTo("/proc/self/setgroups", "deny");
        WriteTo("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        WriteTo("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Every file under `folder` with its bytes.
std::map<std::string, std::string> FilesUnder(const fs::path& folder, const fs::path& leaveOut) {
    std::map<std::string, std::string> files;
    // Lock files hold nothing: a session working from memory may take one.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path() != leaveOut && entry.path().extension() != ".lock")
            files[entry.path().string()] = Slurp(entry.path());
    return files;
}

// A small tmpfs over `folder` for the object's lifetime.
class Tmpfs {
public:
    explicit Tmpfs(std::string folder) : Folder_(std::move(folder)) {
        Mounted_ = ::mount("tmpfs", Folder_.c_str(), "tmpfs", 0, "size=512k,mode=0700") == 0;
    }
    ~Tmpfs() {
        if (Mounted_) ::umount2(Folder_.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool Mounted() const { return Mounted_; }
    fs::path Filler() const { return fs::path(Folder_) / "filler"; }

    // Takes up every free block.
    void Fill() const {
        const int fd = ::open(Filler().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    }
    void MakeReadOnly() const {
        ASSERT_EQ(::mount(nullptr, Folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=512k"), 0)
            << std::strerror(errno);
    }

private:
    std::string Folder_;
    bool Mounted_ = false;
};

const char* kList = R"({"user":{"id":1,"email":"d@x.org","name":"Dana"},"open_count":1,
    "tasks":[{"id":11,"ref":1,"title":"plain"}]})";
const char* kNewerList = R"({"user":{"id":1,"email":"d@x.org","name":"Dana"},"open_count":2,
    "tasks":[{"id":11,"ref":1,"title":"plain"},{"id":12,"ref":2,"title":"newer"}]})";

// A home folder on its own tmpfs, two accounts, the list window of the first
// with its list kept, and the program's two choices.
struct FullHomeFixture {
    TempHome Home;
    Tmpfs Disk{Home.Path()};
    FakeService Service;
    TTovikApi Api{Service.BaseUrl()};
    std::unique_ptr<TAccountStore> Store;
    std::unique_ptr<TfrmMain> List;
    std::unique_ptr<TProgramOptions> Options;

    void Start() {
        Store = std::make_unique<TAccountStore>(FixedKeyProtector());
        Store->Add("tok2", MakeUser(2, "b@x.org"));
        Store->Add("tok", MakeUser(1, "d@x.org", "Dana"));
        Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kList));
        List = std::make_unique<TfrmMain>(nullptr, *Store, Api);
        List->LoadList();
        WindowFixture::WaitIdle(*List);
        Store->Lists().Flush("d@x.org");
        ASSERT_TRUE(SetRemindersOn(true));
        Options = std::make_unique<TProgramOptions>(nullptr, [this](const QString& text) { List->Say(text, true); });
    }
    ~FullHomeFixture() {
        Options.reset();
        List.reset();
        Store.reset();
    }

    // The whole of what the status line says (it may show it cut short).
    QString Status() const { return StatusOf(*List); }
    // The whole of what a status line says: one cut short holds it whole
    // in its accessible name.
    static QString StatusOf(const QWidget& window) {
        auto* line = window.findChild<QLabel*>(QStringLiteral("StatusLabel"));
        if (line->isHidden()) return QString();
        return line->text().endsWith(QChar(0x2026)) ? line->accessibleName() : line->text();
    }
    QAction* Option(const char* name) const {
        for (QAction* action : Options->Actions())
            if (action->objectName() == QLatin1String(name)) return action;
        return nullptr;
    }
};

// Where each file is, for the messages.
QString AccountsPath() {
    return QString::fromStdString(TAccountStore::StorePath());
}
QString ListPath() {
    return QString::fromStdString(TListCache::PathFor("d@x.org"));
}

struct Row {
    const char* name;
    bool readOnly;
    // Made before the fault, where the row needs more than the fixture.
    std::function<void(FullHomeFixture&)> prepare;
    // The write, as a person asks for it; gives the message the window shows.
    std::function<QString(FullHomeFixture&)> act;
    // The message it must be.
    std::function<QString()> expected;
    // Nothing is told as kept that was not.
    std::function<void(FullHomeFixture&)> notKept;
};

// Another account chosen in the Accounts window: its error line.
QString UseSecondAccount(FullHomeFixture& f) {
    TfrmSignIn accounts(nullptr, *f.Store, f.Api, &f.List->Host());
    auto* rows = accounts.findChild<QListWidget*>(QStringLiteral("AccountList"));
    rows->setCurrentRow(f.Store->IndexOfUser(2));
    accounts.findChild<QPushButton*>(QStringLiteral("UseButton"))->click();
    EXPECT_NE(accounts.result(), QDialog::Accepted) << "the window stays, with its message";
    return FullHomeFixture::StatusOf(accounts);
}

void AccountsStayAsTheyWere(FullHomeFixture& f) {
    TAccountStore reread(FixedKeyProtector());
    EXPECT_EQ(reread.Active().UserId, 1) << "the file still has the first account active";
    EXPECT_EQ(f.Store->Active().UserId, 2) << "the switch holds for this run";
}

QString LoadNewerList(FullHomeFixture& f) {
    f.Service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kNewerList));
    f.List->LoadList();
    WindowFixture::WaitIdle(*f.List);
    f.Store->Lists().Flush("d@x.org");
    EXPECT_TRUE(WaitFor([&] { return f.Status().contains(QStringLiteral("could not keep")); }, 5000));
    return f.Status();
}

void KeptListIsTheOld(FullHomeFixture& f) {
    TCachedList kept;
    ASSERT_TRUE(f.Store->Lists().Read("d@x.org", kept));
    EXPECT_EQ(kept.Items.size(), 1u);
    EXPECT_EQ(f.List->Session()->Items().size(), 2u) << "the newer list is on screen all the same";
}

QString TurnRemindersOff(FullHomeFixture& f) {
    f.Option("RemindersOption")->setChecked(false);
    return f.Status();
}

// The choice holds for the run, but the file says what it said.
void RemindersStayOnInTheFile(FullHomeFixture& f) {
    EXPECT_FALSE(f.Option("RemindersOption")->isChecked());
    EXPECT_NE(Slurp(SettingsPath().toStdString()).find("enabled=true"), std::string::npos);
}

QString ChooseDark(FullHomeFixture& f) {
    TAppearance appearance(QDBusConnection::sessionBus());
    appearance.OnNotKept([&f](const QString& text) { f.List->Say(text, true); });
    appearance.MenuAction()->menu()->findChild<QAction*>(QStringLiteral("AppearanceDark"))->trigger();
    return f.Status();
}

QString ToggleStartAtLogin(FullHomeFixture& f) {
    QAction* option = f.Option("StartAtLoginOption");
    option->setChecked(!option->isChecked());
    return f.Status();
}

QString Reason(bool readOnly) {
    return QString::fromUtf8(std::strerror(readOnly ? EROFS : ENOSPC));
}

const Row kRows[] = {
    {"the accounts file, full",
     false,
     {},
     &UseSecondAccount,
     [] { return "Could not save the accounts in " + AccountsPath() + ": " + Reason(false); },
     &AccountsStayAsTheyWere},
    {"the accounts file, read-only",
     true,
     {},
     &UseSecondAccount,
     [] {
         return "Could not lock the accounts with " + QFileInfo(AccountsPath()).absolutePath() +
                "/accounts.lock: " + Reason(true);
     },
     &AccountsStayAsTheyWere},
    {"the kept list, full",
     false,
     {},
     &LoadNewerList,
     [] {
         return "The list is up to date, but this computer could not keep a copy: Could not keep the list in " +
                ListPath() + ": " + Reason(false);
     },
     &KeptListIsTheOld},
    {"the kept list, read-only",
     true,
     {},
     &LoadNewerList,
     [] {
         return "The list is up to date, but this computer could not keep a copy: Could not keep the list in " +
                ListPath() + ": " + Reason(true);
     },
     &KeptListIsTheOld},
    {"the settings, full",
     false,
     {},
     &TurnRemindersOff,
     [] { return "Reminders are off for now, but the choice could not be kept in " + SettingsPath() + "."; },
     &RemindersStayOnInTheFile},
    {"the settings, read-only",
     true,
     {},
     &TurnRemindersOff,
     [] { return "Reminders are off for now, but the choice could not be kept in " + SettingsPath() + "."; },
     &RemindersStayOnInTheFile},
    {"the appearance, full",
     false,
     {},
     &ChooseDark,
     [] { return "The appearance is changed for now, but the choice could not be kept in " + SettingsPath() + "."; },
     [](FullHomeFixture&) { EXPECT_EQ(Slurp(SettingsPath().toStdString()).find("dark"), std::string::npos); }},
    {"the appearance, read-only",
     true,
     {},
     &ChooseDark,
     [] { return "The appearance is changed for now, but the choice could not be kept in " + SettingsPath() + "."; },
     [](FullHomeFixture&) { EXPECT_EQ(Slurp(SettingsPath().toStdString()).find("dark"), std::string::npos); }},
    {"the login entry, full",
     false,
     {},
     &ToggleStartAtLogin,
     [] { return "Could not write " + AutostartEntryPath() + ": " + Reason(false); },
     [](FullHomeFixture& f) {
         EXPECT_FALSE(StartsAtLogin());
         EXPECT_FALSE(f.Option("StartAtLoginOption")->isChecked());
     }},
    {"the login entry, read-only", true,
     [](FullHomeFixture& f) {
         QString error;
         ASSERT_TRUE(SetStartAtLogin(true, QStringLiteral("/usr/bin/tovik"), error)) << error.toStdString();
         f.Options = std::make_unique<TProgramOptions>(nullptr, [&f](const QString& text) { f.List->Say(text, true); });
     },
     &ToggleStartAtLogin, [] { return "Could not remove " + AutostartEntryPath() + "."; },
     [](FullHomeFixture& f) {
         EXPECT_TRUE(StartsAtLogin());
         EXPECT_TRUE(f.Option("StartAtLoginOption")->isChecked());
     }},
};

}  // namespace

TEST(FullDisk, EveryWriteThatFailsSaysSoAndLeavesTheOldFile) {
    if (!gPrivateMounts) GTEST_SKIP() << "no mount namespace of the test's own here";
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        FullHomeFixture f;
        ASSERT_TRUE(f.Disk.Mounted()) << std::strerror(errno);
        f.Start();
        if (row.prepare) row.prepare(f);
        ASSERT_FALSE(f.Status().contains(QStringLiteral("could not"))) << f.Status().toStdString();
        const auto before = FilesUnder(f.Home.Path(), f.Disk.Filler());
        if (row.readOnly)
            f.Disk.MakeReadOnly();
        else
            f.Disk.Fill();

        EXPECT_EQ(row.act(f), row.expected());
        EXPECT_EQ(FilesUnder(f.Home.Path(), f.Disk.Filler()), before) << "every file as it was, and no other";
        row.notKept(f);
    }
}

int main(int argc, char** argv) {
    gPrivateMounts = EnterPrivateMounts();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    RegisterFontSubstitutions();
    InstallAccessibility();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
