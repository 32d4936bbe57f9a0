// The real tovik binary in an X window against a real tovik-devserver,
// driven with the keyboard and mouse through xdotool.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QCryptographicHash>

#include "child_process.h"
#include "devserver_fixture.h"
#include "fake_service.h"
#include "temp_home.h"
#include "test_accounts.h"
#include "tovik_api.h"
#include "tovik_list_cache.h"
#include "tovik_outbox.h"
#include "tovik_store.h"

using namespace tovik;
using namespace tovik::test;
using namespace std::chrono_literals;

namespace {

// Runs a command to its end and returns its output.
std::string RunToEnd(const std::vector<std::string>& argv, std::chrono::seconds timeout = 20s) {
    ChildProcess command(argv);
    return command.OutputToEnd(timeout);
}

std::string Xdo(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    return RunToEnd(args);
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The program's visible windows, those titled `title` when one is given.
std::vector<std::string> VisibleWindows(const ChildProcess& app, const std::string& title = {}) {
    std::vector<std::string> search = {"search", "--all", "--onlyvisible", "--pid", std::to_string(app.Pid())};
    if (!title.empty()) search.insert(search.end(), {"--name", "^" + title + "$"});
    std::istringstream ids(Xdo(search));
    std::vector<std::string> windows;
    for (std::string id; std::getline(ids, id);) windows.push_back(id);
    return windows;
}

// The program's visible list window (titled "TovikTodo", at least 100 pixels
// wide) or, with `smaller`, its tray icon (an untitled window less than 100
// pixels wide).
std::string VisibleWindowOf(const ChildProcess& app, bool smaller = false) {
    for (const std::string& id : VisibleWindows(app, smaller ? "" : "TovikTodo")) {
        const std::string shape = Xdo({"getwindowgeometry", "--shell", id});
        const auto at = shape.find("WIDTH=");
        if (at == std::string::npos) continue;
        if ((std::stoi(shape.substr(at + 6)) < 100) == smaller) return id;
    }
    return {};
}

// The program's visible window with this title; empty when there is none.
std::string ShownDialog(const ChildProcess& app, const std::string& title) {
    const auto windows = VisibleWindows(app, title);
    return windows.empty() ? std::string() : windows.front();
}

// What `find` returns once it is not empty, or empty after the timeout.
std::string Await(const std::function<std::string()>& find) {
    std::string window;
    WaitUntil([&] { return !(window = find()).empty(); });
    return window;
}

std::string AwaitWindow(const ChildProcess& app, bool smaller = false) {
    return Await([&] { return VisibleWindowOf(app, smaller); });
}

std::string AwaitDialog(const ChildProcess& app, const std::string& title) {
    return Await([&] { return ShownDialog(app, title); });
}

void Screenshot(const std::string& window, const std::string& name) {
    const std::filesystem::path dir = TOVIK_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    RunToEnd({"/usr/bin/import", "-window", window, (dir / (name + ".png")).string()});
}

std::optional<TTodoItem> OpenItem(const TTovikApi& api, const std::string& token, const std::string& title) {
    TApiUser user;
    int32_t count = 0;
    for (const auto& item : api.Tasks(token, user, count))
        if (item.Title == title) return item;
    return std::nullopt;
}

bool HasItem(const TTovikApi& api, const std::string& token, const std::string& title) {
    return OpenItem(api, token, title).has_value();
}

// The bytes of the list a run kept for `home`'s account; empty until a
// load was shown (the window keeps the list right after showing it). The
// folder also holds the instance's socket link and lock, and writes'
// temporaries ("list-….dat.XXXXXX"), none of them a list.
std::string KeptList(const TempHome& home) {
    std::string bytes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(home.Path() + "/.cache/TovikTodo", error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("list-") || !name.ends_with(".dat") || !entry.is_regular_file(error)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    return bytes;
}

// One remembered account, plain, as an accounts file holds it.
std::string OneAccount(const std::string& token = "tok", int32_t id = 1, const std::string& email = "d@x.org") {
    return R"({"accounts":[{"user_id":)" + std::to_string(id) + R"(,"email":")" + email + R"(","token":")" + token +
           R"("}],"active":0})";
}

// The opening the tests share: a fresh home folder (remembering `accounts`
// when given), the program started there on the test's X display, and its
// list window once it shows.
struct Program {
    TempHome Home;
    std::unique_ptr<ChildProcess> Process;
    std::string Window;

    Program() = default;
    explicit Program(const std::string& accounts) { Home.WriteAccounts(accounts); }
    std::vector<std::string> Environment() const { return {"HOME=" + Home.Path(), "QT_QPA_PLATFORM=xcb"}; }
    ChildProcess& App() { return *Process; }
    // Starts the program with `arguments` and `environment` besides the
    // home's; true once its list window shows.
    bool Start(const std::vector<std::string>& arguments = {}, const std::vector<std::string>& environment = {}) {
        std::vector<std::string> argv = {TOVIK_E2E_CLIENT_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> all = Environment();
        all.insert(all.end(), environment.begin(), environment.end());
        Process = std::make_unique<ChildProcess>(argv, all);
        Window = AwaitWindow(*Process);
        return !Window.empty();
    }
};

// The demo account signed in on a fresh stand-in service, remembered in a
// fresh home folder as a plain accounts file.
struct SignedInDemo : Program {
    DevServer Server{TOVIK_E2E_PORT};
    TTovikApi Api{Server.BaseUrl()};
    std::string Token;

    SignedInDemo() {
        TApiUser user;
        Token = Api.SignIn("demo@example.com", "demo", user);
        Remember(user.Id, Token);
    }
    void Remember(int32_t id, const std::string& token) {
        Home.WriteAccounts(OneAccount(token, id, "demo@example.com"));
    }
};

#define NEEDS_DISPLAY() \
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (scripts/test provides Xvfb)"

}  // namespace

TEST(EndToEnd, TypedItemReachesTheServiceAndShowsInTheWindow) {
    NEEDS_DISPLAY();
    SignedInDemo demo;
    ASSERT_TRUE(demo.Start()) << "the list window did not appear";
    ChildProcess& app = demo.App();
    const std::string& window = demo.Window;
    // The first load writes the profile back, sealed: the list came from the service.
    EXPECT_TRUE(WaitUntil([&] { return demo.Home.ReadAccounts().starts_with("TVK1"); }));
    const std::string sealed = demo.Home.ReadAccounts();
    EXPECT_EQ(sealed.find(demo.Token), std::string::npos);
    Screenshot(window, "end-to-end-start");

    Xdo({"windowfocus", "--sync", window});
    Xdo({"type", "--delay", "15", "buy oat milk tomorrow 9am"});
    Xdo({"key", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return HasItem(demo.Api, demo.Token, "buy oat milk"); }))
        << "the typed item did not reach the service";
    Screenshot(window, "end-to-end");
    EXPECT_TRUE(app.Running());
}

TEST(EndToEnd, AnAccountsFileThatCannotBeReadEndsWithAMessage) {
    NEEDS_DISPLAY();
    Program program(R"({"accounts":[{"user_id":"abc","token":"t"}],"active":0})");
    ASSERT_TRUE(program.Start()) << "no message appeared";
    ChildProcess& app = program.App();
    const std::string& window = program.Window;
    Screenshot(window, "start-up-failure");
    Xdo({"windowfocus", "--sync", window});
    Xdo({"key", "Return"});
    EXPECT_EQ(app.WaitForExit(20s), 1);
    EXPECT_NE(program.Home.ReadAccounts().find("\"abc\""), std::string::npos) << "the file is left as it was";
}

TEST(EndToEnd, AStartWithoutAHomeFolderSaysWhyOnTheScreenAndEnds) {
    NEEDS_DISPLAY();
    ChildProcess app({"/bin/sh", "-c", "unset HOME && exec \"$0\" 2>&1", TOVIK_E2E_CLIENT_PATH},
                     {"QT_QPA_PLATFORM=xcb"});
    const std::string box = AwaitWindow(app);
    ASSERT_FALSE(box.empty()) << "no message appeared";
    Screenshot(box, "start-without-home");
    Xdo({"windowfocus", "--sync", box});
    Xdo({"key", "Return"});
    EXPECT_EQ(app.WaitForExit(20s), 1);
    const std::string said = app.OutputToEnd(5s);
    EXPECT_NE(said.find("TovikTodo cannot start: HOME is not set, so there is no folder to keep its files in.\n"),
              std::string::npos)
        << said;
}

TEST(EndToEnd, WithoutATrayARejectedTokenKeepsTheWindowOpen) {
    NEEDS_DISPLAY();
    SignedInDemo demo;
    demo.Remember(1, "not-a-token-the-service-knows");
    ASSERT_TRUE(demo.Start()) << "the list window did not appear";
    ChildProcess& app = demo.App();
    const std::string& window = demo.Window;
    Screenshot(window, "signed-out-without-tray");
    EXPECT_TRUE(WaitUntil([&] { return demo.Home.ReadAccounts().find("not-a-token") == std::string::npos; }))
        << "the rejected account is forgotten";
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(VisibleWindowOf(app).empty()) << "the window stays open";
    EXPECT_TRUE(app.Running());

    Xdo({"windowfocus", "--sync", window});
    Xdo({"key", "ctrl+w"});
    EXPECT_EQ(app.WaitForExit(20s), 0) << "without a tray, closing the window ends the run";
}

TEST(EndToEnd, TheTrayBringsTheWindowBackAddsAnItemAndQuits) {
    NEEDS_DISPLAY();
    ChildProcess tray({"/usr/bin/trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "200",
                       "--height", "32", "--SetDockType", "true"});
    ASSERT_TRUE(WaitUntil([] { return !Xdo({"search", "--class", "^trayer$"}).empty(); })) << "no tray host";
    SignedInDemo demo;
    ASSERT_TRUE(demo.Start()) << "the list window did not appear";
    ChildProcess& app = demo.App();
    const std::string& window = demo.Window;
    const std::string icon = AwaitWindow(app, true);
    ASSERT_FALSE(icon.empty()) << "no tray icon";
    Screenshot("root", "tray-desktop");

    // Closing hides the window; the program goes on.
    Xdo({"windowfocus", "--sync", window});
    Xdo({"key", "ctrl+w"});
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindowOf(app).empty(); })) << "the window did not close";
    EXPECT_TRUE(app.Running());

    // A left click on the icon shows it again.
    Xdo({"mousemove", "--window", icon, "8", "8", "click", "1"});
    ASSERT_FALSE(AwaitWindow(app).empty()) << "a click on the icon did not show the list";

    // "Add an item…" from the icon's menu, then type and press Return.
    Xdo({"windowfocus", "--sync", window});
    Xdo({"key", "ctrl+w"});
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindowOf(app).empty(); }));
    Xdo({"mousemove", "--window", icon, "8", "8", "click", "3"});
    std::this_thread::sleep_for(300ms);  // the menu takes the keyboard once it is mapped
    Xdo({"key", "Down", "Down", "Return"});
    ASSERT_FALSE(AwaitWindow(app).empty()) << "\"Add an item\" did not show the list";
    Xdo({"type", "--delay", "15", "walk the dog"});
    Xdo({"key", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return HasItem(demo.Api, demo.Token, "walk the dog"); }))
        << "the item typed after \"Add an item\" did not reach the service";
    Screenshot(AwaitWindow(app), "tray-added");

    // "Quit TovikTodo", the menu's last entry, ends the program cleanly.
    Xdo({"mousemove", "--window", icon, "8", "8", "click", "3"});
    std::this_thread::sleep_for(300ms);
    Xdo({"key", "Up", "Return"});
    EXPECT_EQ(app.WaitForExit(20s), 0);
}

TEST(EndToEnd, AScreenReaderListsTheItemsAndFinishesOne) {
    NEEDS_DISPLAY();
    const std::string probe = std::string(TOVIK_TEST_SOURCE_DIR) + "/atspi_probe.py";
    if (RunToEnd({"/usr/bin/python3", "-c", "import pyatspi; print('ok')"}).find("ok") == std::string::npos)
        GTEST_SKIP() << "needs python3-pyatspi (scripts/bootstrap installs it)";
    RunToEnd({probe, "start"});  // the registry, before the program registers with it
    SignedInDemo demo;
    ASSERT_TRUE(demo.Start({}, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"}));
    std::string titles;
    EXPECT_TRUE(WaitUntil([&] {
        titles = RunToEnd({probe, "list"});
        return titles.find("Renew the car insurance") != std::string::npos;
    })) << titles;
    for (const char* title : {"Send the quarterly report", "Dentist check-up", "Paint the garden fence"})
        EXPECT_NE(titles.find(title), std::string::npos) << title;

    RunToEnd({probe, "press", "Renew the car insurance"});
    EXPECT_TRUE(WaitUntil([&] { return !HasItem(demo.Api, demo.Token, "Renew the car insurance"); }))
        << "the press action did not finish the item";
}

namespace {

void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"key", "--delay", "60"};
    args.insert(args.end(), keys.begin(), keys.end());
    Xdo(args);
}

void Type(const std::string& text) {
    Xdo({"type", "--delay", "15", text});
}

// Goes back to the composer in the list window and Tabs `tabs` times to a
// header button, presses it with Space and waits for the window titled `title`.
std::string OpenFromHeader(const ChildProcess& app, const std::string& list, int tabs, const std::string& title) {
    Xdo({"windowfocus", "--sync", list});
    std::vector<std::string> keys = {"ctrl+l"};
    keys.insert(keys.end(), static_cast<size_t>(tabs), "Tab");
    keys.push_back("space");
    Keys(keys);
    return AwaitDialog(app, title);
}

// Escape closes the window titled `title`.
bool ClosesWithEscape(const ChildProcess& app, const std::string& title) {
    // With no window manager on the test display, nothing gives a window the
    // keyboard back when a prompt over it closes: a person would be in it.
    const std::string window = ShownDialog(app, title);
    if (!window.empty()) Xdo({"windowfocus", "--sync", window});
    Keys({"Escape"});
    return WaitUntil([&] { return ShownDialog(app, title).empty(); });
}

}  // namespace

TEST(EndToEnd, EveryWindowWorksFromTheKeyboardAlone) {
    NEEDS_DISPLAY();
    SignedInDemo demo;
    ASSERT_TRUE(demo.Start());
    ChildProcess& app = demo.App();
    const std::string& list = demo.Window;
    Xdo({"windowfocus", "--sync", list});

    // The effort dialog, from the first card's menu: Tab into the list,
    // Shift+F10, the third entry; Shift+Tab back to the third block, Space,
    // Tab to the note, type it, Return.
    Keys({"Tab", "shift+F10", "Down", "Down", "Down", "Return"});
    const std::string effort = AwaitDialog(app, "Add effort");
    ASSERT_FALSE(effort.empty()) << "the effort dialog did not open";
    Keys({"shift+Tab", "shift+Tab", "shift+Tab", "space", "Tab", "Tab", "Tab"});
    Type("phoned the bank");
    Screenshot(effort, "keyboard-effort");
    Keys({"Return"});
    EXPECT_TRUE(WaitUntil([&] {
        const auto item = OpenItem(demo.Api, demo.Token, "Send the quarterly report");
        return item && item->ProgressNote == "phoned the bank" && item->ProgressBlocksTotal == 3;
    })) << "the effort did not reach the service";

    // The crossed-off window: Tab round to "Crossed off", Space; Down picks
    // the first row, Tab to "Add or edit a note", Space, type, Return; Escape.
    const std::string done = OpenFromHeader(app, list, 4, "Crossed off");
    ASSERT_FALSE(done.empty()) << "the crossed-off window did not open";
    Keys({"Down", "Tab", "space"});
    ASSERT_FALSE(AwaitDialog(app, "Note").empty()) << "the note prompt did not open";
    Keys({"ctrl+a"});
    Type("kept the receipt");
    Keys({"Return"});
    EXPECT_TRUE(WaitUntil([&] {
        int32_t total = 0;
        for (const auto& item : demo.Api.DoneTasks(demo.Token, total, 100))
            if (item.Notes == "kept the receipt") return true;
        return false;
    })) << "the note did not reach the service";
    Screenshot(done, "keyboard-crossed-off");
    EXPECT_TRUE(ClosesWithEscape(app, "Crossed off")) << "Escape closes it";

    // The chat window: Tab round to "Chat", Space, type, Return, Escape.
    const std::string chat = OpenFromHeader(app, list, 5, "Chat");
    ASSERT_FALSE(chat.empty()) << "the chat window did not open";
    Type("hello from the keyboard");
    Keys({"Return"});
    EXPECT_TRUE(WaitUntil([&] {
        for (const auto& message : demo.Api.Chat(demo.Token, 0).Messages)
            if (message.Body == "hello from the keyboard") return true;
        return false;
    })) << "the message did not reach the service";
    Screenshot(chat, "keyboard-chat");
    EXPECT_TRUE(ClosesWithEscape(app, "Chat")) << "Escape closes it";

    // The accounts window: Tab round to "Accounts", Space, Escape.
    const std::string accounts = OpenFromHeader(app, list, 6, "Accounts");
    ASSERT_FALSE(accounts.empty()) << "the accounts window did not open";
    Screenshot(accounts, "keyboard-accounts");
    EXPECT_TRUE(ClosesWithEscape(app, "Accounts")) << "Escape closes it";
    EXPECT_TRUE(app.Running());
    Screenshot(list, "keyboard-list");
}

namespace {

// A port that takes connections and never answers: the kernel completes
// each connection into the backlog, and nobody ever reads from it.
class SilentPort {
public:
    // The stand-in service of an earlier test may leave the port in
    // TIME_WAIT for up to a minute: the bind is tried until it is free.
    explicit SilentPort(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Listening_ = WaitUntil(
            [&] {
                if (Fd_ >= 0) ::close(Fd_);
                Fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
                int yes = 1;
                ::setsockopt(Fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
                return ::bind(Fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::listen(Fd_, 16) == 0;
            },
            90s);
    }
    ~SilentPort() { ::close(Fd_); }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    bool Listening() const { return Listening_; }

private:
    int Fd_ = -1;
    bool Listening_ = false;
};

}  // namespace

TEST(EndToEnd, ASilentServiceNeverHoldsTheWindowAndQuitEndsAtOnce) {
    NEEDS_DISPLAY();
    Program program(OneAccount("t", 1, "demo@example.com"));
    SilentPort silent(TOVIK_E2E_PORT);
    ASSERT_TRUE(silent.Listening());
    ASSERT_TRUE(program.Start()) << "the list window waited for the service";
    ChildProcess& app = program.App();
    const std::string& window = program.Window;
    Xdo({"windowmove", "--sync", window, "40", "30"});  // it moves while its load is out
    Screenshot(window, "silent-service-busy");
    Xdo({"windowfocus", "--sync", window});
    const auto asked = std::chrono::steady_clock::now();
    Xdo({"key", "ctrl+q"});
    EXPECT_EQ(app.WaitForExit(10s), 0);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    std::cout << "Ctrl+Q to exit with a call out: " << took.count() << " ms\n";
    EXPECT_LT(took, 5s) << "quitting waited for the network";
}

TEST(EndToEnd, TheLastListPaintsFirstWhileTheServiceIsDownAndUpdatesWhenItIsBack) {
    NEEDS_DISPLAY();
    Program program;
    const std::string database = program.Home.Path() + "/service.db";
    std::optional<DevServer> server(std::in_place, TOVIK_E2E_PORT, database);
    TTovikApi api(server->BaseUrl());
    TApiUser user;
    const std::string token = api.SignIn("demo@example.com", "demo", user);
    program.Home.WriteAccounts(OneAccount(token, user.Id, "demo@example.com"));
    const auto cached = [&] { return KeptList(program.Home); };
    {
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(WaitUntil([&] { return !cached().empty(); })) << "the good list was kept";
        Xdo({"windowfocus", "--sync", program.Window});
        Xdo({"key", "ctrl+q"});
        ASSERT_EQ(program.App().WaitForExit(20s), 0);
    }
    const std::string kept = cached();
    EXPECT_EQ(kept.substr(0, 4), "TVK2") << "sealed and bound to its account";
    EXPECT_EQ(kept.find(token), std::string::npos);

    server.reset();  // the service is down for the next start
    ASSERT_TRUE(program.Start());
    const std::string& window = program.Window;
    Screenshot(window, "cached-list-first-paint");

    server.emplace(TOVIK_E2E_PORT, database);  // back
    EXPECT_TRUE(WaitUntil([&] { return cached() != kept; }, 60s)) << "the window did not load the list by itself";
    Screenshot(window, "cached-list-back-online");
    EXPECT_TRUE(program.App().Running());
}

namespace {

// The open items' titles of the account behind `token`.
std::vector<std::string> OpenTitles(const TTovikApi& api, const std::string& token) {
    TApiUser user;
    int32_t count = 0;
    std::vector<std::string> titles;
    for (const auto& item : api.Tasks(token, user, count)) titles.push_back(item.Title);
    return titles;
}

void Click(const std::string& window, int x, int y) {
    Xdo({"mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y)});
    Xdo({"click", "1"});
}

int WindowWidth(const std::string& window) {
    const std::string shape = Xdo({"getwindowgeometry", "--shell", window});
    return std::stoi(shape.substr(shape.find("WIDTH=") + 6));
}

// A tray host on the Xvfb display, for as long as it lives.
struct TrayHost {
    ChildProcess Process{{"/usr/bin/trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                          "200", "--height", "32", "--SetDockType", "true"}};
    bool Ready() const {
        return WaitUntil([] { return !Xdo({"search", "--class", "^trayer$"}).empty(); });
    }
};

// Chooses the last entry of the tray icon's menu, "Quit TovikTodo".
void QuitFromTray(const std::string& icon) {
    Xdo({"mousemove", "--window", icon, "8", "8", "click", "3"});
    std::this_thread::sleep_for(300ms);  // the menu takes the keyboard once it is mapped
    Xdo({"key", "Up", "Return"});
}

// An X display of its own, 1280x800, for as long as the object lives; the
// test's xdotool calls and the programs it starts use it meanwhile.
class SmallDisplay {
public:
    SmallDisplay()
        : Number_(FreeDisplayNumber()),
          Server_({"/usr/bin/Xvfb", ":" + Number_, "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"}) {
        const char* old = std::getenv("DISPLAY");
        if (old) Old_ = old;
        if (WaitUntil([&] { return std::filesystem::exists(SocketOf(Number_)); }))
            ::setenv("DISPLAY", (":" + Number_).c_str(), 1);
    }
    ~SmallDisplay() { ::setenv("DISPLAY", Old_.c_str(), 1); }
    SmallDisplay(const SmallDisplay&) = delete;
    SmallDisplay& operator=(const SmallDisplay&) = delete;

private:
    static std::string SocketOf(const std::string& number) { return "/tmp/.X11-unix/X" + number; }
    // Where Xvfb cannot make its lock files, two servers can land on one
    // display number and the later takes over the earlier's socket: this
    // one takes a number whose socket does not exist yet, above those of
    // the test session's own display.
    static std::string FreeDisplayNumber() {
        for (int n = 100 + ::getpid() % 100; n < 400; ++n)
            if (!std::filesystem::exists(SocketOf(std::to_string(n)))) return std::to_string(n);
        throw std::runtime_error("no free X display number");
    }

    std::string Number_;
    ChildProcess Server_;
    std::string Old_;
};

struct Geometry {
    int x = -1, y = -1, width = 0, height = 0;
};

Geometry GeometryOf(const std::string& window) {
    Geometry g;
    std::istringstream shell(Xdo({"getwindowgeometry", "--shell", window}));
    for (std::string line; std::getline(shell, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (name == "X") g.x = value;
        if (name == "Y") g.y = value;
        if (name == "WIDTH") g.width = value;
        if (name == "HEIGHT") g.height = value;
    }
    return g;
}

}  // namespace

TEST(EndToEnd, MouseAndKeyboardTogether) {
    NEEDS_DISPLAY();
    SignedInDemo demo;
    ASSERT_TRUE(demo.Start());
    ChildProcess& app = demo.App();
    const std::string& list = demo.Window;
    // The window appears before its first load ends; the cards come with it.
    ASSERT_TRUE(WaitUntil([&] { return !KeptList(demo.Home).empty(); })) << "the list was never shown";
    Xdo({"windowfocus", "--sync", list});
    const std::vector<std::string> before = OpenTitles(demo.Api, demo.Token);
    ASSERT_FALSE(before.empty());

    // Each action reloads the list; the next one starts once the window
    // shows (and keeps) the list it reloaded.
    std::string shown = KeptList(demo.Home);
    const auto reloaded = [&] {
        return WaitUntil([&] {
            const std::string now = KeptList(demo.Home);
            if (now == shown) return false;
            shown = now;
            return true;
        });
    };
    // The first card's circle (the card at 16, 94 in the window; the circle at 8..39, 10..41 in it).
    Click(list, 16 + 24, 86 + 8 + 25);
    ASSERT_TRUE(WaitUntil([&] { return !HasItem(demo.Api, demo.Token, before.front()); }))
        << "the click on the circle did not finish the first item";
    ASSERT_TRUE(reloaded()) << "the list was not reloaded after the finish";
    Type("call the dentist tomorrow 9am");
    Keys({"Return"});
    ASSERT_TRUE(WaitUntil([&] { return HasItem(demo.Api, demo.Token, "call the dentist"); }))
        << "the typed item did not reach the service";
    ASSERT_TRUE(reloaded()) << "the list was not reloaded after the add";
    std::vector<std::string> expected(before.begin() + 1, before.end());
    std::vector<std::string> after = OpenTitles(demo.Api, demo.Token);
    std::erase(after, "call the dentist");
    EXPECT_EQ(after, expected) << "exactly one item added and nothing else finished";
    Screenshot(list, "mixed-after-circle-and-typing");

    // The effort dialog from the keyboard, then a click on block 3 and a typed note.
    Keys({"Tab", "shift+F10", "Down", "Down", "Down", "Return"});
    const std::string effort = AwaitDialog(app, "Add effort");
    ASSERT_FALSE(effort.empty()) << "the effort dialog did not open";
    Click(effort, 24 + 64 + 13, 74 + 13);
    Type("phoned the bank");
    Screenshot(effort, "mixed-effort");
    Keys({"Return"});
    EXPECT_TRUE(WaitUntil([&] {
        TApiUser user;
        int32_t count = 0;
        for (const auto& item : demo.Api.Tasks(demo.Token, user, count))
            if (item.ProgressNote == "phoned the bank" && item.ProgressBlocksTotal >= 3) return true;
        return false;
    })) << "the note typed after the click was not sent";
    Screenshot(list, "mixed-list");
    EXPECT_TRUE(app.Running());
}

TEST(EndToEnd, CtrlZBringsBackTheItemFinishedByItsCircle) {
    NEEDS_DISPLAY();
    SignedInDemo demo;
    ASSERT_TRUE(demo.Start());
    ChildProcess& app = demo.App();
    const std::string& list = demo.Window;
    Xdo({"windowfocus", "--sync", list});
    const std::vector<std::string> before = OpenTitles(demo.Api, demo.Token);
    ASSERT_FALSE(before.empty());

    Click(list, 16 + 24, 86 + 8 + 25);
    ASSERT_TRUE(WaitUntil([&] { return !HasItem(demo.Api, demo.Token, before.front()); }))
        << "the click on the circle did not finish the first item";
    Screenshot(list, "undo-offered");
    Keys({"ctrl+z"});
    EXPECT_TRUE(WaitUntil([&] { return OpenTitles(demo.Api, demo.Token) == before; }))
        << "Ctrl+Z did not bring the item back";
    Screenshot(list, "undo-done");
    EXPECT_TRUE(app.Running());
}

// F5 and Ctrl+R reload under the GNOME key theme and under the generic one;
// after chat probes that failed, one click on "Crossed off" opens one window.
TEST(EndToEnd, ReloadKeysAndOneWindowPerClick) {
    NEEDS_DISPLAY();
    for (const std::string desktop : {"GNOME", "X-Generic"}) {
        SCOPED_TRACE(desktop);
        FakeService service(TOVIK_E2E_PORT);
        service.Route("GET", "/api/v1/tasks",
                      ScriptedReply::Json(200, R"({"user":{"id":1,"email":"d@x.org","list_name":"Home"},
                          "open_count":1,"tasks":[{"id":11,"ref":1,"title":"plain"}]})"));
        service.Route("GET", "/api/v1/chat", ScriptedReply::Json(500, R"({"message":"Down."})"));
        service.Route("GET", "/api/v1/tasks/done?limit=100", ScriptedReply::Json(200, R"({"total":0,"tasks":[]})"));
        Program program(OneAccount());
        ASSERT_TRUE(program.Start({}, {"XDG_CURRENT_DESKTOP=" + desktop}));
        ChildProcess& app = program.App();
        const std::string& list = program.Window;
        const auto loads = [&] { return service.Count("GET", "/api/v1/tasks"); };
        ASSERT_TRUE(WaitUntil([&] { return loads() == 1; }));
        Xdo({"windowfocus", "--sync", list});
        size_t expected = loads();
        for (const char* key : {"F5", "ctrl+r"}) {
            Keys({key});
            ++expected;
            EXPECT_TRUE(WaitUntil([&] { return loads() >= expected; })) << key << " did not reload";
        }
        EXPECT_TRUE(WaitUntil([&] { return loads() == expected; }));

        // The "Crossed off" button, 264 pixels from the right edge, 96 wide.
        Click(list, WindowWidth(list) - 264 + 48, 14 + 13);
        const std::string done = AwaitDialog(app, "Crossed off");
        ASSERT_FALSE(done.empty()) << "the crossed-off window did not open";
        Screenshot(done, "one-crossed-off-window-" + desktop);
        Keys({"Escape"});
        ASSERT_TRUE(WaitUntil([&] { return loads() == expected + 1; })) << "closing it reloads the list";
        // A second window would open right after that reload and hold Ctrl+Q back.
        Xdo({"windowfocus", "--sync", list});
        Keys({"ctrl+q"});
        EXPECT_EQ(app.WaitForExit(20s), 0);
        EXPECT_EQ(service.Count("GET", "/api/v1/tasks/done?limit=100"), 1u) << "one click, one window";
    }
}

// Every way the program starts, through the real entry point.
TEST(EndToEnd, EveryWayTheProgramStarts) {
    NEEDS_DISPLAY();
    {
        SCOPED_TRACE("no account: sign-in first, and closing it ends the run");
        DevServer server(TOVIK_E2E_PORT);
        Program program;
        ASSERT_TRUE(program.Start());
        ChildProcess& app = program.App();
        const std::string& signIn = program.Window;
        EXPECT_EQ(VisibleWindows(app).size(), 1u) << "the sign-in window alone";
        Screenshot(signIn, "start-no-account");
        Xdo({"windowfocus", "--sync", signIn});
        Keys({"Escape"});
        EXPECT_EQ(app.WaitForExit(20s), 0);
    }
    const std::string account = OneAccount();
    {
        SCOPED_TRACE("service unreachable, no tray: the window shows why, and closing it ends the run");
        Program program(account);
        ASSERT_TRUE(program.Start());
        ChildProcess& app = program.App();
        const std::string& list = program.Window;
        Screenshot(list, "start-unreachable-without-tray");
        Xdo({"windowfocus", "--sync", list});
        Keys({"ctrl+w"});
        EXPECT_EQ(app.WaitForExit(20s), 0);
    }
    TrayHost tray;
    ASSERT_TRUE(tray.Ready()) << "no tray host";
    {
        SCOPED_TRACE("service unreachable, with a tray: the icon is there, and its Quit ends the run");
        Program program(account);
        ASSERT_TRUE(program.Start());
        ChildProcess& app = program.App();
        const std::string& list = program.Window;
        const std::string icon = AwaitWindow(app, true);
        ASSERT_FALSE(icon.empty()) << "no tray icon after a failed first load";
        Screenshot(list, "start-unreachable-with-tray");
        Xdo({"windowfocus", "--sync", list});
        Keys({"ctrl+w"});
        ASSERT_TRUE(WaitUntil([&] { return VisibleWindowOf(app).empty(); }));
        QuitFromTray(icon);
        EXPECT_EQ(app.WaitForExit(20s), 0);
    }
    {
        SCOPED_TRACE("401 on the first load, a second account remembered, with a tray");
        SignedInDemo demo;
        demo.Home.WriteAccounts(R"({"accounts":[{"user_id":99,"email":"ghost@x.org","name":"Ghost",)"
                                R"("list_name":"Ghost list","token":"not-a-token"},{"user_id":1,)"
                                R"("email":"demo@example.com","token":")" +
                                demo.Token + R"("}],"active":0})");
        ASSERT_TRUE(demo.Start());
        ChildProcess& app = demo.App();
        const std::string& list = demo.Window;
        ASSERT_FALSE(AwaitWindow(app, true).empty()) << "no tray icon";
        EXPECT_TRUE(WaitUntil([&] { return demo.Home.ReadAccounts().find("not-a-token") == std::string::npos; }))
            << "the rejected account is forgotten";
        Xdo({"windowfocus", "--sync", list});
        Type("call mum");
        Keys({"Return"});
        EXPECT_TRUE(WaitUntil([&] { return HasItem(demo.Api, demo.Token, "call mum"); }))
            << "the item went to the account now active";
        Screenshot(list, "start-rejected-with-second-account");
        QuitFromTray(AwaitWindow(app, true));
        EXPECT_EQ(app.WaitForExit(20s), 0);
    }
}

// A crossed-off item with a very long title: its note prompt, with its
// buttons, lies within a 1280x800 screen.
TEST(EndToEnd, TheNotePromptForALongTitleFitsASmallScreen) {
    NEEDS_DISPLAY();
    SmallDisplay display;
    // The port may still be held for a while by the previous test's service's connections.
    std::unique_ptr<FakeService> served;
    WaitUntil(
        [&] {
            try {
                served = std::make_unique<FakeService>(TOVIK_E2E_PORT);
            } catch (const std::runtime_error&) {
            }
            return served != nullptr;
        },
        30s);
    ASSERT_TRUE(served) << "the end-to-end port stayed taken";
    FakeService& service = *served;
    service.Route(
        "GET", "/api/v1/tasks",
        ScriptedReply::Json(
            200, R"({"user":{"id":1,"email":"d@x.org"},"open_count":1,"tasks":[{"id":9,"ref":1,"title":"one"}]})"));
    service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, R"({"exists":false})"));
    std::string words;
    while (words.size() < 499) words += "a long title ";
    words.resize(499);
    for (const std::string& title : {words, std::string(100000, 'x')}) {
        SCOPED_TRACE(title.size());
        service.Route("GET", "/api/v1/tasks/done?limit=100",
                      ScriptedReply::Json(200, R"({"total":1,"tasks":[{"id":5,"ref":1,"title":")" + title + "\"}]}"));
        Program program(OneAccount());
        ASSERT_TRUE(program.Start());
        ChildProcess& app = program.App();
        const std::string& list = program.Window;
        const std::string done = OpenFromHeader(app, list, 4, "Crossed off");
        ASSERT_FALSE(done.empty()) << "the crossed-off window did not open";
        Xdo({"windowfocus", "--sync", done});
        Xdo({"mousemove", "--window", done, "60", "80", "click", "1"});  // the first row
        Keys({"Tab", "space"});
        const std::string prompt = AwaitDialog(app, "Note");
        if (prompt.empty()) Screenshot("root", "note-prompt-missing");
        ASSERT_FALSE(prompt.empty()) << "the note prompt did not open";
        const Geometry at = GeometryOf(prompt);
        EXPECT_GE(at.x, 0);
        EXPECT_GE(at.y, 0);
        EXPECT_LE(at.x + at.width, 1280) << "width " << at.width;
        EXPECT_LE(at.y + at.height, 800) << "height " << at.height;
        Screenshot("root", "note-prompt-" + std::to_string(title.size()));
        Keys({"Escape"});
        EXPECT_TRUE(WaitUntil([&] { return ShownDialog(app, "Note").empty(); }));
    }
}

namespace {

// The running program's socket, where the program puts it for `home`.
std::string InstanceSocket(const std::string& home) {
    const QByteArray key =
        QCryptographicHash::hash(QByteArray::fromStdString(home), QCryptographicHash::Sha256).toHex().left(16);
    return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/TovikTodo/TovikTodo-" + key.toStdString();
}

// True when a process of another user (nobody) is refused at the socket.
bool RefusedToAnotherUser(const std::string& socketPath) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
        const bool refused = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

size_t ItemsTitled(const TTovikApi& api, const std::string& token, const std::string& title) {
    TApiUser user;
    int32_t count = 0;
    size_t n = 0;
    for (const auto& item : api.Tasks(token, user, count)) n += item.Title == title;
    return n;
}

// The visible list window of any program (one started by another start, say), and its process.
pid_t ListWindowProcess() {
    std::string window;
    WaitUntil([&] {
        std::istringstream ids(Xdo({"search", "--onlyvisible", "--name", "^TovikTodo$"}));
        return static_cast<bool>(std::getline(ids, window));
    });
    if (window.empty()) return 0;
    return static_cast<pid_t>(std::stol(Xdo({"getwindowpid", window})));
}

}  // namespace

TEST(EndToEnd, ASecondStartRaisesTheFirstAndEndsOnlyItsUserReachesTheSocket) {
    NEEDS_DISPLAY();
    TrayHost tray;
    ASSERT_TRUE(tray.Ready()) << "no tray host";
    SignedInDemo demo;
    ChildProcess app({TOVIK_E2E_CLIENT_PATH, "--hidden"}, demo.Environment());
    ASSERT_FALSE(AwaitWindow(app, true).empty()) << "no tray icon";
    EXPECT_TRUE(VisibleWindowOf(app).empty()) << "--hidden starts in the tray";

    ChildProcess second({TOVIK_E2E_CLIENT_PATH}, demo.Environment());
    EXPECT_EQ(second.WaitForExit(20s), 0);
    const std::string window = AwaitWindow(app);
    EXPECT_FALSE(window.empty()) << "the second start did not bring the first one's window";
    EXPECT_TRUE(app.Running());
    Screenshot("root", "second-start-raised");

    // The socket sits in a folder of this user's alone, is this user's alone,
    // and a process of another user is refused.
    const std::string socketPath = InstanceSocket(demo.Home.Path());
    struct stat folder {};
    struct stat socketFile {};
    ASSERT_EQ(::lstat((std::string(std::getenv("XDG_RUNTIME_DIR")) + "/TovikTodo").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_uid, ::geteuid());
    EXPECT_EQ(folder.st_mode & 077, 0u) << "the socket's folder is open to others";
    ASSERT_EQ(::lstat(socketPath.c_str(), &socketFile), 0) << socketPath;
    EXPECT_TRUE(S_ISSOCK(socketFile.st_mode));
    EXPECT_EQ(socketFile.st_mode & 077, 0u) << "the socket is open to others";
    if (::geteuid() == 0) {
        EXPECT_TRUE(RefusedToAnotherUser(socketPath)) << "another user reached the socket";
    }

    // A start at login while it runs changes nothing.
    ChildProcess atLogin({TOVIK_E2E_CLIENT_PATH, "--hidden"}, demo.Environment());
    EXPECT_EQ(atLogin.WaitForExit(20s), 0);
    EXPECT_TRUE(app.Running());
}

TEST(EndToEnd, AddFromTheCommandLineWithAndWithoutARunningProgram) {
    NEEDS_DISPLAY();
    SignedInDemo demo;
    // No program runs: the command starts one and adds through it.
    ChildProcess first({TOVIK_E2E_CLIENT_PATH, "--add", "call the dentist", "--due", "tomorrow 9am"},
                       demo.Environment());
    const std::string printed = first.OutputToEnd(90s);
    EXPECT_EQ(first.WaitForExit(5s), 0) << printed;
    EXPECT_NE(printed.find("Added #"), std::string::npos) << printed;
    EXPECT_NE(printed.find("\"call the dentist\", due "), std::string::npos) << printed;
    EXPECT_EQ(ItemsTitled(demo.Api, demo.Token, "call the dentist"), 1u);

    const pid_t started = ListWindowProcess();  // without a tray, it shows its window
    ASSERT_GT(started, 0) << "no program was started";
    struct Ender {
        pid_t pid;
        ~Ender() { ::kill(pid, SIGTERM); }
    } ender{started};

    // It runs now: the next add goes through it, and so does its refusal.
    ChildProcess second({TOVIK_E2E_CLIENT_PATH, "--add", "buy stamps"}, demo.Environment());
    const std::string secondPrinted = second.OutputToEnd(60s);
    EXPECT_EQ(second.WaitForExit(5s), 0) << secondPrinted;
    EXPECT_NE(secondPrinted.find("\"buy stamps\""), std::string::npos) << secondPrinted;
    EXPECT_EQ(ItemsTitled(demo.Api, demo.Token, "buy stamps"), 1u);
    EXPECT_EQ(ItemsTitled(demo.Api, demo.Token, "call the dentist"), 1u);

    ChildProcess refused({TOVIK_E2E_CLIENT_PATH, "--add", "fly to the moon", "--due", "someday perhaps"},
                         demo.Environment());
    refused.OutputToEnd(60s);
    EXPECT_EQ(refused.WaitForExit(5s), 1) << "the service's refusal ends the command with a failure";
    EXPECT_EQ(ItemsTitled(demo.Api, demo.Token, "fly to the moon"), 0u);
    EXPECT_EQ(::kill(started, 0), 0) << "the program runs on";
}

TEST(EndToEnd, QuickAddTypedAndReturnAddsAndCloses) {
    NEEDS_DISPLAY();
    SignedInDemo demo;
    // With no program running, --quick-add starts it with the add window open
    // (and, without a tray, its list window too).
    ChildProcess app({TOVIK_E2E_CLIENT_PATH, "--quick-add"}, demo.Environment());
    const std::string first = AwaitDialog(app, "Add an item");
    ASSERT_FALSE(first.empty()) << "the first start's add window did not open";
    EXPECT_FALSE(AwaitWindow(app).empty());
    Xdo({"windowfocus", "--sync", first});
    Type("feed the cat");
    Keys({"Return"});
    EXPECT_TRUE(WaitUntil([&] { return ItemsTitled(demo.Api, demo.Token, "feed the cat") == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return ShownDialog(app, "Add an item").empty(); })) << "Return closes it";

    // It runs now: the next --quick-add opens the window there and ends.
    ChildProcess command({TOVIK_E2E_CLIENT_PATH, "--quick-add"}, demo.Environment());
    EXPECT_EQ(command.WaitForExit(20s), 0);
    const std::string quickAdd = AwaitDialog(app, "Add an item");
    ASSERT_FALSE(quickAdd.empty()) << "the add window did not open";
    Type("water the plants");  // the caret is in its line
    Screenshot(quickAdd, "quick-add");
    Keys({"Return"});
    EXPECT_TRUE(WaitUntil([&] { return ShownDialog(app, "Add an item").empty(); })) << "Return closes it";
    EXPECT_TRUE(WaitUntil([&] { return ItemsTitled(demo.Api, demo.Token, "water the plants") == 1; }));

    // Escape closes it without adding.
    ChildProcess again({TOVIK_E2E_CLIENT_PATH, "--quick-add"}, demo.Environment());
    EXPECT_EQ(again.WaitForExit(20s), 0);
    ASSERT_FALSE(AwaitDialog(app, "Add an item").empty());
    Type("not this");
    Keys({"Escape"});
    EXPECT_TRUE(WaitUntil([&] { return ShownDialog(app, "Add an item").empty(); })) << "Escape closes it";
    EXPECT_EQ(ItemsTitled(demo.Api, demo.Token, "not this"), 0u);
    EXPECT_TRUE(app.Running());
}

TEST(EndToEnd, WithoutATrayTheChoicesAreInTheHeadersMenu) {
    NEEDS_DISPLAY();
    SignedInDemo demo;
    const std::string config = demo.Home.Path() + "/.config";
    ASSERT_TRUE(demo.Start({}, {"XDG_CONFIG_HOME=" + config}));
    ChildProcess& app = demo.App();
    const std::string& list = demo.Window;

    // From the keyboard: the composer, Tab round to "Accounts", the Menu key, the first entry.
    const auto chooseFromHeaderMenu = [&](int entry) {
        Xdo({"windowfocus", "--sync", list});
        std::vector<std::string> keys = {"ctrl+l", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Menu"};
        keys.insert(keys.end(), static_cast<size_t>(entry), "Down");
        keys.push_back("Return");
        Keys(keys);
    };
    chooseFromHeaderMenu(1);
    EXPECT_TRUE(WaitUntil([&] {
        std::ifstream settings(config + "/TovikTodo/settings.ini");
        std::stringstream text;
        text << settings.rdbuf();
        return text.str().find("enabled=false") != std::string::npos;
    })) << "\"Remind me when items are due\" was not turned off";

    chooseFromHeaderMenu(2);
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(config + "/autostart/tovik.desktop"); }))
        << "\"Start at login\" wrote no entry";
    Screenshot(list, "header-menu-choices");
    chooseFromHeaderMenu(2);
    EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(config + "/autostart/tovik.desktop"); }))
        << "turned off, the entry goes";
    EXPECT_TRUE(app.Running());
}

namespace {

const char* kOneItem = R"({"user":{"id":1,"email":"d@x.org","list_name":"Home"},
    "open_count":1,"tasks":[{"id":11,"ref":1,"title":"plain"}]})";

// The program with one remembered account against `service`, beside a tray.
struct BesideATray : Program {
    TrayHost Tray;

    explicit BesideATray(const std::string& token = "tok") : Program(OneAccount(token)) {}
    bool Start() { return Tray.Ready() && Program::Start(); }
};

}  // namespace

// A change that waits behind a reload still reaches the service after the
// window is closed to the tray: closing a window drops nothing.
TEST(EndToEnd, AFinishQueuedBehindAReloadReachesTheServiceOnceAfterCtrlW) {
    NEEDS_DISPLAY();
    FakeService service(TOVIK_E2E_PORT);
    service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kOneItem));
    service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, R"({"exists":false})"));
    service.Route("POST", "/api/v1/tasks/11/complete", ScriptedReply::Json(200, "{}"));
    BesideATray program;
    ASSERT_TRUE(program.Start()) << "no tray, or no list window";
    ASSERT_TRUE(WaitUntil([&] { return service.Count("GET", "/api/v1/tasks") == 1; }));
    Xdo({"windowfocus", "--sync", program.Window});
    service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kOneItem).After(1500));
    Keys({"F5", "Tab", "space"});  // reload, then finish the first card while the reload is out
    Screenshot(program.Window, "finish-behind-a-reload");
    Keys({"ctrl+w"});
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindowOf(program.App()).empty(); })) << "the window did not close";
    EXPECT_TRUE(WaitUntil([&] { return service.Count("POST", "/api/v1/tasks/11/complete") == 1; }))
        << "the finish was dropped with the window";
    EXPECT_TRUE(WaitUntil([&] { return service.Count("GET", "/api/v1/tasks") >= 3; })) << "and the list reloaded";
    EXPECT_EQ(service.Count("POST", "/api/v1/tasks/11/complete"), 1u) << "once";
    EXPECT_TRUE(program.App().Running());
}

// `tovik --add` while the service holds every call, then Ctrl+Q in the
// window: the command ends at once with an answer that says what became of it.
TEST(EndToEnd, AnAddWhileTheServiceStallsEndsWithAClearAnswerAtQuit) {
    NEEDS_DISPLAY();
    Program program(OneAccount("t"));
    SilentPort silent(TOVIK_E2E_PORT);
    ASSERT_TRUE(silent.Listening());
    ASSERT_TRUE(program.Start());
    ChildProcess& app = program.App();
    const std::string& window = program.Window;
    ChildProcess add({TOVIK_E2E_CLIENT_PATH, "--add", "held item"}, program.Environment());
    std::this_thread::sleep_for(1s);  // the add is in the program's hands
    Xdo({"windowfocus", "--sync", window});
    const auto asked = std::chrono::steady_clock::now();
    Keys({"ctrl+q"});
    EXPECT_EQ(app.WaitForExit(10s), 0);
    const std::string printed = add.OutputToEnd(10s);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s) << "the command waited";
    std::cout << "--add answered at quit: " << printed << "\n";
    EXPECT_TRUE(printed.find("is waiting to be sent to Tovik") != std::string::npos ||
                printed.find("may not have been added") != std::string::npos)
        << printed;
}

// A start whose token the service rejects keeps the window shown beside a
// tray, signed out, so that the person sees why.
TEST(EndToEnd, AStartWithARejectedTokenKeepsTheWindowShownBesideATray) {
    NEEDS_DISPLAY();
    FakeService service(TOVIK_E2E_PORT);
    service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(401, R"({"message":"nope"})"));
    BesideATray program("rejected-token");
    ASSERT_TRUE(program.Start());
    EXPECT_TRUE(WaitUntil([&] { return program.Home.ReadAccounts().find("rejected-token") == std::string::npos; }))
        << "the rejected account is forgotten";
    ASSERT_TRUE(WaitUntil([&] { return service.Count("GET", "/api/v1/tasks") >= 1; }));
    std::this_thread::sleep_for(500ms);  // a window that hides would be gone by now
    EXPECT_FALSE(VisibleWindowOf(program.App()).empty()) << "the window stays, signed out";
    Screenshot(program.Window, "start-up-rejected-beside-a-tray");
    Xdo({"windowfocus", "--sync", program.Window});
    Keys({"ctrl+q"});
    EXPECT_EQ(program.App().WaitForExit(20s), 0);
}

namespace {

const char* kAdasList = R"({"user":{"id":1,"email":"a@x.org","name":"Ada","list_name":"Ada's list","plan":"pro"},
    "open_count":1,"tasks":[{"id":11,"ref":1,"title":"Ada's item"}]})";

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bob, then Ada (active), remembered in the current home and sealed with
// the secret store's key as the program seals them; Bob has a kept list and
// a change waiting to be sent.
void RememberAdaAndBob() {
    TAccountStore store;
    store.Add("bobs-token", MakeUser(2, "b@x.org", "Bob", "Bob's list", "pro"));
    store.Add("adas-token", MakeUser(1, "a@x.org", "Ada", "Ada's list", "pro"));
    TCachedList bobs;
    bobs.User = MakeUser(2, "b@x.org", "Bob", "Bob's list", "pro");
    store.Lists().Keep("b@x.org", TListCache::TextOf(bobs));
    store.Lists().Flush("b@x.org");
    TPendingChange waiting;
    waiting.Title = "Bob's waiting add";
    store.Outbox().Write("b@x.org", {waiting});
}

}  // namespace

// Ada's reload is held by a slow service while, in the Accounts window, she
// is signed out and Bob becomes active; her late answer (a list, or a 401)
// comes while that window is still open. Bob's record, kept list and waiting
// change stay as they were, and nothing of Ada is left on disk.
TEST(EndToEnd, ALateAnswerForAnAccountSignedOutInTheAccountsWindowChangesNothingOfTheOther) {
    NEEDS_DISPLAY();
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication keychain(argc, argv);  // the secret store is asked through it
    FakeService service(TOVIK_E2E_PORT);
    service.Route("GET", "/api/v1/chat", ScriptedReply::Json(200, R"({"exists":false})"));
    struct Row {
        const char* name;
        ScriptedReply late;
    };
    constexpr int kLateMs = 3000;
    for (const Row& row : {Row{"Ada's list", ScriptedReply::Json(200, kAdasList).After(kLateMs)},
                           Row{"a 401", ScriptedReply::Json(401, R"({"message":"nope"})").After(kLateMs)}}) {
        SCOPED_TRACE(row.name);
        service.ClearRequests();
        service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, kAdasList));
        Program program;
        RememberAdaAndBob();
        const std::string bobsList = FileBytes(TListCache::PathFor("b@x.org"));
        const std::string bobsWaiting = FileBytes(TOutbox::PathFor("b@x.org"));
        ASSERT_FALSE(bobsList.empty());
        ASSERT_FALSE(bobsWaiting.empty());
        const auto loads = [&] { return service.Count("GET", "/api/v1/tasks"); };

        ASSERT_TRUE(program.Start());
        ChildProcess& app = program.App();
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(TListCache::PathFor("a@x.org")); }))
            << "Ada's list was never shown";
        // F5 reloads Ada's list; the service holds its answer.
        service.Route("GET", "/api/v1/tasks", row.late);
        Xdo({"windowfocus", "--sync", program.Window});
        Keys({"F5"});
        ASSERT_TRUE(WaitUntil([&] { return loads() == 2; })) << "the reload did not go out";
        const auto held = std::chrono::steady_clock::now();
        // Bob's loads fail meanwhile: whatever changes of his is not his session's doing.
        service.Route("GET", "/api/v1/tasks", ScriptedReply::Json(500, R"({"message":"Down."})"));

        // The Accounts window from the keyboard (no Chat button before it);
        // Ada's row and "Sign out" with the mouse.
        const std::string accounts = OpenFromHeader(app, program.Window, 5, "Accounts");
        ASSERT_FALSE(accounts.empty()) << "the accounts window did not open";
        Screenshot(accounts, "sign-out-race-accounts");
        Click(accounts, 80, 288);   // Ada's row, the second
        Click(accounts, 192, 358);  // "Sign out"
        ASSERT_TRUE(WaitUntil([&] { return !std::filesystem::exists(TListCache::PathFor("a@x.org")); }))
            << "Ada was not signed out";
        ASSERT_TRUE(WaitUntil([&] { return loads() == 3; })) << "Bob's session did not load";
        std::this_thread::sleep_until(held + std::chrono::milliseconds(kLateMs) + 1500ms);
        ASSERT_FALSE(ShownDialog(app, "Accounts").empty()) << "the answer came with the Accounts window open";
        const std::string shot = row.late.Status == 401 ? "401" : "list";
        Screenshot(accounts, "sign-out-race-accounts-after-" + shot);
        Screenshot(program.Window, "sign-out-race-list-after-" + shot);

        EXPECT_EQ(FileBytes(TListCache::PathFor("b@x.org")), bobsList) << "Bob's kept list changed";
        EXPECT_EQ(FileBytes(TOutbox::PathFor("b@x.org")), bobsWaiting) << "Bob's waiting change changed";
        EXPECT_FALSE(std::filesystem::exists(TListCache::PathFor("a@x.org"))) << "Ada's list is back on disk";
        EXPECT_FALSE(std::filesystem::exists(TOutbox::PathFor("a@x.org")));
        TAccountStore stored;
        ASSERT_EQ(stored.Count(), 1) << "Bob alone is remembered";
        const TStoredAccount bob = stored.Active();
        EXPECT_EQ(bob.UserId, 2);
        EXPECT_EQ(bob.Name, "Bob");
        EXPECT_EQ(bob.Email, "b@x.org");
        EXPECT_EQ(bob.ListName, "Bob's list");
        EXPECT_EQ(bob.Token, "bobs-token");
        EXPECT_TRUE(app.Running());
        Keys({"Escape"});
        Xdo({"windowfocus", "--sync", program.Window});
        Keys({"ctrl+q"});
        EXPECT_EQ(app.WaitForExit(20s), 0);
    }
}

namespace {

// What a running program holds, read from /proc.
struct HeldByProcess {
    long RssKb = 0;
    long Descriptors = 0;
    long Threads = 0;
    long Pooled = 0;                   // of the threads, the call workers' (Qt's global pool)
    std::multiset<std::string> Files;  // what the descriptors lead to, and the threads' names
};

HeldByProcess HeldBy(pid_t pid) {
    HeldByProcess held;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) held.RssKb = std::stol(line.substr(6));
        if (line.starts_with("Threads:")) held.Threads = std::stol(line.substr(8));
    }
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(proc + "/fd", error); !error && it != decltype(it)(); ++it) {
        ++held.Descriptors;
        std::error_code unreadable;
        held.Files.insert(std::filesystem::read_symlink(it->path(), unreadable).string());
    }
    for (auto it = std::filesystem::directory_iterator(proc + "/task", error); !error && it != decltype(it)(); ++it) {
        std::ifstream comm(it->path() / "comm");
        std::string name;
        std::getline(comm, name);
        held.Files.insert("thread " + name);
        if (name == "Thread (pooled)") ++held.Pooled;
    }
    return held;
}

std::ostream& operator<<(std::ostream& out, const HeldByProcess& held) {
    return out << "RSS " << held.RssKb << " KiB, " << held.Descriptors << " descriptors, " << held.Threads
               << " threads (" << held.Pooled << " call workers)";
}

// The descriptors open at the end that were not at the start.
std::string OpenedSince(const HeldByProcess& start, const HeldByProcess& end) {
    std::vector<std::string> opened;
    std::set_difference(end.Files.begin(), end.Files.end(), start.Files.begin(), start.Files.end(),
                        std::back_inserter(opened));
    std::string text;
    for (const std::string& file : opened) text += " " + file;
    return text;
}

// The names in the program's folders under `home` that a killed write left.
std::string WaitingFolder(const TempHome& home) {
    const char* data = std::getenv("XDG_DATA_HOME");
    return (data && data[0] == '/' ? std::string(data) : home.Path() + "/.local/share") + "/TovikTodo";
}

std::vector<std::string> TemporariesIn(const TempHome& home) {
    std::vector<std::string> left;
    for (const std::string& folder :
         {home.Path() + "/.config/TovikTodo", home.Path() + "/.cache/TovikTodo", WaitingFolder(home)}) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            const auto dot = name.find(".dat.");
            if (dot != std::string::npos && name.size() == dot + 11) left.push_back(name);
        }
    }
    return left;
}

// Kills every program that runs with `home` as its home folder: those an
// add started when it found none.
int KillProgramsOf(const TempHome& home) {
    int killed = 0;
    const std::string mark = "HOME=" + home.Path();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ignored;
        if (std::filesystem::read_symlink(entry.path() / "exe", ignored).string() != TOVIK_E2E_CLIENT_PATH) continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        const std::string variables(std::istreambuf_iterator<char>(environ), {});
        if (variables.find(mark + '\0') != std::string::npos) killed += ::kill(std::stoi(pid), SIGKILL) == 0;
    }
    return killed;
}

}  // namespace

// A day of running compressed into its refreshes: the chat window open all
// day (a refresh every 5 s) and the list refreshed in the background (every
// 10 minutes), both TOVIK_TEST_PACE times faster, with a message arriving
// every hour. What the program holds at the end of the day is what it held
// an hour in. TOVIK_SOAK_DAYS=N runs N days.
TEST(EndToEnd, ADayWithTheChatOpenLeavesMemoryDescriptorsAndThreadsFlat) {
    NEEDS_DISPLAY();
    constexpr int kPace = 1000;
    const char* daysSet = std::getenv("TOVIK_SOAK_DAYS");
    const int days = daysSet ? std::max(1, std::atoi(daysSet)) : 1;
    const auto hour = std::chrono::milliseconds(3'600'000 / kPace);
    SignedInDemo demo;
    std::vector<std::string> environment = demo.Environment();
    environment.push_back("TOVIK_TEST_PACE=" + std::to_string(kPace));
    // A small quarantine: freed memory goes back to use, as without the sanitizer.
    environment.push_back("ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=1");
    ChildProcess app({TOVIK_E2E_CLIENT_PATH}, environment);
    const std::string list = AwaitWindow(app);
    ASSERT_FALSE(list.empty()) << "the list window did not appear";
    const std::string chat = OpenFromHeader(app, list, 5, "Chat");
    ASSERT_FALSE(chat.empty()) << "the chat window did not open";

    const auto live = [&](int hours) {
        for (int i = 0; i < hours; ++i) {
            std::this_thread::sleep_for(hour);
            demo.Api.Say(demo.Token, "hour " + std::to_string(i), 0);
        }
    };
    live(1);
    const HeldByProcess start = HeldBy(app.Pid());
    std::cout << "soak, an hour in: " << start << "\n";
    for (int day = 0; day < days; ++day) {
        for (int quarter = 1; quarter <= 4; ++quarter) {
            live(6);
            std::cout << "soak, day " << day + 1 << " hour " << quarter * 6 << ": " << HeldBy(app.Pid()) << "\n";
        }
    }
    ASSERT_TRUE(app.Running());
    const HeldByProcess end = HeldBy(app.Pid());
    Screenshot(chat, "soak-chat-at-the-end");
    RecordProperty("rss_start_kib", static_cast<int>(start.RssKb));
    RecordProperty("rss_end_kib", static_cast<int>(end.RssKb));
    // Leaks, not timings: a leak of one descriptor, thread or a few hundred
    // bytes per refresh would show many times over these margins. Calls run
    // on Qt's pool, which starts another worker when a call comes before the
    // last one's worker is back, up to its limit, and keeps them all while
    // calls keep coming; each holds an event descriptor, libcurl's wake-up
    // pair and its share of memory. Those are counted apart.
    const auto own = [](const HeldByProcess& held) { return held.Descriptors - 3 * held.Pooled; };
    EXPECT_LE(own(end), own(start) + 2) << start << " -> " << end << "; opened:" << OpenedSince(start, end);
    EXPECT_LE(end.Threads - end.Pooled, start.Threads - start.Pooled) << start << " -> " << end;
    EXPECT_LE(end.Pooled, std::max(8L, static_cast<long>(std::thread::hardware_concurrency())));
#ifndef __SANITIZE_ADDRESS__
    // Under AddressSanitizer the figure also holds the sanitizer's own record
    // of every allocation, which grows with their number.
    const long addedWorkers = std::max(0L, end.Pooled - start.Pooled);
    EXPECT_LE(end.RssKb, start.RssKb + start.RssKb / 10 + addedWorkers * 6 * 1024) << start << " -> " << end;
#endif
    EXPECT_TRUE(ClosesWithEscape(app, "Chat"));
    Xdo({"windowfocus", "--sync", list});
    Keys({"ctrl+q"});
    EXPECT_EQ(app.WaitForExit(20s), 0);
}

// Adds made while the service is down, each answered as waiting, with the
// program killed at random instants; then a start with the service back.
TEST(EndToEnd, EveryAddAnsweredAsWaitingArrivesOnceThoughTheProgramIsKilledAnyTime) {
    NEEDS_DISPLAY();
    TempHome home;
    const std::string database = home.Path() + "/service.db";
    std::optional<DevServer> server(std::in_place, TOVIK_E2E_PORT, database);
    TTovikApi api(server->BaseUrl());
    TApiUser user;
    const std::string token = api.SignIn("demo@example.com", "demo", user);
    home.WriteAccounts(R"({"accounts":[{"user_id":)" + std::to_string(user.Id) +
                       R"(,"email":"demo@example.com","token":")" + token + R"("}],"active":0})");
    const std::vector<std::string> environment = {"HOME=" + home.Path(), "QT_QPA_PLATFORM=xcb"};
    // The waiting changes live beside the test session's keyring: none left by another test.
    const std::string waitingFolder = WaitingFolder(home);
    std::filesystem::remove_all(waitingFolder);
    {
        // A first run seals the accounts file with the keyring's key.
        ChildProcess first({TOVIK_E2E_CLIENT_PATH}, environment);
        const std::string window = AwaitWindow(first);
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(WaitUntil([&] { return !KeptList(home).empty(); })) << "the list was loaded";
        Xdo({"windowfocus", "--sync", window});
        Xdo({"key", "ctrl+q"});
        ASSERT_EQ(first.WaitForExit(20s), 0);
    }
    server.reset();  // down while the adds are made
    // In every other round a service answers the list but never an add: the
    // kill then comes while waiting adds are being sent.
    const std::string stalledList =
        R"({"user":{"id":)" + std::to_string(user.Id) + R"(,"email":"demo@example.com"},"open_count":0,"tasks":[]})";

    std::mt19937 random(std::random_device{}());
    std::vector<std::string> tried;
    std::vector<std::string> waiting;  // answered as waiting to be sent
    const auto until = std::chrono::steady_clock::now() + 30s;
    for (int round = 0; std::chrono::steady_clock::now() < until; ++round) {
        std::optional<FakeService> stalling;
        if (round % 2) {
            stalling.emplace(TOVIK_E2E_PORT);
            stalling->Route("GET", "/api/v1/tasks", ScriptedReply::Json(200, stalledList));
            stalling->Route("GET", "/api/v1/chat", ScriptedReply::Json(404, "{}"));
            stalling->SetDefault(ScriptedReply::Failing(ScriptedReply::Fault::Stall));
        }
        ChildProcess app({TOVIK_E2E_CLIENT_PATH}, environment);
        ASSERT_FALSE(AwaitWindow(app).empty()) << "round " << round;
        std::vector<std::unique_ptr<ChildProcess>> adds;
        const auto add = [&] {
            tried.push_back("killed " + std::to_string(round) + "." + std::to_string(adds.size()));
            adds.push_back(std::make_unique<ChildProcess>(
                std::vector<std::string>{TOVIK_E2E_CLIENT_PATH, "--add", tried.back()}, environment));
        };
        add();
        adds.back()->WaitForExit(30s);  // the program answers: the next ones race the kill
        for (int n = 0; n < 3; ++n) add();
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 150));
        ::kill(app.Pid(), SIGKILL);
        app.WaitForExit(10s);
        for (size_t n = 0; n < adds.size(); ++n) {
            const std::string printed = adds[n]->OutputToEnd(30s);
            const std::string title = tried[tried.size() - adds.size() + n];
            if (printed.find("\"" + title + "\" is waiting to be sent to Tovik.") != std::string::npos)
                waiting.push_back(title);
        }
        KillProgramsOf(home);  // an add that found the program dead started one of its own
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_FALSE(waiting.empty()) << "some adds were answered before the kill";

    KillProgramsOf(home);
    server.emplace(TOVIK_E2E_PORT, database);  // back
    ChildProcess app({TOVIK_E2E_CLIENT_PATH}, environment);
    const std::string window = AwaitWindow(app);
    ASSERT_FALSE(window.empty());
    // How many items of each title the service holds.
    const auto counts = [&] {
        std::map<std::string, size_t> titles;
        TApiUser seen;
        int32_t open = 0;
        for (const auto& item : api.Tasks(token, seen, open)) ++titles[item.Title];
        return titles;
    };
    std::string missing;
    const auto arrived = [&] {
        missing.clear();
        const auto held = counts();
        for (const std::string& title : waiting)
            if (!held.contains(title)) missing += title + "; ";
        return missing.empty();
    };
    int asked = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (const std::string& id : VisibleWindows(app, "TovikTodo"))
                if (id != window) {
                    if (asked++ == 0) Screenshot(id, "send-again-question");
                    Xdo({"windowfocus", "--sync", id});
                    // Return goes to the focused window: only to the question.
                    if (Xdo({"getwindowfocus"}).find(id) == 0) Xdo({"key", "Return"});
                }
            return arrived();
        },
        60s))
        << "every add answered as waiting arrives; missing: " << missing;
    Screenshot(window, "killed-adds-sent");
    std::this_thread::sleep_for(2s);  // nothing more comes
    const auto held = counts();
    for (const std::string& title : tried) {
        const size_t count = held.contains(title) ? held.at(title) : 0;
        const bool answered = std::find(waiting.begin(), waiting.end(), title) != waiting.end();
        EXPECT_EQ(count, answered ? 1u : count) << title;
        EXPECT_LE(count, 1u) << title << ": never twice";
    }
    EXPECT_EQ(TemporariesIn(home), std::vector<std::string>{}) << "no temporary file is left";
    std::cout << waiting.size() << " of " << tried.size() << " adds were answered as waiting; " << asked
              << " questions answered\n";
    Xdo({"windowfocus", "--sync", window});
    Xdo({"key", "ctrl+q"});
    EXPECT_EQ(app.WaitForExit(20s), 0);
}

TEST(EndToEnd, UnderX11ASecondStartHandsItsStartupIdToTheWindow) {
    NEEDS_DISPLAY();
    SignedInDemo demo;
    ChildProcess app({TOVIK_E2E_CLIENT_PATH}, demo.Environment());
    const std::string window = AwaitWindow(app);
    ASSERT_FALSE(window.empty());
    // The desktop file's StartupWMClass names the window's class.
    EXPECT_NE(RunToEnd({"/usr/bin/xprop", "-id", window, "WM_CLASS"}).find("\"TovikTodo\""), std::string::npos);

    std::vector<std::string> environment = demo.Environment();
    environment.push_back("DESKTOP_STARTUP_ID=launcher-7-host-tovik-0_TIME4242");
    ChildProcess second({TOVIK_E2E_CLIENT_PATH}, environment);
    EXPECT_EQ(second.WaitForExit(20s), 0);
    EXPECT_TRUE(WaitUntil([&] {
        return RunToEnd({"/usr/bin/xprop", "-id", window, "_NET_STARTUP_ID"})
                   .find("launcher-7-host-tovik-0_TIME4242") != std::string::npos;
    })) << "the window does not carry the start's startup id";
}

namespace {

// What the program shows, through the accessibility bus: the name of each
// window, label and button, one a line.
std::string ShownTexts() {
    return RunToEnd({std::string(TOVIK_TEST_SOURCE_DIR) + "/atspi_probe.py", "texts"});
}

// Waits until the program shows a text that `pattern` finds, and gives it.
std::string AwaitShownText(const std::string& pattern) {
    const std::regex wanted(pattern);
    std::string found;
    WaitUntil([&] {
        std::istringstream lines(ShownTexts());
        for (std::string line; std::getline(lines, line);)
            if (std::regex_search(line, wanted)) return !(found = line).empty();
        return false;
    });
    return found;
}

bool HasAccessibilityBus() {
    return RunToEnd({"/usr/bin/python3", "-c", "import pyatspi; print('ok')"}).find("ok") != std::string::npos;
}

}  // namespace

// Under LANGUAGE=de and a German locale every window speaks German, and the
// lines with a time give it as the locale writes it: the kept list's
// "Aktualisiert um 18:14" while the service hangs, "Offline seit 18:14"
// once it is gone.
TEST(EndToEnd, InGermanEveryWindowSpeaksGermanWithTheLocalesClock) {
    NEEDS_DISPLAY();
    if (!HasAccessibilityBus()) GTEST_SKIP() << "needs python3-pyatspi (scripts/bootstrap installs it)";
    RunToEnd({std::string(TOVIK_TEST_SOURCE_DIR) + "/atspi_probe.py", "start"});
    TempHome home;
    std::optional<DevServer> server(std::in_place, TOVIK_E2E_PORT, home.Path() + "/service.db");
    TTovikApi api(server->BaseUrl());
    TApiUser user;
    const std::string token = api.SignIn("demo@example.com", "demo", user);
    home.WriteAccounts(R"({"accounts":[{"user_id":)" + std::to_string(user.Id) +
                       R"(,"email":"demo@example.com","token":")" + token + R"("}],"active":0})");
    const std::vector<std::string> environment = {"HOME=" + home.Path(), "QT_QPA_PLATFORM=xcb", "LANGUAGE=de",
                                                  "LC_ALL=de_DE.UTF-8", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"};
    {
        // The command line's own words, before any window.
        ChildProcess help({TOVIK_E2E_CLIENT_PATH, "--help"}, environment);
        const std::string words = help.OutputToEnd(20s);
        for (const char* german : {"TovikTodo: Ihre offenen Einträge, mit Erinnerungen.",
                                   "Startet im Infobereich, ohne das Listenfenster zu zeigen."})
            EXPECT_NE(words.find(german), std::string::npos) << german << " not in\n" << words;
    }
    {
        ChildProcess app({TOVIK_E2E_CLIENT_PATH}, environment);
        const std::string list = AwaitWindow(app);
        ASSERT_FALSE(list.empty());
        EXPECT_NE(AwaitShownText("^\\d+ offen"), "") << ShownTexts();
        Screenshot(list, "german-list");
        const struct {
            int tabs;
            const char* title;
        } windows[] = {{4, "Abgehakt"}, {5, "Chat"}, {6, "Konten"}, {2, "Fälligkeit"}};
        for (const auto& window : windows) {
            SCOPED_TRACE(window.title);
            const std::string shown = OpenFromHeader(app, list, window.tabs, window.title);
            ASSERT_FALSE(shown.empty()) << "it did not open";
            std::this_thread::sleep_for(300ms);  // its answer painted
            Screenshot(shown, std::string("german-") + window.title);
            const std::string texts = ShownTexts();
            for (const char* english : {"Crossed off", "Accounts", "Close", "Cancel", "Due date", "Turn chat"})
                EXPECT_EQ(texts.find(english), std::string::npos) << english << " in\n" << texts;
            EXPECT_TRUE(ClosesWithEscape(app, window.title));
        }
        Xdo({"windowfocus", "--sync", list});
        Keys({"Tab", "shift+F10", "Down", "Down", "Down", "Return"});
        const std::string effort = AwaitDialog(app, "Aufwand eintragen");
        ASSERT_FALSE(effort.empty()) << "the effort dialog did not open";
        Screenshot(effort, "german-effort");
        EXPECT_TRUE(ClosesWithEscape(app, "Aufwand eintragen"));
        Xdo({"windowfocus", "--sync", list});
        Keys({"ctrl+q"});
        ASSERT_EQ(app.WaitForExit(20s), 0);
    }
    {
        // A service that hangs, until the end of this scope: the kept list
        // shows while its load is out.
        struct Hung {
            DevServer& Server;
            ~Hung() { Server.Resume(); }
        } hung{*server};
        server->Pause();
        ChildProcess app({TOVIK_E2E_CLIENT_PATH}, environment);
        const std::string list = AwaitWindow(app);
        ASSERT_FALSE(list.empty());
        EXPECT_NE(AwaitShownText("^Aktualisiert um \\d\\d:\\d\\d – wird geprüft…$"), "") << ShownTexts();
        Screenshot(list, "german-kept-list");
        Xdo({"windowfocus", "--sync", list});
        Keys({"ctrl+q"});
        EXPECT_EQ(app.WaitForExit(20s), 0);
    }
    server.reset();
    ChildProcess app({TOVIK_E2E_CLIENT_PATH}, environment);
    const std::string list = AwaitWindow(app);
    ASSERT_FALSE(list.empty());
    EXPECT_NE(AwaitShownText("^Offline seit \\d\\d:\\d\\d\\. Die Liste wird im letzten bekannten Stand gezeigt\\.$"),
              "")
        << ShownTexts();
    Screenshot(list, "german-offline");
    Xdo({"windowfocus", "--sync", list});
    Keys({"ctrl+q"});
    EXPECT_EQ(app.WaitForExit(20s), 0);
}

// Right to left, the header, the composer and the cards are mirrored, and a
// click on a card's circle, now at its right edge, still finishes its item.
TEST(EndToEnd, RightToLeftTheCirclesStillFinishTheirItems) {
    NEEDS_DISPLAY();
    SignedInDemo demo;
    std::vector<std::string> environment = demo.Environment();
    environment.push_back("LANGUAGE=ar_XB");
    ChildProcess app({TOVIK_E2E_CLIENT_PATH}, environment);
    const std::string list = AwaitWindow(app);
    ASSERT_FALSE(list.empty());
    Xdo({"windowfocus", "--sync", list});
    const std::vector<std::string> before = OpenTitles(demo.Api, demo.Token);
    ASSERT_FALSE(before.empty());
    std::this_thread::sleep_for(300ms);
    Screenshot(list, "right-to-left-list");
    // The first card's circle, mirrored: 8..39 from the card's right edge.
    Click(list, WindowWidth(list) - 16 - 24, 86 + 8 + 25);
    EXPECT_TRUE(WaitUntil([&] { return !HasItem(demo.Api, demo.Token, before.front()); }))
        << "the click on the circle did not finish the first item";
    Screenshot(list, "right-to-left-after-circle");
}
