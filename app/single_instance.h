// One program per user. The first run listens on a local socket in a folder
// that only its user can reach; a later run hands it one command and ends.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QString>

class QLocalServer;
class QLocalSocket;

namespace tovik {

// The commands a running program takes; a connection that sends anything
// else is closed unanswered.
struct TInstanceCommand {
    enum Kind { Show, Add, QuickAdd };
    Kind Command = Show;
    QString Title;  // Add only
    QString Due;    // Add only, may be empty
};

struct TInstanceReply {
    bool Ok = false;
    QString Text;  // for the person who ran the command
};

// The folder that holds the socket, checked to be a folder owned by this user
// that no one else can enter: $XDG_RUNTIME_DIR when it is such a folder,
// else a private folder of the user's under the temporary folder, made when
// missing. Empty when neither passes the check.
QString PrivateRuntimeFolder();

// The socket's path for the signed-in person's home folder; empty without a
// private folder.
QString InstanceSocketPath();

// True when a program listens on the socket.
bool InstanceRuns(std::chrono::milliseconds wait = std::chrono::milliseconds(500));

// Hands `command` to the running program and waits for its answer (an add
// may first need a sign-in there, so the answer has no deadline); nothing
// when no program listens.
std::optional<TInstanceReply> SendToInstance(const TInstanceCommand& command,
                                             std::chrono::milliseconds connectWait = std::chrono::milliseconds(500));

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
    // Listens at `path` (InstanceSocketPath() when empty). A socket left by a
    // program that ended without closing it is replaced.
    TOutcome Listen(const QString& path = QString());
    QString Path() const;

private:
    void Accept();
    void Read(QLocalSocket* socket);

    THandler Handler_;
    std::unique_ptr<QLocalServer> Server_;
};

}  // namespace tovik
