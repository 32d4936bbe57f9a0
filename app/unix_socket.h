// The operating system's side of the instance socket: a listening socket, a
// connection with a deadline, and who is at the other end.
#pragma once

#include <chrono>
#include <utility>

#include <QByteArray>

namespace tovik::unix_socket {

// A descriptor, closed when the object goes.
class TFd {
public:
    TFd() = default;
    explicit TFd(int fd) : Fd_(fd) {}
    ~TFd() { Close(); }
    TFd(TFd&& other) noexcept : Fd_(std::exchange(other.Fd_, -1)) {}
    TFd& operator=(TFd&& other) noexcept {
        if (this != &other) {
            Close();
            Fd_ = std::exchange(other.Fd_, -1);
        }
        return *this;
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;

    int Get() const { return Fd_; }
    bool Valid() const { return Fd_ >= 0; }
    int Release() { return std::exchange(Fd_, -1); }

private:
    void Close();
    int Fd_ = -1;
};

// A socket listening at `path` (which must not exist), readable and
// writable by its owner alone, that does not block; invalid on failure.
TFd Listen(const QByteArray& path, int backlog);

enum class EConnect {
    Connected,
    Absent,  // no socket there, or nobody listens on it
    Busy,    // something listens but took no connection before the deadline
};
// Connects to `path` within `wait`; `fd` does not block.
EConnect Connect(const QByteArray& path, std::chrono::milliseconds wait, TFd& fd);

// The same user runs the other end.
bool PeerIsThisUser(int fd);

// Sends all of `bytes` before `deadline` (a moment on the steady clock).
bool SendAll(int fd, const QByteArray& bytes, std::chrono::steady_clock::time_point deadline);

// The next line (without its newline) before `deadline`, reading into
// `buffer` and keeping what follows it there; nothing when the deadline
// passes, the other end hangs up or the line grows past `maxBytes`.
enum class ERead { Line, TimedOut, Ended };
ERead ReadLine(int fd, QByteArray& buffer, qsizetype maxBytes, std::chrono::steady_clock::time_point deadline,
               QByteArray& line);

}  // namespace tovik::unix_socket
