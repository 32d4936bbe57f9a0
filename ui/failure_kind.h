// What kind of failure a call ended in, for windows to switch on; the words
// for each stay with the failure itself.
#pragma once

#include <exception>

namespace tovik {

enum class TFailureKind {
    Unreachable,  // no connection was made: the request never left this machine
    NotTrusted,   // the service's certificate did not pass: nothing was sent
    ProxyFailed,  // the proxy would not open the way: nothing was sent
    AnswerLost,   // connected, but no answer came: it may have been carried out
    SignedOut,    // the service rejected the token
    Refused,      // the service answered with a failure of its own
    Unexpected,   // an answer that could not be read, or anything else
};

TFailureKind FailureKindOf(const std::exception& error);

}  // namespace tovik
