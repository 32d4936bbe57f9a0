#include "single_instance.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#if defined(Q_OS_LINUX) || defined(__linux__)
#include <sys/socket.h>
#endif

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace tovik {

namespace {

constexpr qsizetype kMaxCommandBytes = 16 * 1024;
constexpr int kCommandDeadlineMs = 3000;  // a sender that does not finish its line is dropped

// A real folder (not a link) of this user's that no one else can read, write or enter.
bool IsPrivateFolder(const QByteArray& path) {
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString TemporaryPrivateFolder() {
    const QByteArray path = QDir::tempPath().toLocal8Bit() + "/tovik-" + QByteArray::number(::geteuid());
    ::mkdir(path.constData(), 0700);  // fails harmlessly when it exists; checked below either way
    return IsPrivateFolder(path) ? QString::fromLocal8Bit(path) : QString();
}

QByteArray Encode(const TInstanceCommand& command) {
    static const char* const names[] = {"show", "add", "quick-add"};
    QJsonObject object{{QStringLiteral("command"), QLatin1String(names[command.Command])}};
    if (command.Command == TInstanceCommand::Add) {
        object.insert(QStringLiteral("title"), command.Title);
        object.insert(QStringLiteral("due"), command.Due);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<TInstanceCommand> Decode(const QByteArray& line) {
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QString name = object.value(QStringLiteral("command")).toString();
    TInstanceCommand command;
    if (name == QLatin1String("show")) {
        command.Command = TInstanceCommand::Show;
    } else if (name == QLatin1String("quick-add")) {
        command.Command = TInstanceCommand::QuickAdd;
    } else if (name == QLatin1String("add")) {
        command.Command = TInstanceCommand::Add;
        command.Title = object.value(QStringLiteral("title")).toString();
        command.Due = object.value(QStringLiteral("due")).toString();
        if (command.Title.trimmed().isEmpty()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    return command;
}

QByteArray EncodeReply(const TInstanceReply& reply) {
    const QJsonObject object{{QStringLiteral("ok"), reply.Ok}, {QStringLiteral("text"), reply.Text}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Only a process of this same user may talk to the program, whatever the
// socket's file mode says.
bool PeerIsThisUser(const QLocalSocket& socket) {
#if defined(__linux__)
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::geteuid();
#else
    Q_UNUSED(socket);
    return true;  // the socket's folder and file mode admit this user alone
#endif
}

// The one answer a command's sender gets. Should the command be dropped
// unanswered (its window closed, the run ended), the sender is told so
// instead of waiting for ever.
class TOneReply {
public:
    explicit TOneReply(QLocalSocket* socket) : Sender_(socket) {}
    ~TOneReply() { Send({false, QStringLiteral("TovikTodo did not finish it.")}); }
    TOneReply(const TOneReply&) = delete;
    TOneReply& operator=(const TOneReply&) = delete;

    void Send(const TInstanceReply& reply) {
        if (!Sender_) return;
        Sender_->write(EncodeReply(reply));
        Sender_->flush();  // also when the run is ending and no event loop turns again
        Sender_->disconnectFromServer();
        Sender_.clear();
    }

private:
    QPointer<QLocalSocket> Sender_;
};

bool Connect(QLocalSocket& socket, const QString& path, std::chrono::milliseconds wait) {
    if (path.isEmpty()) return false;
    socket.connectToServer(path);
    return socket.waitForConnected(static_cast<int>(wait.count()));
}

}  // namespace

QString PrivateRuntimeFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && IsPrivateFolder(runtime)) return QString::fromLocal8Bit(runtime);
    return TemporaryPrivateFolder();
}

QString InstanceSocketPath() {
    const QString folder = PrivateRuntimeFolder();
    if (folder.isEmpty()) return QString();
    // One program per home folder: its accounts file is what it serves.
    const QByteArray home = QDir::homePath().toUtf8();
    const QByteArray key = QCryptographicHash::hash(home, QCryptographicHash::Sha256).toHex().left(16);
    return folder + QStringLiteral("/TovikTodo-") + QString::fromLatin1(key);
}

bool InstanceRuns(std::chrono::milliseconds wait) {
    QLocalSocket socket;
    return Connect(socket, InstanceSocketPath(), wait);
}

std::optional<TInstanceReply> SendToInstance(const TInstanceCommand& command, std::chrono::milliseconds connectWait) {
    QLocalSocket socket;
    if (!Connect(socket, InstanceSocketPath(), connectWait)) return std::nullopt;
    socket.write(Encode(command));
    socket.waitForBytesWritten(5000);
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < kMaxCommandBytes) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(-1)) break;
        answer += socket.readAll();
    }
    const QJsonObject reply = QJsonDocument::fromJson(answer.left(answer.indexOf('\n'))).object();
    if (reply.isEmpty()) return TInstanceReply{false, QStringLiteral("TovikTodo ended before it answered.")};
    return TInstanceReply{reply.value(QStringLiteral("ok")).toBool(), reply.value(QStringLiteral("text")).toString()};
}

TInstanceServer::TInstanceServer(THandler handler) : Handler_(std::move(handler)) {}

TInstanceServer::~TInstanceServer() = default;

TInstanceServer::TOutcome TInstanceServer::Listen(const QString& path) {
    const QString at = path.isEmpty() ? InstanceSocketPath() : path;
    if (at.isEmpty()) return TOutcome::Unavailable;
    // Two starts at once take turns: each looks for a listener, then listens.
    QLockFile turn(at + QStringLiteral(".lock"));
    turn.tryLock(5000);
    QLocalSocket probe;
    if (Connect(probe, at, std::chrono::milliseconds(500))) return TOutcome::AnotherRuns;
    // Nobody answers: any socket there was left by a program that was killed.
    // (Listening with access options replaces the file whatever it holds, so
    // the check above is what keeps a running program's socket.)
    QLocalServer::removeServer(at);
    Server_ = std::make_unique<QLocalServer>();
    Server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!Server_->listen(at)) {
        Server_.reset();
        return TOutcome::Unavailable;
    }
    QObject::connect(Server_.get(), &QLocalServer::newConnection, [this] { Accept(); });
    return TOutcome::Listening;
}

QString TInstanceServer::Path() const {
    return Server_ ? Server_->fullServerName() : QString();
}

void TInstanceServer::Accept() {
    while (QLocalSocket* socket = Server_->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        QTimer::singleShot(kCommandDeadlineMs, socket, [socket] {
            if (socket->property("tovikCommand").isNull()) socket->abort();
        });
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { Read(socket); });
        if (socket->bytesAvailable() > 0) Read(socket);
    }
}

void TInstanceServer::Read(QLocalSocket* socket) {
    if (!socket->property("tovikCommand").isNull()) return;  // one command per connection
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxCommandBytes) socket->abort();
        return;
    }
    const std::optional<TInstanceCommand> command = Decode(socket->readLine(kMaxCommandBytes + 1).trimmed());
    if (!command) {
        socket->abort();
        return;
    }
    socket->setProperty("tovikCommand", true);
    Handler_(*command,
             [reply = std::make_shared<TOneReply>(socket)](const TInstanceReply& answer) { reply->Send(answer); });
}

}  // namespace tovik
