// A real tovik-devserver as a child process, on a loopback port of its own
// choosing (or the one given) and with an in-memory database unless told
// otherwise, over HTTP or HTTPS. Its "emailed" codes are read from its
// output.
#pragma once

#include <optional>
#include <string>

#include "child_process.h"

namespace tovik::test {

// A certificate and its key, for a stand-in service that speaks HTTPS.
struct DevServerTls {
    std::string Certificate;
    std::string Key;
};

class DevServer {
public:
    explicit DevServer(int port = 0, const std::string& database = ":memory:", const DevServerTls& tls = {});
    // Over HTTPS with this certificate and key, on a port of its own choosing.
    explicit DevServer(const DevServerTls& tls) : DevServer(0, ":memory:", tls) {}

    const std::string& BaseUrl() const { return BaseUrl_; }
    int Port() const;

    // The six-digit code the service "emailed" to this address most recently.
    std::string CodeFor(const std::string& email);
    std::optional<std::string> WaitForLine(const std::string& needle) { return Process_.WaitForLine(needle); }
    // How many lines written so far hold `needle` ("tls connection: new session").
    size_t LinesWith(const std::string& needle);
    // Stops answering until Resume(): new connections wait unanswered in the
    // backlog, as with a service that hangs.
    void Pause();
    void Resume();

private:
    ChildProcess Process_;
    std::string BaseUrl_;
};

}  // namespace tovik::test
