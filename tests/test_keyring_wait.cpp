// The window's thread never waits for the secret store: a real
// gnome-keyring on a private session bus, held still with SIGSTOP, answers
// late while the waiting window shows and the event loop turns.
#include <dlfcn.h>
#include <csignal>
#include <string>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "child_process.h"
#include "keyring_wait.h"
#include "notification_server.h"
#include "scoped_environment.h"
#include "temp_home.h"
#include "tovik_keychain_protector.h"
#include "tovik_store.h"
#include "ui_fixture.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// gnome-keyring's secret service, unlocked, on `bus`, with its files in `home`.
class PrivateKeyring {
public:
    PrivateKeyring(PrivateBus& bus, const std::string& home)
        : Daemon_(
              {"/bin/sh", "-c",
               "exec /usr/bin/setsid /usr/bin/gnome-keyring-daemon --foreground --unlock --components=secrets <<END\n"
               "test-session\nEND\n"},
              {"DBUS_SESSION_BUS_ADDRESS=" + bus.Address().toStdString(), "XDG_RUNTIME_DIR=" + home,
               "XDG_DATA_HOME=" + home + "/.local/share", "HOME=" + home}),
          Bus_(bus.Connect(QStringLiteral("keyring-watch"))) {}

    bool Ready() {
        QElapsedTimer waited;
        waited.start();
        while (!Bus_.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))) {
            if (waited.elapsed() > 20000) return false;
            QTest::qWait(50);
        }
        return true;
    }
    // Held still, the store answers nothing until it goes on.
    void Stop() { ::kill(Daemon_.Pid(), SIGSTOP); }
    void GoOn() { ::kill(Daemon_.Pid(), SIGCONT); }

private:
    ChildProcess Daemon_;
    QDBusConnection Bus_;
};

// The secret-store library talks to the session bus through GLib, whose
// shared connection ends the process when its bus goes away; the private
// bus goes before the test ends.
void OutliveTheSessionBus() {
    void* gio = ::dlopen("libgio-2.0.so.0", RTLD_NOW);
    ASSERT_NE(gio, nullptr);
    using TBusGet = void* (*)(int type, void* cancellable, void** error);
    using TExitOnClose = void (*)(void* connection, int exitOnClose);
    const auto busGet = reinterpret_cast<TBusGet>(::dlsym(gio, "g_bus_get_sync"));
    const auto exitOnClose = reinterpret_cast<TExitOnClose>(::dlsym(gio, "g_dbus_connection_set_exit_on_close"));
    ASSERT_TRUE(busGet && exitOnClose);
    constexpr int kSessionBus = 2;  // G_BUS_TYPE_SESSION
    void* connection = busGet(kSessionBus, nullptr, nullptr);
    ASSERT_NE(connection, nullptr);
    exitOnClose(connection, 0);
}

}  // namespace

TEST(KeyringWait, AKeyThatComesLateNeverHoldsTheWindowsThread) {
    TempHome home;
    PrivateBus bus;
    PrivateKeyring keyring(bus, home.Path());
    ASSERT_TRUE(keyring.Ready()) << "gnome-keyring did not start";
    // The secret-store library connects to the session bus at its first use, from here on.
    ScopedEnvironment sessionBus;
    sessionBus.Set("DBUS_SESSION_BUS_ADDRESS", bus.Address().toStdString());
    OutliveTheSessionBus();
    NeverWaitForTheKeyring(TAccountStore::LockFilePath());

    keyring.Stop();
    TKeyringWait wait;
    TKeychainProtector protector;
    int keyCame = 0;
    protector.OnKeyCame([&keyCame] { ++keyCame; });
    std::string sealed;
    EXPECT_FALSE(protector.Encrypt("{}", sealed)) << "no key yet: it goes on without one";
    EXPECT_FALSE(KeyringAnswered());

    // The loop turns meanwhile: a timer fires, and past a moment the window says why.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wait.Window().isVisible(); }, 5000)) << "no waiting window";
    EXPECT_GT(ticks, 5);
    auto* text = wait.Window().findChild<QLabel*>(QStringLiteral("WaitLabel"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Waiting for the keyring to unlock\u2026"));
    WindowFixture::SaveScreenshot(wait.Window(), QStringLiteral("keyring-wait"));
    EXPECT_FALSE(protector.Encrypt("{}", sealed)) << "asked again while the first request is out";

    keyring.GoOn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyCame == 1; }, 20000)) << "the key's coming was not told";
    EXPECT_TRUE(KeyringAnswered());
    EXPECT_FALSE(wait.Window().isVisible()) << "the window goes with the answer";
    EXPECT_TRUE(protector.Encrypt("{}", sealed)) << "the key that came seals";
    EXPECT_EQ(sealed.substr(0, 4), "TVK1");

    // A second request is answered at once: no window, nothing more told.
    TKeychainProtector again;
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.Encrypt("{}", sealed); }, 20000));
    QTest::qWait(400);
    EXPECT_FALSE(wait.Window().isVisible());
}
