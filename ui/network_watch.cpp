#include "network_watch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

#include "tovik_http.h"

namespace tovik {

namespace {

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kNetworkManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kNetworkManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");

// NetworkManager's NMState values that tell something here.
constexpr uint kAsleep = 10;
constexpr uint kDisconnected = 20;
constexpr uint kDisconnecting = 30;
constexpr uint kConnectedLocal = 50;
constexpr uint kConnectedSite = 60;
constexpr uint kConnectedGlobal = 70;

// No network, or some but not the internet: not yet worth a call.
bool IsOut(uint state) {
    return state == kAsleep || state == kDisconnected || state == kDisconnecting || state == kConnectedLocal ||
           state == kConnectedSite;
}

// It is read on the window's thread: a service that does not answer holds
// it this long at most, not for the bus's default of 25 seconds.
constexpr int kStateReadTimeoutMs = 500;

// NetworkManager's State property; unknown (0) when it cannot be read.
uint ReadNetworkState(const QDBusConnection& bus) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kNetworkManager, kNetworkManagerPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kNetworkManager << QStringLiteral("State");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kStateReadTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt();
}

}  // namespace

TNetworkWatch::TNetworkWatch(QObject* parent, std::chrono::milliseconds quiet) : QObject(parent), Quiet_(quiet) {
    Pending_.setSingleShot(true);
    Pending_.setTimerType(Qt::PreciseTimer);  // a coarse one may end the quiet period early
    connect(&Pending_, &QTimer::timeout, this, &TNetworkWatch::Signal);
    WatchesNetwork_ = WatchNetwork();
    WatchesSleep_ = WatchSleep();
}

// Listens before it reads, so that no change falls between the two; the
// name is checked first, so that reading does not start a service that is
// only activatable. StateChanged is taken from any of NetworkManager's
// objects (only the manager sends it on this interface), as not every
// implementation of the interface sends it from the manager's path.
bool TNetworkWatch::WatchNetwork() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return false;
    const bool listening = bus.connect(kNetworkManager, QString(), kNetworkManager, QStringLiteral("StateChanged"),
                                       this, SLOT(NetworkStateChanged(uint)));
    if (!listening || !bus.interface() || !bus.interface()->isServiceRegistered(kNetworkManager).value()) return false;
    NetworkOut_ = IsOut(ReadNetworkState(bus));
    return true;
}

bool TNetworkWatch::WatchSleep() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return false;
    const bool listening = bus.connect(kLogin, kLoginPath, kLoginManager, QStringLiteral("PrepareForSleep"), this,
                                       SLOT(SleepChanged(bool)));
    // Subscribing can succeed while nobody owns the name, so the service must be registered too.
    return listening && bus.interface() && bus.interface()->isServiceRegistered(kLogin).value();
}

// An out state is remembered through connecting and unknown, so that
// disconnected, connecting, connected-global tells once.
void TNetworkWatch::NetworkStateChanged(uint state) {
    if (state == kConnectedGlobal) {
        const bool cameBack = NetworkOut_;
        NetworkOut_ = false;
        if (cameBack) Notice();
    } else if (IsOut(state)) {
        NetworkOut_ = true;
    }
}

void TNetworkWatch::SleepChanged(bool sleeping) {
    if (!sleeping) Notice();
}

void TNetworkWatch::Notice() {
    if (Pending_.isActive()) return;
    // Before the first signal the clock is invalid, and the full quiet period counts as passed.
    // With 3000 ms quiet, an event 1000 ms after a signal waits 2000 ms.
    const auto since = std::chrono::milliseconds(SinceSignal_.isValid() ? SinceSignal_.elapsed() : Quiet_.count());
    if (since >= Quiet_)
        Signal();
    else
        Pending_.start(Quiet_ - since);
}

void TNetworkWatch::Signal() {
    SinceSignal_.start();
    // Dropped before the emit, so that calls started by directly connected slots do not pick up an
    // old connection.
    DropKeptConnections();
    emit ChanceToReconnect();
}

}  // namespace tovik
