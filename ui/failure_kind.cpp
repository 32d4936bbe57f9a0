/*
 * Sorts an exception into one kind of failure by a chain of tests in which the first match wins.
 */
#include "failure_kind.h"

#include "tovik_models.h"

namespace tovik {

TFailureKind FailureKindOf(const std::exception& error) {
    const auto* api = dynamic_cast<const ETovikApi*>(&error);
    if (!api) return TFailureKind::Unexpected;
    if (api->IsAuthFailure()) return TFailureKind::SignedOut;
    if (api->IsCertificateFailure()) return TFailureKind::NotTrusted;
    if (api->IsProxyFailure()) return TFailureKind::ProxyFailed;
    // Tested before IsOffline, so that a request that never left is not reported as a lost answer.
    if (api->NeverConnected() && api->Code == "network") return TFailureKind::Unreachable;
    if (api->IsOffline()) return TFailureKind::AnswerLost;
    if (api->Code == "decode") return TFailureKind::Unexpected;
    return TFailureKind::Refused;
}

}  // namespace tovik
