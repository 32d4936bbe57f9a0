// Serves a DevService over HTTP/1.1 on the loopback interface.
#pragma once

#include <functional>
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

    bool Run(const std::string& host, int port, const std::function<void(int)>& ready);
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> Impl_;
};

}  // namespace tovik::dev
