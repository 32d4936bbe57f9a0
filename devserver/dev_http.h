// Serves a DevService over HTTP/1.1, plain or over TLS, on the loopback
// interface.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "dev_service.h"

namespace tovik::dev {

bool IsLoopbackAddress(const std::string& host);

// Listens on host:port (port 0 picks a free one), calls `ready` with the
// port once listening, and serves until `stop` is called from another thread.
class HttpFront {
public:
    explicit HttpFront(DevService& service);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Serves HTTPS with this certificate (its chain) and key instead of
    // HTTP, and writes to `log` whether each connection resumed a session.
    // Throws std::runtime_error when they cannot be used.
    void UseTls(const std::string& certificateFile, const std::string& keyFile, std::ostream& log);
    bool Tls() const;

    bool Run(const std::string& host, int port, const std::function<void(int)>& ready);
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> Impl_;
};

}  // namespace tovik::dev
