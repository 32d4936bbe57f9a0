// The request core and the operations on an arbitrary answer: the first two
// bytes are the HTTP status, the rest is the body. This target brings its
// own HttpRequest in place of the transport, so no socket is involved.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "answer_outcome.h"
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

namespace {

using tovik::OutcomeOf;
using ListOutcome = tovik::TAnswerOutcome;

// The list and chat calls read their answers with the fast reader; reading
// the document parsed by nlohmann::json instead must give exactly the same.
void CompareAnswerReaders(const tovik::TTovikApi& api) {
    using tovik::JInt;
    using tovik::JObject;
    const auto tasks = OutcomeOf([&](ListOutcome& o) {
        o.Tasks = api.Tasks("t", o.User, o.Count);
        return true;
    });
    const auto tasksFromDocument = OutcomeOf([&](ListOutcome& o) {
        const auto document = api.Get("tasks", "t");
        o.User = tovik::UserFromJson(JObject(&document, "user"));
        o.Count = JInt(&document, "open_count", 0);
        o.Tasks = tovik::ReadObjects(&document, "tasks", &tovik::ItemFromJson);
        return true;
    });
    const auto done = OutcomeOf([&](ListOutcome& o) {
        o.Tasks = api.DoneTasks("t", o.Count, 100);
        return true;
    });
    const auto doneFromDocument = OutcomeOf([&](ListOutcome& o) {
        const auto document = api.Get("tasks/done?limit=100", "t");
        o.Count = JInt(&document, "total", 0);
        o.Tasks = tovik::ReadObjects(&document, "tasks", &tovik::ItemFromJson);
        return true;
    });
    const auto room = OutcomeOf([&](ListOutcome& o) {
        o.Room = api.Chat("t", 0);
        return true;
    });
    const auto roomFromDocument = OutcomeOf([&](ListOutcome& o) {
        const auto document = api.Get("chat", "t");
        o.Room = tovik::RoomFromJson(&document);
        return true;
    });
    if (!(tasks == tasksFromDocument) || !(done == doneFromDocument) || !(room == roomFromDocument)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    NextAnswer.StatusCode = (data[0] << 8 | data[1]) % 600;
    NextAnswer.Body.assign(reinterpret_cast<const char*>(data) + 2, size - 2);
    NextAnswer.Failure =
        NextAnswer.StatusCode == 0 ? tovik::TTransportFailure::NoAnswer : tovik::TTransportFailure::None;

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
    CompareAnswerReaders(api);
    return 0;
}
