/*
 * Moves bytes between a non-blocking socket and two buffers, In_ and Out_, as two notifiers report
 * the socket readable or writable. ReadWaiting fills In_ and announces it, and TakeLine cuts lines
 * from it; Write fills Out_, and SendQueued empties it at once or over several activations. A peer
 * that goes, a failed send, Close and Abort all finish in End, which gives up the descriptor.
 */
#include "instance_connection.h"

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

#include <QPointer>
#include <QSocketNotifier>

namespace tovik {

namespace {

constexpr qsizetype kChunk = 4096;
// Compared after each append, so In_ can pass it by one chunk at most: 65536 + 4096 = 69632 bytes.
constexpr qsizetype kMostUnreadBytes = 64 * 1024;

}  // namespace

TInstanceConnection::TInstanceConnection(unix_socket::TFd fd, QObject* parent)
    : QObject(parent),
      Fd_(std::move(fd)),
      Readable_(std::make_unique<QSocketNotifier>(Fd_.Get(), QSocketNotifier::Read)),
      Writable_(std::make_unique<QSocketNotifier>(Fd_.Get(), QSocketNotifier::Write)) {
    // A socket with room is writable nearly all the time, so this notifier would fire on each turn
    // of the event loop; SendQueued enables it only while the socket is full.
    Writable_->setEnabled(false);
    connect(Readable_.get(), &QSocketNotifier::activated, this, &TInstanceConnection::ReadWaiting);
    connect(Writable_.get(), &QSocketNotifier::activated, this, &TInstanceConnection::SendQueued);
}

TInstanceConnection::~TInstanceConnection() {
    // Notifiers go before the descriptor they watch.
    Readable_.reset();
    Writable_.reset();
}

// No value means either that no newline has come or that the line is longer than `maxBytes`; a
// long line stays in In_, and Waiting() shows how much is there. With a limit of 5, "show\nadd\n"
// gives "show" and leaves "add\n", while "abcdef\n" is not taken.
std::optional<QByteArray> TInstanceConnection::TakeLine(qsizetype maxBytes) {
    const qsizetype end = In_.indexOf('\n');
    if (end < 0 || end > maxBytes) return std::nullopt;
    QByteArray line = In_.left(end);
    In_.remove(0, end + 1);
    return line;
}

void TInstanceConnection::ReadWaiting() {
    bool came = false;
    bool ended = false;
    for (;;) {
        char chunk[kChunk];
        const ssize_t n = ::read(Fd_.Get(), chunk, sizeof chunk);
        if (n > 0) {
            In_.append(chunk, n);
            came = true;
            // Far more than any command: the peer is cut off rather than read on.
            ended = In_.size() > kMostUnreadBytes;
            if (ended) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes is the peer's orderly close; EAGAIN only means that the socket is drained for
        // now.
        ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    // A slot on ReadyRead may delete this connection, hence the guard. What came is announced
    // before the end, so a command whose sender closed right after it can still be taken.
    QPointer<TInstanceConnection> alive(this);
    if (came) emit ReadyRead();
    if (ended && alive) End();
}

void TInstanceConnection::Write(const QByteArray& bytes) {
    if (!Fd_.Valid()) return;
    Out_ += bytes;
    SendQueued();
}

void TInstanceConnection::SendQueued() {
    while (!Out_.isEmpty() && Fd_.Valid()) {
        // The socket may take only part: of 10 bytes queued and 4 sent, 6 stay in front for the
        // next round. MSG_NOSIGNAL makes a vanished peer an error here instead of a SIGPIPE that
        // would end the program.
        const ssize_t n = ::send(Fd_.Get(), Out_.constData(), static_cast<size_t>(Out_.size()), MSG_NOSIGNAL);
        if (n > 0) {
            Out_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            Writable_->setEnabled(true);
            return;
        }
        return End();  // the other end is gone
    }
    if (Writable_) Writable_->setEnabled(false);
    if (Closing_) End();
}

void TInstanceConnection::Close() {
    // With nothing queued the connection ends within this call; otherwise the flag waits for the
    // SendQueued that empties Out_.
    Closing_ = true;
    SendQueued();
}

void TInstanceConnection::Abort() {
    Out_.clear();
    End();
}

void TInstanceConnection::End() {
    // Fd_ is valid only until the first end, so a second call does nothing and Disconnected is
    // emitted once. In_ is kept: a whole line already received can still be taken afterwards.
    if (!Fd_.Valid()) return;
    Readable_->setEnabled(false);
    Writable_->setEnabled(false);
    Fd_ = unix_socket::TFd();
    Out_.clear();
    emit Disconnected();
}

}  // namespace tovik
