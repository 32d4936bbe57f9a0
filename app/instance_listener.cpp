/*
 * Accepts connections while the Ready_ notifier is on and passes those of this user to Take_. Two
 * holds can switch the notifier off: Full_, until a connection is destroyed, and the Resume_ timer
 * after a failed accept; Resume() switches it on only when neither stands. Open_ keeps guarded
 * pointers in order of arrival, so the first idle one is the oldest, while Connections_ owns the
 * objects. The socket file is known by device and inode, not by its path alone.
 */
#include "instance_listener.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>

#include "instance_connection.h"

namespace tovik {

namespace {

using namespace std::chrono_literals;

constexpr auto kRetryAfterFailure = 200ms;
bool IsIdle(const QPointer<TInstanceConnection>& connection) {
    return connection && !connection->Busy();
}

size_t MaxOpenUnder(size_t limit) {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return limit;
    // A limit of 1024 files gives 256, cut to 16; a limit of 40 gives 10; a limit below 4 gives 0,
    // raised to 1 so that a connection can still be taken.
    return std::clamp<size_t>(files.rlim_cur / 4, 1, limit);
}

// A failure that passes: another accept may well work.
bool IsPassing(int error) {
    return error == EINTR || error == ECONNABORTED || error == EPROTO;
}

}  // namespace

TInstanceListener::TInstanceListener(TTake take) : Take_(std::move(take)) {
    Resume_.setSingleShot(true);
    QObject::connect(&Resume_, &QTimer::timeout, [this] { Resume(); });
}

TInstanceListener::~TInstanceListener() {
    Ready_.reset();
    // Another program may have put its own socket at this path by now; removing by name alone
    // would make that one unreachable.
    if (Fd_.Valid() && IsOwnFile()) ::unlink(QFile::encodeName(Path_).constData());
}

bool TInstanceListener::Listen(const QString& path) {
    Path_ = path;
    MaxOpen_ = MaxOpenUnder(kMaxOpen);
    return Bind();
}

bool TInstanceListener::Bind() {
    Ready_.reset();
    const QByteArray path = QFile::encodeName(Path_);
    Fd_ = unix_socket::Listen(path, kBacklog);
    if (!Fd_.Valid()) return false;
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0) {
        Device_ = info.st_dev;
        Node_ = info.st_ino;
    }
    Ready_ = std::make_unique<QSocketNotifier>(Fd_.Get(), QSocketNotifier::Read);
    QObject::connect(Ready_.get(), &QSocketNotifier::activated, [this] { AcceptWaiting(); });
    // A new notifier starts enabled, so a hold that stands while KeepReachable binds again has to
    // be carried over to it.
    Ready_->setEnabled(!Full_ && !Resume_.isActive());
    return true;
}

bool TInstanceListener::IsOwnFile() const {
    struct stat info {};
    return ::lstat(QFile::encodeName(Path_).constData(), &info) == 0 && S_ISSOCK(info.st_mode) &&
           info.st_dev == Device_ && info.st_ino == Node_;
}

bool TInstanceListener::KeepReachable() {
    if (Fd_.Valid() && IsOwnFile()) return true;
    struct stat info {};
    // Something else in its place is not this program's to replace.
    if (::lstat(QFile::encodeName(Path_).constData(), &info) == 0) return false;
    // Nothing is at the path: the old socket still listens, but no start can find it any more.
    // Connections already accepted have sockets of their own and carry on.
    return Bind();
}

void TInstanceListener::AcceptWaiting() {
    // The bound gives the event loop its turn during a flood. Connections still waiting make the
    // notifier fire again: with MaxOpen_ at 16, 20 of them are taken as 16 and then 4.
    for (size_t taken = 0; taken < MaxOpen_; ++taken) {
        if (Open_.size() >= MaxOpen_ && !PushOutOldestIdle()) {
            Full_ = true;  // every connection runs a command; the next to close resumes
            Ready_->setEnabled(false);
            return;
        }
        const int fd = ::accept(Fd_.Get(), nullptr, nullptr);
        if (fd >= 0) {
            Take(fd);
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        if (IsPassing(errno)) continue;
        // Out of descriptors or memory (EMFILE, ENFILE, ENOBUFS, ENOMEM): the
        // listening socket stays. A connection that has sent nothing gives its
        // descriptor back for the next; without one, accepting pauses a moment.
        if (PushOutOldestIdle()) continue;
        // The connection that could not be accepted keeps waiting, so without a pause the notifier
        // would fire again at once and spin.
        Pause(kRetryAfterFailure);
        return;
    }
}

void TInstanceListener::Take(int fd) {
    unix_socket::TFd taken(fd);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (!unix_socket::PeerIsThisUser(fd)) return;
    auto* connection = new TInstanceConnection(std::move(taken), &Connections_);
    Open_.emplace_back(connection);
    // Disconnected is emitted from inside the connection's own End, so the object must outlive the
    // signal; the event loop deletes it later.
    QObject::connect(connection, &TInstanceConnection::Disconnected, connection, &QObject::deleteLater);
    QObject::connect(connection, &QObject::destroyed, &Connections_, [this] {
        // QPointers are already null when destroyed() is emitted, so this drops the entry of the
        // connection now going. Full_ is cleared before Resume(), which does nothing while it is
        // set.
        std::erase_if(Open_, [](const QPointer<TInstanceConnection>& open) { return open.isNull(); });
        if (Full_) {
            Full_ = false;
            Resume();
        }
    });
    // Comes last: the connection is counted and wired by now, so a callback that closes it at once
    // still gets it deleted.
    Take_(connection);
}

bool TInstanceListener::PushOutOldestIdle() {
    std::erase_if(Open_, [](const QPointer<TInstanceConnection>& open) { return open.isNull(); });
    const auto oldest = std::find_if(Open_.begin(), Open_.end(), IsIdle);
    if (oldest == Open_.end()) return false;
    QPointer<TInstanceConnection> connection = *oldest;
    // Erased before Abort, so it stops counting now although the object is deleted later. Abort
    // gives the descriptor back at once, for the next accept to use.
    Open_.erase(oldest);
    connection->Abort();
    connection->deleteLater();
    return true;
}

void TInstanceListener::Pause(std::chrono::milliseconds wait) {
    if (Ready_) Ready_->setEnabled(false);
    Resume_.start(wait);
}

void TInstanceListener::Resume() {
    // Each caller lifts only its own hold: a connection that closes during the 200 ms pause leaves
    // accepting off until the timer fires. The timer is single-shot, so it is no longer active
    // when its own timeout gets here.
    if (Ready_ && !Full_ && !Resume_.isActive()) Ready_->setEnabled(true);
}

}  // namespace tovik
