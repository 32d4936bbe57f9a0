// One HTTP exchange with the service. Transport failures never throw: they
// come back in THttpResult as a failure kind and its code; the request core
// (tovik_api) words them for the user.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tovik_models.h"

namespace tovik {

// How far a call got when no answer arrived. A request that was never
// connected did not reach the service and may be sent again; one whose
// answer was lost may have been carried out.
using TReach = ETovikApi::TReach;

// Why no answer came back.
enum class TTransportFailure {
    None,         // an answer arrived, of any status
    BadAddress,   // not a well-formed http or https address
    CannotStart,  // no transfer could be set up (or a token that cannot be sent)
    Unreachable,  // no connection to the service
    NoAnswer,     // connected, but no status line came back
    BrokenOff,    // the transfer failed after it began; FailureCode says how
    Abandoned,    // ended because its abandon flag was raised
};

struct THttpResult {
    int32_t StatusCode = 0;  // 0 when no answer arrived
    std::string Body;        // as received; may be partial after a failure
    TTransportFailure Failure = TTransportFailure::None;
    int32_t FailureCode = 0;  // the transfer's own error number, for BrokenOff
    TReach Reach = TReach::NeverConnected;

    bool Failed() const { return Failure != TTransportFailure::None; }
};

// Raised from any thread to end a call at once; the transfer notices within
// about a second, also while it waits for a connection or an answer.
using TAbandonFlag = std::shared_ptr<const std::atomic<bool>>;

// Raised on the calling thread just before a request may leave for the
// service, and checked against the abandon flag there: a call abandoned while
// this is still down certainly sent nothing, and sends nothing.
using TDepartFlag = std::shared_ptr<std::atomic<bool>>;

// How long and how much one call may take.
struct THttpLimits {
    std::chrono::milliseconds Connect{15000};
    std::chrono::milliseconds Total{120000};  // the whole call, redirects included
    std::chrono::seconds LowSpeedWindow{60};  // ended when under 1 byte/s for this long
    size_t MaxAnswerBytes = size_t{16} << 20;
    TAbandonFlag Abandon;  // none: the call runs to its end
    TDepartFlag Departed;  // none: not told
};

// Sends `body` (for any method but GET) with the headers Accept,
// Content-Type and User-Agent, plus "Authorization: Bearer <token>" when the
// token is not empty. Redirects are followed only within the address's own
// origin; connections are kept alive and reused, and a body is never sent
// twice by a silent retry.
THttpResult HttpRequest(const std::string& method, const std::string& address, const std::string& token,
                        const std::string& body, const THttpLimits& limits = {});

}  // namespace tovik
