/*
 * Makes and uses non-blocking Unix stream sockets, with waits bounded by a deadline on the steady
 * clock. Listen and Connect take the address from AddressOf and the descriptor from NewSocket, and
 * Connect leaves a pending connection to Finish. SendAll writes first and waits in WaitFor only
 * when the socket is full, while ReadLine waits before each read. Nothing is kept here between
 * calls: the caller holds the descriptor and the buffer, and must pass the same buffer for each
 * line of one connection.
 */
#include "unix_socket.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tovik::unix_socket {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kBusyRetry = std::chrono::milliseconds(20);

// The path must be shorter than sun_path, so that the zeroed address still ends it with a zero
// byte: where the array has 108 bytes, 107 fit.
bool AddressOf(const QByteArray& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return true;
}

TFd NewSocket() {
    TFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    if (!fd.Valid()) return fd;
    ::fcntl(fd.Get(), F_SETFD, FD_CLOEXEC);
    ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) | O_NONBLOCK);
#ifdef SO_NOSIGPIPE
    const int on = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    return fd;
}

int MsUntil(Clock::time_point deadline) {
    // The cast drops fractions, so 0.9 ms left counts as 0. A passed deadline also gives 0, since
    // poll takes a negative time as no limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// True when `fd` is ready for `events` before `deadline`.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd ready{fd, events, 0};
        // The time left is worked out again each round, so signals cannot stretch the wait. An
        // error or hang-up also counts as ready, and the caller's next call on the socket reports
        // it.
        const int n = ::poll(&ready, 1, MsUntil(deadline));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

// The end of a connection still being made (EINPROGRESS).
EConnect Finish(int fd, Clock::time_point deadline) {
    if (!WaitFor(fd, POLLOUT, deadline)) return EConnect::Busy;
    int error = 0;
    socklen_t size = sizeof error;
    // Writable only means that the attempt is over; SO_ERROR says whether it succeeded.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return EConnect::Absent;
    return EConnect::Connected;
}

}  // namespace

void TFd::Close() {
    if (Fd_ >= 0) ::close(Fd_);
    Fd_ = -1;
}

TFd Listen(const QByteArray& path, int backlog) {
    sockaddr_un address;
    if (!AddressOf(path, address)) return {};
    TFd fd = NewSocket();
    // bind creates the file and fails if the path exists, so that file is left alone; only later
    // failures remove the one made here.
    if (!fd.Valid() || ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
    // The folder admits this user alone already; the socket says so too.
    if (::chmod(path.constData(), 0600) != 0 || ::listen(fd.Get(), backlog) != 0) {
        ::unlink(path.constData());
        return {};
    }
    return fd;
}

EConnect Connect(const QByteArray& path, std::chrono::milliseconds wait, TFd& fd) {
    sockaddr_un address;
    if (!AddressOf(path, address)) return EConnect::Absent;
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        // Each try gets a new socket, and the assignment closes the last one. After Busy, `fd`
        // still holds an unconnected socket, so callers must go by the result, not by Valid().
        fd = NewSocket();
        if (!fd.Valid()) return EConnect::Absent;
        if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return EConnect::Connected;
        if (errno == EINPROGRESS) return Finish(fd.Get(), deadline);
        // Its queue of connections is full: a program that is stopped or flooded.
        if (errno != EAGAIN && errno != EINTR) return EConnect::Absent;
        // Checked after the try, so a wait of zero still makes one attempt.
        if (Clock::now() >= deadline) return EConnect::Busy;
        std::this_thread::sleep_for(kBusyRetry);
    }
}

bool PeerIsThisUser(int fd) {
#if defined(SO_PEERCRED)
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == ::geteuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(fd, &uid, &gid) == 0 && uid == ::geteuid();
#endif
}

bool SendAll(int fd, const QByteArray& bytes, Clock::time_point deadline) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
#ifdef MSG_NOSIGNAL
        const ssize_t n = ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
#else
        const ssize_t n = ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), 0);
#endif
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // On false, part of the bytes may already have gone out.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT, deadline)) continue;
        return false;
    }
    return true;
}

ERead ReadLine(int fd, QByteArray& buffer, qsizetype maxBytes, Clock::time_point deadline, QByteArray& line) {
    for (;;) {
        // A line already in the buffer is returned without reading or looking at the deadline:
        // "a\nb\n" gives "a", then "b" on the next call.
        const qsizetype end = buffer.indexOf('\n');
        if (end >= 0) {
            line = buffer.left(end);
            buffer.remove(0, end + 1);
            return ERead::Line;
        }
        if (buffer.size() > maxBytes) return ERead::Ended;
        if (!WaitFor(fd, POLLIN, deadline)) return ERead::TimedOut;
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            buffer.append(chunk, n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return ERead::Ended;
        }
    }
}

}  // namespace tovik::unix_socket
