/*
 * Leads two event sources, reachability changes and waking from sleep, into Notice, which signals
 * at once or leaves it to Pending_. The constructor subscribes to whichever sources it finds.
 * SinceSignal_ and Pending_ hold the pacing: Signal restarts the clock, and events that come while
 * Pending_ runs are absorbed by it.
 */
#include "network_watch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "tovik_http.h"

namespace tovik {

namespace {

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginManager = QStringLiteral("org.freedesktop.login1.Manager");

using TReachability = QNetworkInformation::Reachability;

// Some network, but not the internet: not yet worth a call.
bool IsOut(TReachability reachability) {
    return reachability == TReachability::Disconnected || reachability == TReachability::Local ||
           reachability == TReachability::Site;
}

}  // namespace

TNetworkWatch::TNetworkWatch(QObject* parent, std::chrono::milliseconds quiet) : QObject(parent), Quiet_(quiet) {
    Pending_.setSingleShot(true);
    Pending_.setTimerType(Qt::PreciseTimer);  // a coarse one may end the quiet period early
    connect(&Pending_, &QTimer::timeout, this, &TNetworkWatch::Signal);
    WatchesNetwork_ = WatchNetwork();
    WatchesSleep_ = WatchSleep();
}

bool TNetworkWatch::WatchNetwork() {
    if (!QNetworkInformation::loadDefaultBackend()) return false;
    QNetworkInformation* information = QNetworkInformation::instance();
    if (!information || !information->supports(QNetworkInformation::Feature::Reachability)) return false;
    // The starting state counts: begun while Disconnected, the first change to Online is a return.
    Reachability_ = information->reachability();
    connect(information, &QNetworkInformation::reachabilityChanged, this, &TNetworkWatch::ReachabilityChanged);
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

void TNetworkWatch::ReachabilityChanged(TReachability reachability) {
    // Compared before the old state is overwritten. Local to Online is a return; Unknown to Online
    // is not.
    const bool cameBack = reachability == TReachability::Online && IsOut(Reachability_);
    Reachability_ = reachability;
    if (cameBack) Notice();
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
