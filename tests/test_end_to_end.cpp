// The real tovik binary in an X window against a real tovik-devserver.
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "child_process.h"
#include "devserver_fixture.h"
#include "temp_home.h"
#include "tovik_api.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// Runs a command to its end and returns its first line of output.
std::string RunForLine(const std::vector<std::string>& argv, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    ChildProcess command(argv);
    auto line = command.WaitForLine("", timeout);
    command.WaitForExit(timeout);
    return line.value_or("");
}

// The id of the program's visible window titled "TovikTodo", once it shows.
std::string WindowOf(const ChildProcess& app) {
    return RunForLine({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(app.Pid()),
                       "--name", "^TovikTodo$"});
}

bool HasItem(const TTovikApi& api, const std::string& token, const std::string& title) {
    TApiUser user;
    int32_t count = 0;
    for (const auto& item : api.Tasks(token, user, count))
        if (item.Title == title) return true;
    return false;
}

}  // namespace

TEST(EndToEnd, TypedItemReachesTheServiceAndShowsInTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (scripts/test provides Xvfb)";
    DevServer server(TOVIK_E2E_PORT);
    TTovikApi api(server.BaseUrl());
    TApiUser user;
    const std::string token = api.SignIn("demo@example.com", "demo", user);

    TempHome home;
    home.WriteAccounts(R"({"accounts":[{"user_id":)" + std::to_string(user.Id) +
                       R"(,"email":"demo@example.com","token":")" + token + R"("}],"active":0})");

    ChildProcess app({TOVIK_E2E_CLIENT_PATH}, {"HOME=" + home.Path(), "QT_QPA_PLATFORM=xcb"});
    const std::string window = WindowOf(app);
    ASSERT_FALSE(window.empty()) << "the list window did not appear";
    ASSERT_TRUE(app.Running());
    // The first load wrote the profile back, sealed: the list came from the service.
    const std::string sealed = home.ReadAccounts();
    EXPECT_EQ(sealed.substr(0, 4), "TVK1");
    EXPECT_EQ(sealed.find(token), std::string::npos);

    std::string dir = TOVIK_TEST_OUTPUT_DIR;
    std::system(("mkdir -p '" + dir + "'").c_str());
    RunForLine({"/usr/bin/import", "-window", window, dir + "/end-to-end-start.png"});

    RunForLine({"/usr/bin/xdotool", "windowfocus", "--sync", window});
    RunForLine({"/usr/bin/xdotool", "type", "--delay", "15", "buy oat milk tomorrow 9am"});
    RunForLine({"/usr/bin/xdotool", "key", "Return"});

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool added = false;
    while (!(added = HasItem(api, token, "buy oat milk")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(added) << "the typed item did not reach the service";

    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the reloaded list paint
    RunForLine({"/usr/bin/import", "-window", window, dir + "/end-to-end.png"});
    EXPECT_TRUE(app.Running());
}

TEST(EndToEnd, AnAccountsFileThatCannotBeReadEndsWithAMessage) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (scripts/test provides Xvfb)";
    TempHome home;
    home.WriteAccounts(R"({"accounts":[{"user_id":"abc","token":"t"}],"active":0})");
    ChildProcess app({TOVIK_E2E_CLIENT_PATH}, {"HOME=" + home.Path(), "QT_QPA_PLATFORM=xcb"});
    const std::string window = WindowOf(app);
    ASSERT_FALSE(window.empty()) << "no message appeared";
    RunForLine({"/usr/bin/import", "-window", window, std::string(TOVIK_TEST_OUTPUT_DIR) + "/start-up-failure.png"});
    RunForLine({"/usr/bin/xdotool", "windowfocus", "--sync", window});
    RunForLine({"/usr/bin/xdotool", "key", "Return"});
    EXPECT_EQ(app.WaitForExit(std::chrono::seconds(20)), 1);
    EXPECT_NE(home.ReadAccounts().find("\"abc\""), std::string::npos) << "the file is left as it was";
}
