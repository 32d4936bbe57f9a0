#include "dev_server.h"

#include <csignal>

#include <stdexcept>
#include <vector>

namespace tovik::test {

namespace {

std::vector<std::string> Arguments(int port, const std::string& database, const DevServerTls& tls) {
    std::vector<std::string> arguments = {TOVIK_DEVSERVER_PATH, "--port", std::to_string(port), "--db", database};
    // The certificate alone decides: without one, the key is ignored.
    if (!tls.Certificate.empty())
        arguments.insert(arguments.end(), {"--tls-cert", tls.Certificate, "--tls-key", tls.Key});
    return arguments;
}

}  // namespace

DevServer::DevServer(int port, const std::string& database, const DevServerTls& tls)
    : Process_(Arguments(port, database, tls)) {
    auto line = Process_.WaitForLine("listening on ");
    if (!line) throw std::runtime_error("tovik-devserver did not start: " + Process_.Output());
    // Searching for "http" finds an https address too.
    BaseUrl_ = line->substr(line->find("http"));
}

size_t DevServer::LinesWith(const std::string& needle) {
    const std::string& output = Process_.OutputSoFar();
    size_t count = 0;
    // Resumes after each match, so needle must not be empty or the search would never advance.
    for (size_t at = output.find(needle); at != std::string::npos; at = output.find(needle, at + needle.size()))
        ++count;
    return count;
}

int DevServer::Port() const {
    return std::stoi(BaseUrl_.substr(BaseUrl_.rfind(':') + 1));
}

std::string DevServer::CodeFor(const std::string& email) {
    auto line = Process_.WaitForLine("code for " + email + ": ");
    return line ? line->substr(line->size() - 6) : std::string();
}

void DevServer::Pause() {
    ::kill(static_cast<pid_t>(Process_.Pid()), SIGSTOP);
}

void DevServer::Resume() {
    ::kill(static_cast<pid_t>(Process_.Pid()), SIGCONT);
}

}  // namespace tovik::test
