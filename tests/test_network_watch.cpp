// The network watch against NetworkManager and logind of python3-dbusmock on
// a private bus standing in for the system bus. Qt keeps one system bus per
// process: ctest runs each case in a process of its own.
#include <vector>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "account_session.h"
#include "dbus_mock.h"
#include "fake_service.h"
#include "network_watch.h"
#include "scoped_environment.h"
#include "temp_home.h"
#include "test_accounts.h"
#include "tovik_api.h"
#include "tovik_store.h"

using namespace tovik;
using namespace tovik::test;

namespace {

// An upper limit, not a delay: qWaitFor runs the event loop and returns as soon as its condition
// holds, so a passing wait ends early.
constexpr int kWaitMilliseconds = 10000;
// NetworkManager's NMState values.
constexpr uint kUnknown = 0;
constexpr uint kAsleep = 10;
constexpr uint kDisconnected = 20;
constexpr uint kDisconnecting = 30;
constexpr uint kConnecting = 40;
constexpr uint kConnectedLocal = 50;
constexpr uint kConnectedSite = 60;
// The one state that counts as the network being back. The table test below treats local and site
// connections as out, while connecting changes nothing by itself.
constexpr uint kConnectedGlobal = 70;

const QString kNetworkManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");

class NetworkWatch : public ::testing::Test {
protected:
    // Set before a test body can create a watch, because the process-wide system bus connection
    // takes its address when it is first opened. Bus is declared before Environment, so it exists
    // by now and is destroyed after it.
    NetworkWatch() { Environment.Set("DBUS_SYSTEM_BUS_ADDRESS", Bus.Address().toStdString()); }

    DbusMock StartNetworkManager() { return DbusMock(Bus, "networkmanager", kNetworkManager); }
    DbusMock StartLogind() { return DbusMock(Bus, "logind", kLogin); }
    static bool SetNetworkState(DbusMock& networkManager, uint state) {
        return networkManager.Control(QStringLiteral("/org/freedesktop"), QStringLiteral("SetGlobalConnectionState"),
                                      {state});
    }
    // logind sends true just before the machine sleeps and false after it wakes, so a lone false
    // is enough to play a wake.
    static bool PrepareForSleep(DbusMock& logind, bool sleeping) {
        return logind.EmitSignal(kLoginPath, QStringLiteral("org.freedesktop.login1.Manager"),
                                 QStringLiteral("PrepareForSleep"), QStringLiteral("b"), {sleeping});
    }
    // The count is the total since the spy was made, not the new signals. It also returns true
    // when there are more than asked for, so callers that need an exact number compare it
    // afterwards.
    static bool WaitForSignals(QSignalSpy& spy, int count) {
        return QTest::qWaitFor([&] { return spy.count() >= count; }, kWaitMilliseconds);
    }

    PrivateBus Bus;
    ScopedEnvironment Environment;
};

}  // namespace

TEST_F(NetworkWatch, TheNetworkComingBackIsToldOnce) {
    DbusMock networkManager = StartNetworkManager();
    // A quiet period of zero keeps separate events from being merged, so signals can be counted
    // one for one.
    TNetworkWatch watch(nullptr, std::chrono::milliseconds(0));
    ASSERT_TRUE(watch.WatchesNetwork());
    QSignalSpy told(&watch, &TNetworkWatch::ChanceToReconnect);

    ASSERT_TRUE(SetNetworkState(networkManager, kDisconnected));
    // Waits until the watch has seen the outage; without this, the zero below could just mean the
    // signal had not arrived yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.SeesNetworkOut(); }, kWaitMilliseconds));
    EXPECT_EQ(told.count(), 0) << "going away is no reason to call";

    ASSERT_TRUE(SetNetworkState(networkManager, kConnectedGlobal));
    EXPECT_TRUE(WaitForSignals(told, 1));
    EXPECT_EQ(told.count(), 1);
}

// Each row: the state when the watch starts (read, not told), the states
// told after it, and how often the network is told to have come back.
TEST_F(NetworkWatch, TheNetworkComesBackOnlyWhenConnectedGlobalFollowsAnOutState) {
    struct Row {
        const char* Name;
        uint AtStart;
        std::vector<uint> Told;
        int CameBack;
    };
    // Connecting keeps whatever was true before it: 70, 40, 70 is no return, since the network was
    // never out, while 70, 20, 40, 70 is one, told at the final 70. A repeated 70 adds nothing, so
    // 10, 70, 70 is also one.
    const Row rows[] = {
        {"disconnected, connected", kConnectedGlobal, {kDisconnected, kConnectedGlobal}, 1},
        {"through connecting, once", kConnectedGlobal, {kDisconnected, kConnecting, kConnectedGlobal}, 1},
        {"site only, then connected", kConnectedGlobal, {kConnectedSite, kConnectedGlobal}, 1},
        {"connected again", kConnectedGlobal, {kConnectedGlobal}, 0},
        {"local, connecting, connected", kConnectedGlobal, {kConnectedLocal, kConnecting, kConnectedGlobal}, 1},
        {"connecting while connected", kConnectedGlobal, {kConnecting, kConnectedGlobal}, 0},
        {"out through unknown", kConnectedGlobal, {kDisconnecting, kUnknown, kConnectedGlobal}, 1},
        {"woken from asleep, twice connected", kConnectedGlobal, {kAsleep, kConnectedGlobal, kConnectedGlobal}, 1},
        {"disconnected when it starts", kDisconnected, {kConnectedGlobal}, 1},
    };
    DbusMock networkManager = StartNetworkManager();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // The mock is shared by all rows and keeps the state the last one left, so the starting
        // state is set before the row's own watch is made.
        ASSERT_TRUE(SetNetworkState(networkManager, row.AtStart));
        TNetworkWatch watch(nullptr, std::chrono::milliseconds(0));
        ASSERT_TRUE(watch.WatchesNetwork());
        // Checked without waiting: the constructor must already have read the current state. Only
        // the last row starts out.
        EXPECT_EQ(watch.SeesNetworkOut(), row.AtStart != kConnectedGlobal);
        QSignalSpy told(&watch, &TNetworkWatch::ChanceToReconnect);
        for (const uint state : row.Told) ASSERT_TRUE(SetNetworkState(networkManager, state));
        // States arrive in order: once this last return is told, every
        // return of the row would have been told before it.
        ASSERT_TRUE(SetNetworkState(networkManager, kDisconnected));
        ASSERT_TRUE(SetNetworkState(networkManager, kConnectedGlobal));
        // The extra one is the closing return made just above. "connected again" therefore expects
        // 1 signal in all, and "woken from asleep, twice connected" expects 2.
        ASSERT_TRUE(WaitForSignals(told, row.CameBack + 1));
        EXPECT_EQ(told.count(), row.CameBack + 1);
    }
}

TEST_F(NetworkWatch, WakingIsToldAndTheKeptConnectionIsNotUsedAgain) {
    DbusMock logind = StartLogind();
    FakeService service;
    const TTovikApi api(service.BaseUrl());
    // Made before the sleep, so that there is a connection the client could keep and use again
    // afterwards.
    api.Get("tasks", "t");

    TNetworkWatch watch(nullptr, std::chrono::milliseconds(0));
    ASSERT_TRUE(watch.WatchesSleep());
    QSignalSpy told(&watch, &TNetworkWatch::ChanceToReconnect);
    ASSERT_TRUE(PrepareForSleep(logind, true));
    ASSERT_TRUE(PrepareForSleep(logind, false));
    ASSERT_TRUE(WaitForSignals(told, 1));
    // Signals arrive in order: once the second wake is told, a signal for
    // going to sleep would have been told before it.
    ASSERT_TRUE(PrepareForSleep(logind, false));
    ASSERT_TRUE(WaitForSignals(told, 2));
    EXPECT_EQ(told.count(), 2) << "going to sleep is no reason to call";

    api.Get("tasks", "t");
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The watch is never handed the client, so the wake has to reach its kept connection by a way
    // the two share.
    EXPECT_NE(requests[1].Connection, requests[0].Connection);
}

TEST_F(NetworkWatch, EventsCloseTogetherAreToldNowAndOnceMoreWhenTheQuietPeriodEnds) {
    DbusMock logind = StartLogind();
    DbusMock networkManager = StartNetworkManager();
    const auto quiet = std::chrono::milliseconds(1500);
    TNetworkWatch watch(nullptr, quiet);
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> toldAt;
    // Connected before the spy: Qt calls direct connections in the order they were made, so each
    // time is stored before the spy's count rises.
    QObject::connect(&watch, &TNetworkWatch::ChanceToReconnect, [&] { toldAt.push_back(clock.elapsed()); });
    QSignalSpy told(&watch, &TNetworkWatch::ChanceToReconnect);

    // Three chances in a row: a wake, a return of the network and another wake. The first is told
    // at once and the other two share one signal at the end of the quiet period; if the first
    // comes at 20 ms, the second comes at 1520 ms or later.
    ASSERT_TRUE(PrepareForSleep(logind, false));
    ASSERT_TRUE(SetNetworkState(networkManager, kDisconnected));
    ASSERT_TRUE(SetNetworkState(networkManager, kConnectedGlobal));
    ASSERT_TRUE(PrepareForSleep(logind, false));
    ASSERT_TRUE(WaitForSignals(told, 2));
    ASSERT_EQ(toldAt.size(), 2u);
    EXPECT_GE(toldAt[1] - toldAt[0], quiet.count()) << "at most one signal per quiet period";
}

TEST_F(NetworkWatch, WithoutNetworkManagerOrLogindItListensToNothing) {
    // The private bus is running but no mock was started on it, so neither service has an owner
    // there.
    TNetworkWatch watch;
    EXPECT_FALSE(watch.WatchesNetwork());
    EXPECT_FALSE(watch.WatchesSleep());
}

// The watch wired to a session as the program wires it: an offline list,
// its retries backed off to a minute, loads within seconds of the network
// coming back; a wake reloads a list that is shown.
TEST_F(NetworkWatch, AnOfflineListLoadsWhenTheNetworkReturnsAndAWakeReloadsIt) {
    DbusMock networkManager = StartNetworkManager();
    DbusMock logind = StartLogind();
    ASSERT_TRUE(SetNetworkState(networkManager, kDisconnected));
    TempHome home;
    TAccountStore store(FixedKeyProtector());
    store.Add("tok", MakeUser(1, "d@x.org"));
    FakeService service;
    service.Route("GET", "/api/v1/tasks",
                  ScriptedReply::Json(200, R"({"open_count":1,"tasks":[{"id":1,"title":"a"}]})"));
    TTovikApi api("http://127.0.0.1:" + std::to_string(FakeService::UnusedPort()));
    TAccountSession session(store, api, store.Active());
    session.SetShown(true);
    const auto idle = [&] { return QTest::qWaitFor([&] { return !session.Busy(); }, kWaitMilliseconds); };
    session.LoadList();
    ASSERT_TRUE(idle());
    for (int retry = 0; retry < 2; ++retry) {
        // Fires the retry by hand instead of waiting out its delay; the braces build the private
        // argument that QTimer's signal takes. The first load and these two retries all fail,
        // which brings the interval to a minute.
        emit session.RetryTimer()->timeout({});
        ASSERT_TRUE(idle());
    }
    ASSERT_TRUE(session.Offline());
    ASSERT_EQ(session.RetryTimer()->interval(), 60000) << "backed off to a minute";

    // Made while the network is out, so it starts in the out state and the next global connection
    // counts as a return.
    TNetworkWatch watch(nullptr, std::chrono::milliseconds(0));
    QObject::connect(&watch, &TNetworkWatch::ChanceToReconnect, &session, &TAccountSession::TryAgainNow);
    // The session uses this same object, so assigning to it redirects the session's calls. It must
    // come before the network returns, or the reload would go to the unused port.
    api = TTovikApi(service.BaseUrl());
    ASSERT_TRUE(SetNetworkState(networkManager, kConnectedGlobal));
    // Five seconds is far below the 60000 ms retry interval, so a load in this time comes from the
    // watch and not from the timer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !session.Offline() && session.Items().size() == 1; }, 5000))
        << "the list loads within seconds";

    // Drops the load just made, so the count below sees only what the wake causes.
    service.ClearRequests();
    ASSERT_TRUE(PrepareForSleep(logind, true));
    ASSERT_TRUE(PrepareForSleep(logind, false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.Count("GET", "/api/v1/tasks") == 1; }, kWaitMilliseconds))
        << "a wake reloads the shown list";
}
