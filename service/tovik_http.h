// One HTTP exchange with the service. Transport failures never throw: they
// come back in THttpResult::Error as a message for the user.
#pragma once

#include <cstdint>
#include <string>

namespace tovik {

struct THttpResult {
    int32_t StatusCode = 0;  // 0 when no answer arrived
    std::string Body;        // as received; may be partial after a failure
    std::string Error;       // empty when an answer arrived
};

// Sends `body` (when not empty) with the headers Accept, Content-Type and
// User-Agent, plus "Authorization: Bearer <token>" when the token is not
// empty. Redirects are followed; connections are kept alive and reused.
THttpResult HttpRequest(const std::string& method, const std::string& address, const std::string& token,
                        const std::string& body);

}  // namespace tovik
