#include "dev_server.h"

#include <stdexcept>

namespace tovik::test {

DevServer::DevServer(int port, const std::string& database)
    : Process_({TOVIK_DEVSERVER_PATH, "--port", std::to_string(port), "--db", database}) {
    auto line = Process_.WaitForLine("listening on ");
    if (!line) throw std::runtime_error("tovik-devserver did not start: " + Process_.Output());
    BaseUrl_ = line->substr(line->find("http://"));
}

int DevServer::Port() const {
    return std::stoi(BaseUrl_.substr(BaseUrl_.rfind(':') + 1));
}

std::string DevServer::CodeFor(const std::string& email) {
    auto line = Process_.WaitForLine("code for " + email + ": ");
    return line ? line->substr(line->size() - 6) : std::string();
}

}  // namespace tovik::test
