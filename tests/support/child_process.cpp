/*
 * Runs a program with fork and execve and collects its standard output through a pipe. All reading
 * goes through ReadSome, which appends to Output_; WaitForLine walks that text by lines with
 * Consumed_, while OutputSoFar and OutputToEnd return all of it. The pipe is read only inside
 * these calls, so a child that fills it blocks until one of them is made. Running reaps the child
 * and keeps its exit status, which WaitForExit and the destructor rely on.
 */
#include "child_process.h"

#include <sys/prctl.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tovik::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                           bool withInput) {
    int fds[2];
    // O_CLOEXEC keeps these ends out of other programs the test starts, which could otherwise hold
    // the pipe open past the child's end. The copies dup2 makes for the child do not carry the
    // flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    int input[2] = {-1, -1};
    if (withInput && ::pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // The given entries replace the test's own of the same name.
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env = environment;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const auto& given : environment) replaced = replaced || nameOf(given) == nameOf(*e);
        if (!replaced) env.emplace_back(*e);
    }

    // The arrays point into argv and env and are filled before the fork, so the child allocates
    // nothing between fork and execve.
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    Pid_ = ::fork();
    if (Pid_ < 0) throw std::runtime_error("fork failed");
    if (Pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test that dies takes its helpers with it
        ::dup2(fds[1], STDOUT_FILENO);
        if (withInput) ::dup2(input[0], STDIN_FILENO);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    OutFd_ = fds[0];
    if (withInput) {
        ::close(input[0]);
        InFd_ = input[1];
    }
}

bool ChildProcess::Send(const std::string& line) {
    const std::string bytes = line + "\n";
    size_t written = 0;
    // A pipe may take only part of the bytes, so the rest is written in further rounds.
    while (written < bytes.size()) {
        const ssize_t n = ::write(InFd_, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

ChildProcess::~ChildProcess() {
    if (Running()) {
        ::kill(Pid_, SIGTERM);
        if (!WaitForExit(std::chrono::seconds(5))) {
            ::kill(Pid_, SIGKILL);
            WaitForExit(std::chrono::seconds(5));
        }
    }
    ::close(OutFd_);
    if (InFd_ >= 0) ::close(InFd_);
}

// False stands for a timeout, an error or a closed pipe alike.
bool ChildProcess::ReadSome(std::chrono::milliseconds timeout) {
    pollfd p{OutFd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char buffer[4096];
    ssize_t n = ::read(OutFd_, buffer, sizeof buffer);
    if (n <= 0) return false;
    Output_.append(buffer, static_cast<size_t>(n));
    return true;
}

std::optional<std::string> ChildProcess::WaitForLine(const std::string& needle, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        size_t end;
        while ((end = Output_.find('\n', Consumed_)) != std::string::npos) {
            std::string line = Output_.substr(Consumed_, end - Consumed_);
            // Only whole lines are consumed: from ab, a newline and cd, the line ab is taken and
            // Consumed_ becomes 3, while cd waits for its newline.
            Consumed_ = end + 1;
            if (line.find(needle) != std::string::npos) return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        // An exited child may have left output in the pipe, so its end counts only once a read
        // brought nothing.
        if (!ReadSome(left) && !Running()) return std::nullopt;
    }
}

const std::string& ChildProcess::OutputSoFar() {
    while (ReadSome(std::chrono::milliseconds(0))) {
    }
    return Output_;
}

std::string ChildProcess::OutputToEnd(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadSome(left)) break;
    }
    WaitForExit(std::chrono::seconds(5));
    return Output_;
}

bool ChildProcess::Running() {
    // waitpid gives the status of an ended child once; the stored value answers later calls and
    // keeps the destructor from signalling a pid that may be in use again.
    if (ExitStatus_ || Pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(Pid_, &status, WNOHANG) == Pid_) {
        // A child ended by a signal gets 128 plus the signal's number, as in a shell: SIGKILL, 9,
        // gives 137.
        ExitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Running()) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ExitStatus_;
}

}  // namespace tovik::test
