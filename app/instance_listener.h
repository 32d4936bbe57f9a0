// Takes the connections to the instance socket and keeps listening whatever
// they do: few connections are open at once (a new one pushes out the oldest
// that has sent nothing yet), so a flood of them cannot use up the
// program's descriptors; an accept that fails all the same, for want of
// descriptors or memory, pauses accepting for a moment instead of closing
// the socket; and a socket file that went is made again.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "unix_socket.h"

class QSocketNotifier;

namespace tovik {

class TInstanceConnection;

class TInstanceListener {
public:
    static constexpr int kBacklog = 16;
    // Connections open at once: kMaxOpen, or a quarter of the program's
    // open-files limit when that is less.
    static constexpr size_t kMaxOpen = 16;

    // Each connection of this same user's, open, goes to `take`.
    using TTake = std::function<void(TInstanceConnection*)>;
    explicit TInstanceListener(TTake take);
    // Stops listening and removes the socket file when it is still this one's.
    ~TInstanceListener();
    TInstanceListener(const TInstanceListener&) = delete;
    TInstanceListener& operator=(const TInstanceListener&) = delete;

    // Listens at `path`, where nothing may be.
    bool Listen(const QString& path);
    QString Path() const { return Path_; }
    // Listens again when the socket file is gone; false when it cannot.
    bool KeepReachable();

private:
    bool Bind();
    void AcceptWaiting();
    void Take(int fd);
    bool PushOutOldestIdle();
    void Pause(std::chrono::milliseconds wait);
    void Resume();
    bool IsOwnFile() const;

    TTake Take_;
    QString Path_;
    unix_socket::TFd Fd_;
    dev_t Device_ = 0;
    ino_t Node_ = 0;
    std::unique_ptr<QSocketNotifier> Ready_;
    QTimer Resume_;
    size_t MaxOpen_ = kMaxOpen;
    std::vector<QPointer<TInstanceConnection>> Open_;  // a busy one is never pushed out
    QObject Connections_;                              // parent of the open connections; goes before Open_
    bool Full_ = false;                                // paused until a busy connection closes
};

}  // namespace tovik
