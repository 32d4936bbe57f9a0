// A real tovik-devserver as a child process, on a loopback port of its own
// choosing (or the one given) and with an in-memory database unless told
// otherwise. Its "emailed" codes are read from its output.
#pragma once

#include <optional>
#include <string>

#include "child_process.h"

namespace tovik::test {

class DevServer {
public:
    explicit DevServer(int port = 0, const std::string& database = ":memory:");

    const std::string& BaseUrl() const { return BaseUrl_; }
    int Port() const;

    // The six-digit code the service "emailed" to this address most recently.
    std::string CodeFor(const std::string& email);
    std::optional<std::string> WaitForLine(const std::string& needle) { return Process_.WaitForLine(needle); }

private:
    ChildProcess Process_;
    std::string BaseUrl_;
};

}  // namespace tovik::test
