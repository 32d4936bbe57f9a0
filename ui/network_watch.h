// Tells when calls that failed for want of a network are worth trying again
// at once, instead of at their next timed retry: the network came back
// (QNetworkInformation's reachability turning Online, where the platform has
// a backend: NetworkManager on Linux) or the machine woke from sleep
// (logind's PrepareForSleep(false) on the system bus). Connections kept
// from before are dropped first: after either, they may be dead without a
// sign. Events close together make one signal at most per quiet period,
// the last of a burst signalled when the period ends. Where neither source
// exists it never signals, and timed retries are all there is.
#pragma once

#include <chrono>

#include <QElapsedTimer>
#include <QNetworkInformation>
#include <QObject>
#include <QTimer>

namespace tovik {

class TNetworkWatch : public QObject {
    Q_OBJECT

public:
    explicit TNetworkWatch(QObject* parent = nullptr, std::chrono::milliseconds quiet = std::chrono::seconds(3));

    // Which sources it listens to.
    bool WatchesNetwork() const { return WatchesNetwork_; }
    bool WatchesSleep() const { return WatchesSleep_; }

signals:
    // The network came back or the machine woke; kept connections are gone.
    void ChanceToReconnect();

private slots:
    void SleepChanged(bool sleeping);

private:
    bool WatchNetwork();
    bool WatchSleep();
    void ReachabilityChanged(QNetworkInformation::Reachability reachability);
    // One event: signalled now, or when the quiet period since the last signal ends.
    void Notice();
    void Signal();

    std::chrono::milliseconds Quiet_;
    QTimer Pending_;
    QElapsedTimer SinceSignal_;
    QNetworkInformation::Reachability Reachability_ = QNetworkInformation::Reachability::Unknown;
    bool WatchesNetwork_ = false;
    bool WatchesSleep_ = false;
};

}  // namespace tovik
