// Starts a program as a child process with its standard output on a pipe,
// and ends it (SIGTERM, then SIGKILL) when the object goes away.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tovik::test {

class ChildProcess {
public:
    // `environment` entries ("NAME=value") are added to the test's own,
    // replacing any of the same name. With `withInput`, the child reads its
    // standard input from Send.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                 bool withInput = false);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The first line of output (from here on) that contains `needle`, or
    // nothing when none came before the deadline.
    std::optional<std::string> WaitForLine(const std::string& needle,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(20));
    pid_t Pid() const { return Pid_; }
    // Writes `line` and a newline to the child's standard input.
    bool Send(const std::string& line);
    // Everything read so far.
    const std::string& Output() const { return Output_; }
    // Everything written until now, without waiting for more.
    const std::string& OutputSoFar();
    bool Running();
    // Everything it writes until it closes its output, waiting at most `timeout`.
    std::string OutputToEnd(std::chrono::milliseconds timeout);
    // Waits for the process to end; its exit status, or nothing on timeout.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);

private:
    bool ReadSome(std::chrono::milliseconds timeout);

    pid_t Pid_ = -1;
    int OutFd_ = -1;
    int InFd_ = -1;
    std::string Output_;
    size_t Consumed_ = 0;
    std::optional<int> ExitStatus_;
};

}  // namespace tovik::test
