// One program per user and home folder. The first start listens on the
// instance socket (instance_folder.h says where); a later start hands it one
// command (instance_client.h) and ends.
#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QTimer>

#include "instance_client.h"
#include "instance_protocol.h"

namespace tovik {

class TInstanceConnection;
class TInstanceListener;

class TInstanceServer {
public:
    // Each command arrives with the function that answers it; the answer is
    // dropped when its sender has gone.
    using TAnswer = std::function<void(const TInstanceReply&)>;
    using THandler = std::function<void(const TInstanceCommand&, TAnswer)>;

    explicit TInstanceServer(THandler handler);
    ~TInstanceServer();
    TInstanceServer(const TInstanceServer&) = delete;
    TInstanceServer& operator=(const TInstanceServer&) = delete;

    enum class TOutcome { Listening, AnotherRuns, Unavailable };
    // Listens at `path` (the instance socket when empty). A socket left by a
    // program that ended without closing it is replaced. While it runs, it
    // listens again should its socket file go.
    TOutcome Listen(const QString& path = QString());
    QString Path() const;

private:
    void Take(TInstanceConnection* connection);
    void Read(TInstanceConnection* connection);
    void KeepReachable();

    THandler Handler_;
    std::unique_ptr<TInstanceListener> Listener_;
    QString Link_;  // the cache folder's link to the socket, when it lives elsewhere
    QTimer Check_;
};

}  // namespace tovik
