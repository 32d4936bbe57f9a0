/*
 * Has a script make the certificates on the first call of Get(), has their authority trusted, and
 * gives later calls the same object.
 */
#include "test_certificates.h"

#include <stdexcept>

#include "child_process.h"
#include "temp_folder.h"
#include "tovik_http.h"

namespace tovik::test {

const TestCertificates& TestCertificates::Get() {
    static const TempFolder folder("tovik-certificates");
    static const TestCertificates certificates = [] {
        ChildProcess maker({TOVIK_SOURCE_DIR "/scripts/make-test-certificates", folder.Path(), kHost});
        // A throw leaves the static unset, so the next Get() runs the script again.
        if (maker.WaitForExit(std::chrono::seconds(60)) != 0)
            throw std::runtime_error("the test certificates could not be made");
        TrustTestAuthority(folder.Path() + "/authority.pem");
        return TestCertificates(folder.Path());
    }();
    return certificates;
}

}  // namespace tovik::test
