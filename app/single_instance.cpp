#include "single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QPointer>

#include "instance_connection.h"
#include "instance_folder.h"
#include "instance_listener.h"

namespace tovik {

namespace {

using namespace std::chrono_literals;

constexpr auto kTurnWait = 5s;
constexpr auto kProbeWait = 500ms;
constexpr auto kCheckEvery = 2s;

// The one answer a command's sender gets, with word every second until
// then that the command still runs. Should the command be dropped
// unanswered (its window closed, the run ended), the sender is told so
// instead of waiting for ever.
class TOneReply {
public:
    explicit TOneReply(TInstanceConnection* sender) : Sender_(sender), Working_(new QTimer(sender)) {
        QObject::connect(Working_, &QTimer::timeout, sender, [sender] { sender->Write(instance::WorkingLine()); });
        Working_->start(instance::kWorkingEvery);
    }
    ~TOneReply() { Send({false, QCoreApplication::translate("Instance", "TovikTodo did not finish it.")}); }
    TOneReply(const TOneReply&) = delete;
    TOneReply& operator=(const TOneReply&) = delete;

    void Send(const TInstanceReply& reply) {
        delete Working_;
        if (!Sender_) return;
        Sender_->Write(instance::OutcomeLine(reply));  // sent at once: also when no event loop turns again
        Sender_->Close();
        Sender_.clear();
    }

private:
    QPointer<TInstanceConnection> Sender_;
    QPointer<QTimer> Working_;
};

bool Exists(const QString& path, struct stat& info) {
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Clears `path` of a socket or link that nobody answers on; false when
// something else is there.
bool ClearStale(const QString& path) {
    struct stat info {};
    if (!Exists(path, info)) return true;
    if (!S_ISSOCK(info.st_mode) && !S_ISLNK(info.st_mode)) return false;
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

// Points `link` at `target`, replacing in one step whatever is there.
void PlaceLink(const QString& link, const QString& target) {
    const QByteArray temporary = QFile::encodeName(link + QStringLiteral(".new"));
    ::unlink(temporary.constData());
    if (::symlink(QFile::encodeName(target).constData(), temporary.constData()) != 0) return;
    if (::rename(temporary.constData(), QFile::encodeName(link).constData()) != 0) ::unlink(temporary.constData());
}

}  // namespace

TInstanceServer::TInstanceServer(THandler handler) : Handler_(std::move(handler)) {
    QObject::connect(&Check_, &QTimer::timeout, [this] { KeepReachable(); });
}

TInstanceServer::~TInstanceServer() {
    if (!Link_.isEmpty() && Listener_ && QFile::symLinkTarget(Link_) == Listener_->Path())
        ::unlink(QFile::encodeName(Link_).constData());
}

TInstanceServer::TOutcome TInstanceServer::Listen(const QString& path) {
    const TInstancePlaces places = path.isEmpty() ? InstancePlaces() : TInstancePlaces{path, {}, {path}, {}, {}};
    if (places.Socket.isEmpty()) return TOutcome::Unavailable;
    // Two starts at once take turns: each looks for a listener, then listens.
    QLockFile turn(places.TurnLock.isEmpty() ? places.Socket + QStringLiteral(".lock") : places.TurnLock);
    turn.tryLock(std::chrono::milliseconds(kTurnWait).count());
    if (AnyListens(places.Lookups, kProbeWait)) return TOutcome::AnotherRuns;
    // Nobody answers: what is there was left by a program that was killed.
    if (!ClearStale(places.Socket)) return TOutcome::Unavailable;
    auto listener = std::make_unique<TInstanceListener>([this](TInstanceConnection* connection) { Take(connection); });
    if (!listener->Listen(places.Socket)) return TOutcome::Unavailable;
    Listener_ = std::move(listener);
    Link_ = places.Link;
    if (!Link_.isEmpty() && ClearStale(Link_)) PlaceLink(Link_, places.Socket);
    Check_.start(kCheckEvery);
    return TOutcome::Listening;
}

QString TInstanceServer::Path() const {
    return Listener_ ? Listener_->Path() : QString();
}

void TInstanceServer::KeepReachable() {
    if (!Listener_->KeepReachable()) return;
    struct stat info {};
    if (!Link_.isEmpty() && !Exists(Link_, info)) PlaceLink(Link_, Listener_->Path());
}

void TInstanceServer::Take(TInstanceConnection* connection) {
    QTimer::singleShot(instance::kCommandWait, connection, [connection] {
        if (!connection->Busy()) connection->Abort();
    });
    QObject::connect(connection, &TInstanceConnection::ReadyRead, connection, [this, connection] { Read(connection); });
}

void TInstanceServer::Read(TInstanceConnection* connection) {
    if (connection->Busy()) return;  // one command per connection
    const std::optional<QByteArray> line = connection->TakeLine(instance::kMaxLineBytes);
    if (!line) {
        if (connection->Waiting() > instance::kMaxLineBytes) connection->Abort();
        return;
    }
    const auto received = instance::DecodeCommand(line->trimmed());
    // A command read after its sender stopped waiting (this program was
    // stopped or busy meanwhile) is not run: its sender said it was not.
    if (!received || instance::MonotonicMs() > received->AnswerBy) {
        connection->Abort();
        return;
    }
    connection->MarkBusy();
    connection->Write(instance::ReceivedLine());
    Handler_(received->Command,
             [reply = std::make_shared<TOneReply>(connection)](const TInstanceReply& answer) { reply->Send(answer); });
}

}  // namespace tovik
