// The network watch against NetworkManager and logind of python3-dbusmock on
// a private bus standing in for the system bus. Qt keeps one system bus and
// one network backend per process: ctest runs each case in a process of its
// own.
#include <QElapsedTimer>
#include <QNetworkInformation>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "dbus_mock.h"
#include "fake_service.h"
#include "network_watch.h"
#include "scoped_environment.h"
#include "tovik_api.h"

using namespace tovik;
using namespace tovik::test;

namespace {

constexpr int kWaitMilliseconds = 10000;
// NetworkManager's NMState values.
constexpr uint kDisconnected = 20;
constexpr uint kConnectedGlobal = 70;

const QString kNetworkManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");

class NetworkWatch : public ::testing::Test {
protected:
    NetworkWatch() { Environment.Set("DBUS_SYSTEM_BUS_ADDRESS", Bus.Address().toStdString()); }

    DbusMock StartNetworkManager() { return DbusMock(Bus, "networkmanager", kNetworkManager); }
    DbusMock StartLogind() { return DbusMock(Bus, "logind", kLogin); }
    static bool SetNetworkState(DbusMock& networkManager, uint state) {
        return networkManager.Control(QStringLiteral("/org/freedesktop"), QStringLiteral("SetGlobalConnectionState"),
                                      {state});
    }
    static bool PrepareForSleep(DbusMock& logind, bool sleeping) {
        return logind.EmitSignal(kLoginPath, QStringLiteral("org.freedesktop.login1.Manager"),
                                 QStringLiteral("PrepareForSleep"), QStringLiteral("b"), {sleeping});
    }
    static bool WaitForSignals(QSignalSpy& spy, int count) {
        return QTest::qWaitFor([&] { return spy.count() >= count; }, kWaitMilliseconds);
    }

    PrivateBus Bus;
    ScopedEnvironment Environment;
};

}  // namespace

TEST_F(NetworkWatch, TheNetworkComingBackIsToldOnce) {
    DbusMock networkManager = StartNetworkManager();
    TNetworkWatch watch(nullptr, std::chrono::milliseconds(0));
    ASSERT_TRUE(watch.WatchesNetwork());
    QSignalSpy told(&watch, &TNetworkWatch::ChanceToReconnect);

    ASSERT_TRUE(SetNetworkState(networkManager, kDisconnected));
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            return QNetworkInformation::instance()->reachability() == QNetworkInformation::Reachability::Disconnected;
        },
        kWaitMilliseconds));
    EXPECT_EQ(told.count(), 0) << "going away is no reason to call";

    ASSERT_TRUE(SetNetworkState(networkManager, kConnectedGlobal));
    EXPECT_TRUE(WaitForSignals(told, 1));
    EXPECT_EQ(told.count(), 1);
}

TEST_F(NetworkWatch, WakingIsToldAndTheKeptConnectionIsNotUsedAgain) {
    DbusMock logind = StartLogind();
    FakeService service;
    const TTovikApi api(service.BaseUrl());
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
    QObject::connect(&watch, &TNetworkWatch::ChanceToReconnect, [&] { toldAt.push_back(clock.elapsed()); });
    QSignalSpy told(&watch, &TNetworkWatch::ChanceToReconnect);

    ASSERT_TRUE(PrepareForSleep(logind, false));
    ASSERT_TRUE(SetNetworkState(networkManager, kDisconnected));
    ASSERT_TRUE(SetNetworkState(networkManager, kConnectedGlobal));
    ASSERT_TRUE(PrepareForSleep(logind, false));
    ASSERT_TRUE(WaitForSignals(told, 2));
    ASSERT_EQ(toldAt.size(), 2u);
    EXPECT_GE(toldAt[1] - toldAt[0], quiet.count()) << "at most one signal per quiet period";
}

TEST_F(NetworkWatch, WithoutNetworkManagerOrLogindItListensToNothing) {
    TNetworkWatch watch;
    EXPECT_FALSE(watch.WatchesNetwork());
    EXPECT_FALSE(watch.WatchesSleep());
}
