// HTTP/1.1 by hand over a loopback socket, for requests no well-behaved
// client would send: one request per connection, read to its close.
#pragma once

#include <chrono>
#include <string>

namespace tovik::test {

struct RawAnswer {
    int Status = 0;  // 0 when no status line came back
    std::string Body;
};

// Sends `bytes` as they are to 127.0.0.1:port and reads the answer.
RawAnswer RawExchange(int port, const std::string& bytes, std::chrono::seconds timeout = std::chrono::seconds(20));

// A connected loopback socket, closed when it goes; -1 when none could be made.
class RawConnection {
public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Send(const std::string& bytes);
    // What arrives until the server closes its side; `closed` tells whether
    // it did so within `wait`.
    std::string ReadUntilClosed(std::chrono::milliseconds wait, bool& closed);

private:
    int Fd_ = -1;
};

}  // namespace tovik::test
