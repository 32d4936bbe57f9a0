// A refusal the service answers with: a status and a body of "error" and
// "message".
#pragma once

#include <stdexcept>
#include <string>

namespace tovik::dev {

class Failure : public std::runtime_error {
public:
    Failure(int status, std::string code, const std::string& message)
        : std::runtime_error(message), Status(status), Code(std::move(code)) {}
    int Status;
    std::string Code;
    // What the request wrote stays: a wrong guess is counted although it is refused.
    bool KeepWrites = false;
};

}  // namespace tovik::dev
