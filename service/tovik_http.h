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
    Untrusted,    // the service's certificate did not pass; Certificate says why
    ProxyFailed,  // the proxy could not be reached or would not open a tunnel; FailureCode is its answer
};

// Why the service's certificate did not pass.
enum class TCertificateProblem {
    None,
    OtherName,         // made out for another host name
    OutOfDate,         // expired, or not valid yet
    UnknownAuthority,  // not signed by an authority this machine trusts
    Invalid,           // any other fault
};

struct THttpResult {
    int32_t StatusCode = 0;  // 0 when no answer arrived
    std::string Body;        // as received; may be partial after a failure
    TTransportFailure Failure = TTransportFailure::None;
    int32_t FailureCode = 0;  // the transfer's own error number, for BrokenOff
    TReach Reach = TReach::NeverConnected;
    TCertificateProblem Certificate = TCertificateProblem::None;
    std::string Proxy;  // the proxy the call went through, as "host:port"; empty when none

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
// An https address goes through the proxy of the user's settings
// (tovik_proxy.h), always as a tunnel; plain http never uses a proxy. TLS is
// at least version 1.2, against the system's certificate store.
THttpResult HttpRequest(const std::string& method, const std::string& address, const std::string& token,
                        const std::string& body, const THttpLimits& limits = {});

// Closes the connections kept alive by earlier calls (a call under way ends
// on its own): the next call opens a new one. For when the machine wakes or
// the network returns, since a kept connection can then be dead without a
// sign, and a request sent on it would wait for its timeout.
void DropKeptConnections();

// Tests and benchmarks only: certificates are checked against the authority
// in this PEM file in place of the system's store, for every later call of
// the process. Checking itself is never turned off.
void TrustTestAuthority(const std::string& pemFile);

}  // namespace tovik
