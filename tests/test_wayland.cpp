// The real tovik binary under Wayland, in a headless sway, against a real
// tovik-devserver: its app id, typing, and a later start bringing its
// window forward with the activation token the compositor gave the start.
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <QColor>
#include <QImage>

#include "child_process.h"
#include "dev_server.h"
#include "sway_session.h"
#include "temp_home.h"
#include "tovik_api.h"
#include "wait_until.h"

using namespace tovik;
using namespace tovik::test;
using namespace std::chrono_literals;

namespace {

bool HasItem(const TTovikApi& api, const std::string& token, const std::string& title) {
    TApiUser user;
    int32_t count = 0;
    for (const auto& item : api.Tasks(token, user, count))
        if (item.Title == title) return true;
    return false;
}

// The demo account signed in on a fresh stand-in service and remembered in a
// fresh home, and a headless sway to show the program in.
class UnderWayland : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Sway.Problem().empty()) GTEST_SKIP() << Sway.Problem();
        TApiUser user;
        Token = Api.SignIn("demo@example.com", "demo", user);
        Home.WriteAccounts(R"({"accounts":[{"user_id":)" + std::to_string(user.Id) +
                           R"(,"email":"demo@example.com","token":")" + Token + R"("}],"active":0})");
    }
    std::vector<std::string> Environment(const std::string& activationToken = {}) const {
        std::vector<std::string> environment = Sway.ClientEnvironment();
        environment.push_back("HOME=" + Home.Path());
        environment.push_back("XDG_ACTIVATION_TOKEN=" + activationToken);
        return environment;
    }
    bool Focused(const std::string& appId) {
        return WaitUntil([&] { return Sway.FocusedAppId() == appId; }, 15s);
    }
    // Another program's window, which takes the focus.
    std::unique_ptr<ChildProcess> OtherWindow() {
        auto other = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/foot", "--app-id=elsewhere", "sh", "-c", "sleep 600"},
            Sway.ClientEnvironment());
        EXPECT_TRUE(Focused("elsewhere")) << "the other window did not take the focus";
        return other;
    }
    // A start of the program while it runs; its exit status.
    std::optional<int> StartAgain(const std::vector<std::string>& arguments, const std::string& activationToken) {
        std::vector<std::string> argv = {TOVIK_E2E_CLIENT_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ChildProcess start(argv, Environment(activationToken));
        return start.WaitForExit(20s);
    }

    std::vector<std::string> OpenTitles() {
        TApiUser user;
        int32_t count = 0;
        std::vector<std::string> titles;
        for (const auto& item : Api.Tasks(Token, user, count)) titles.push_back(item.Title);
        return titles;
    }

    SwaySession Sway;
    DevServer Server{TOVIK_E2E_PORT};
    TTovikApi Api{Server.BaseUrl()};
    std::string Token;
    TempHome Home;
};

TEST_F(UnderWayland, ALaterStartWithATokenBringsTheWindowForwardAndTypingReachesIt) {
    ChildProcess app({TOVIK_E2E_CLIENT_PATH}, Environment());
    ASSERT_TRUE(Focused("tovik")) << "the list window did not show with the desktop file's name as app id";
    const auto other = OtherWindow();

    // Without a token the compositor leaves the focus where it is.
    EXPECT_EQ(StartAgain({}, ""), 0);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(Sway.FocusedAppId(), "elsewhere");

    const std::string token = Sway.RequestToken();
    ASSERT_FALSE(token.empty()) << "the compositor gave no token";
    EXPECT_EQ(StartAgain({}, token), 0);
    EXPECT_TRUE(Focused("tovik")) << "the list window did not get the focus with a valid token";
    Sway.Screenshot("wayland-list-brought-forward");

    // The composer has the keyboard: what is typed there is added.
    // (wtype's keyboard is new to the compositor: the program is given a moment to take it.)
    ChildProcess(
        {"/usr/bin/wtype", "-s", "400", "-M", "ctrl", "l", "-m", "ctrl", "typed under wayland", "-k", "Return"},
        Sway.ClientEnvironment())
        .WaitForExit(10s);
    EXPECT_TRUE(WaitUntil([&] { return HasItem(Api, Token, "typed under wayland"); }))
        << "typing did not reach the composer";

    // --quick-add from a launcher: the small add window gets the focus.
    const auto again = OtherWindow();
    EXPECT_EQ(StartAgain({"--quick-add"}, Sway.RequestToken()), 0);
    EXPECT_TRUE(Focused("tovik")) << "the small add window did not get the focus";
    Sway.Screenshot("wayland-quick-add-brought-forward");
}

// How many 2x2 blocks of `image` within `area` hold more than one colour: a
// picture drawn at scale 1 and enlarged by the compositor holds none.
double DetailedBlocks(const QImage& image, const QRect& area) {
    int detailed = 0;
    int blocks = 0;
    for (int y = area.top(); y + 1 <= area.bottom(); y += 2)
        for (int x = area.left(); x + 1 <= area.right(); x += 2) {
            const QRgb corner = image.pixel(x, y);
            ++blocks;
            if (image.pixel(x + 1, y) != corner || image.pixel(x, y + 1) != corner ||
                image.pixel(x + 1, y + 1) != corner)
                ++detailed;
        }
    return blocks ? static_cast<double>(detailed) / blocks : 0;
}

double MeanLightness(const QImage& image, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) sum += QColor(image.pixel(x, y)).lightnessF();
    return sum / (area.width() * area.height());
}

// At 1.25 and 2 the dark window fills the output's pixels, drawn at the
// scale (sharp at 2: not a picture at 1 enlarged), and a click lands where
// the person sees the circle, in logical pixels.
TEST_F(UnderWayland, ScaledTheDarkWindowIsDrawnSharpAndACardsCircleTakesAClick) {
    // The desktop prefers dark, through the settings portal on the session bus.
    ChildProcess portal({"/usr/bin/python3", TOVIK_TEST_SOURCE_DIR "/support/fake_settings_portal.py", "1"}, {}, true);
    ASSERT_TRUE(portal.WaitForLine("ready")) << "the fake portal did not start";
    const struct {
        const char* Scale;
        QSize Pixels;
        bool CheckSharp;
    } rows[] = {{"1.25", {1600, 1000}, false}, {"2", {2560, 1600}, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Scale);
        SwaySession scaled(row.Scale);
        ASSERT_TRUE(scaled.Problem().empty()) << scaled.Problem();
        std::vector<std::string> environment = scaled.ClientEnvironment();
        environment.push_back("HOME=" + Home.Path());
        ChildProcess app({TOVIK_E2E_CLIENT_PATH}, environment);
        ASSERT_TRUE(WaitUntil([&] { return scaled.FocusedAppId() == "tovik"; }, 15s));
        std::this_thread::sleep_for(1500ms);  // the list loaded and painted
        const std::string name = std::string("wayland-scale-") + row.Scale + "-dark";
        scaled.Screenshot(name);
        const QImage shot(QString::fromStdString(std::string(TOVIK_TEST_OUTPUT_DIR) + "/" + name + ".png"));
        ASSERT_EQ(shot.size(), row.Pixels) << "the output is 1280x800 logical pixels";
        const double scale = row.Pixels.width() / 1280.0;
        EXPECT_LT(MeanLightness(shot, QRect(QPoint(20, 100) * scale, QSize(1200, 400) * scale)), 0.3)
            << "the window is not dark";
        if (row.CheckSharp) {
            EXPECT_GT(DetailedBlocks(shot, QRect(0, 0, 1200, 180)), 0.02) << "the header was not drawn at scale 2";
        }

        // The first card's circle, at its place in logical pixels, finishes its item.
        const size_t open = OpenTitles().size();
        ASSERT_TRUE(scaled.Click(16 + 24, 94 + 26));
        EXPECT_TRUE(WaitUntil([&] { return OpenTitles().size() == open - 1; }))
            << "the click on the circle finished nothing";
    }
}

// The pictures software centres show (scripts/take-screenshots keeps them in
// docs/screenshots): the list window alone on a 1280x800 desktop, light, then
// dark once the desktop turns dark, without a restart.
TEST_F(UnderWayland, TheWindowTurnsDarkWhenTheDesktopDoes) {
    ChildProcess portal({"/usr/bin/python3", TOVIK_TEST_SOURCE_DIR "/support/fake_settings_portal.py", "2"}, {}, true);
    ASSERT_TRUE(portal.WaitForLine("ready")) << "the fake portal did not start";
    ChildProcess app({TOVIK_E2E_CLIENT_PATH}, Environment());
    ASSERT_TRUE(Focused("tovik"));
    std::this_thread::sleep_for(1500ms);  // the list loaded and painted
    Sway.Screenshot("appstream-list-window");
    const QString folder = QStringLiteral(TOVIK_TEST_OUTPUT_DIR);
    const QImage light(folder + "/appstream-list-window.png");
    EXPECT_GT(MeanLightness(light, QRect(40, 100, 1200, 600)), 0.85);

    ASSERT_TRUE(portal.Send("color-scheme 1"));
    ASSERT_TRUE(portal.WaitForLine("changed"));
    std::this_thread::sleep_for(1000ms);
    Sway.Screenshot("appstream-list-window-dark");
    const QImage dark(folder + "/appstream-list-window-dark.png");
    EXPECT_LT(MeanLightness(dark, QRect(40, 100, 1200, 600)), 0.3) << "the window did not follow the desktop";
}

}  // namespace
