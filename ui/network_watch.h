// Tells when calls that failed for want of a network are worth trying again
// at once, instead of at their next timed retry: the network came back
// (NetworkManager's state on the system bus reaching connected-global after
// asleep, disconnected, disconnecting or a local or site connection) or the
// machine woke from sleep (logind's PrepareForSleep(false) on the system
// bus). Connections kept from before are dropped first: after either, they
// may be dead without a sign. Events close together make one signal at most
// per quiet period, the last of a burst signalled when the period ends.
// Where neither service is on the bus it never signals, and timed retries
// are all there is.
#pragma once

#include <chrono>

#include <QElapsedTimer>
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
    // The last state NetworkManager told was one the internet cannot be
    // reached in; connecting and unknown leave it as it was.
    bool SeesNetworkOut() const { return NetworkOut_; }

signals:
    // The network came back or the machine woke; kept connections are gone.
    void ChanceToReconnect();

private slots:
    void NetworkStateChanged(uint state);
    void SleepChanged(bool sleeping);

private:
    bool WatchNetwork();
    bool WatchSleep();
    // One event: signalled now, or when the quiet period since the last signal ends.
    void Notice();
    void Signal();

    std::chrono::milliseconds Quiet_;
    QTimer Pending_;
    QElapsedTimer SinceSignal_;
    bool NetworkOut_ = false;
    bool WatchesNetwork_ = false;
    bool WatchesSleep_ = false;
};

}  // namespace tovik
