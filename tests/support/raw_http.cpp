/*
 * Sends prepared bytes over a loopback TCP socket and collects whatever comes back until the peer
 * closes or time runs out. An exchange connects, sends, reads, then picks the status and body out
 * of the raw text. A failed connection leaves the descriptor at -1, which sending reports as false
 * and reading as closed at once.
 */
#include "raw_http.h"

#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tovik::test {

RawConnection::RawConnection(int port) {
    Fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (Fd_ >= 0 && ::connect(Fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(Fd_);
        Fd_ = -1;
    }
}

RawConnection::~RawConnection() {
    if (Fd_ >= 0) ::close(Fd_);
}

bool RawConnection::Send(const std::string& bytes) {
    size_t sent = 0;
    while (Fd_ >= 0 && sent < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from the offset; MSG_NOSIGNAL
        // turns a closed peer into an error instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(Fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return Fd_ >= 0;
}

std::string RawConnection::ReadUntilClosed(std::chrono::milliseconds wait, bool& closed) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::string received;
    closed = Fd_ < 0;
    char buffer[8192];
    while (!closed) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{Fd_, POLLIN, 0};
        // The time left is worked out anew each round, so a slow trickle of data cannot extend the
        // wait; a negative timeout would make poll wait forever.
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t n = ::recv(Fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            closed = true;
        } else {
            received.append(buffer, static_cast<size_t>(n));
        }
    }
    return received;
}

RawAnswer RawExchange(int port, const std::string& bytes, std::chrono::seconds timeout) {
    RawConnection connection(port);
    RawAnswer answer;
    connection.Send(bytes);  // a server may answer, and close, before taking all of it
    bool closed = false;
    const std::string received = connection.ReadUntilClosed(timeout, closed);
    // Nine characters is the length of the prefix, and atoi stops at the space: "HTTP/1.1 404 Not
    // Found" gives 404.
    if (received.compare(0, 9, "HTTP/1.1 ") == 0) answer.Status = std::atoi(received.c_str() + 9);
    const auto bodyAt = received.find("\r\n\r\n");
    if (bodyAt != std::string::npos) answer.Body = received.substr(bodyAt + 4);
    return answer;
}

}  // namespace tovik::test
