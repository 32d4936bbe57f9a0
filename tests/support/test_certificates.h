// The throw-away authority and certificates of scripts/make-test-certificates,
// made once per test program in a folder removed at its end, and trusted by
// the request core in place of the system's store.
#pragma once

#include <string>

#include "dev_server.h"

namespace tovik::test {

class TestCertificates {
public:
    // Made on first use; the request core trusts their authority from then on.
    static const TestCertificates& Get();

    std::string Authority() const { return Folder_ + "/authority.pem"; }
    // For the test host name and 127.0.0.1, by the trusted authority.
    DevServerTls Valid() const { return With("service.pem"); }
    DevServerTls OtherName() const { return With("other-name.pem"); }
    DevServerTls Expired() const { return With("expired.pem"); }
    DevServerTls UnknownAuthority() const { return With("stranger.pem"); }

    // The host name the valid certificate is made out for.
    static constexpr const char* kHost = "tovik.test";

private:
    explicit TestCertificates(std::string folder) : Folder_(std::move(folder)) {}
    DevServerTls With(const std::string& certificate) const {
        return {Folder_ + "/" + certificate, Folder_ + "/service.key"};
    }

    std::string Folder_;
};

}  // namespace tovik::test
