// The request core and the operations on an arbitrary answer: the first two
// bytes are the HTTP status, the rest is the body. This target brings its
// own HttpRequest in place of the transport, so no socket is involved.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tovik_api.h"
#include "tovik_http.h"

namespace {

thread_local tovik::THttpResult NextAnswer;

}  // namespace

namespace tovik {

THttpResult HttpRequest(const std::string&, const std::string&, const std::string&, const std::string&,
                        const THttpLimits&) {
    return NextAnswer;
}

}  // namespace tovik

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    NextAnswer.StatusCode = (data[0] << 8 | data[1]) % 600;
    NextAnswer.Body.assign(reinterpret_cast<const char*>(data) + 2, size - 2);
    NextAnswer.Error = NextAnswer.StatusCode == 0 ? "Tovik did not answer." : "";

    const tovik::TTovikApi api("https://tovik.invalid");
    tovik::TApiUser user;
    int32_t count = 0;
    const auto calls = {
        +[](const tovik::TTovikApi& a, tovik::TApiUser& u, int32_t& n) { a.Tasks("t", u, n); },
        +[](const tovik::TTovikApi& a, tovik::TApiUser&, int32_t& n) { a.DoneTasks("t", n, 100); },
        +[](const tovik::TTovikApi& a, tovik::TApiUser&, int32_t&) { a.Chat("t", 0); },
        +[](const tovik::TTovikApi& a, tovik::TApiUser& u, int32_t&) { a.SignIn("a@b", "p", u); },
        +[](const tovik::TTovikApi& a, tovik::TApiUser&, int32_t&) { a.AddTask("t", "x", ""); },
    };
    for (auto call : calls) {
        try {
            call(api, user, count);
        } catch (const tovik::ETovikApi&) {
        } catch (const tovik::EJsonConversion&) {
        }
    }
    return 0;
}
