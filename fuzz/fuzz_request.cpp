// The request core and the operations on an arbitrary answer: the first two
// bytes are the HTTP status, the rest is the body. This target brings its
// own HttpRequest in place of the transport, so no socket is involved.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

namespace {

// What a list call gave: its records, or its failure.
struct ListOutcome {
    std::string Failure;
    tovik::TApiUser User;
    int32_t Count = 0;
    tovik::TTodoItems Tasks;
    bool operator==(const ListOutcome&) const = default;
};

template <class Call>
ListOutcome OutcomeOf(Call&& call) {
    ListOutcome outcome;
    try {
        call(outcome);
    } catch (const tovik::ETovikApi& e) {
        outcome.Failure = e.Code + " " + std::to_string(e.HttpStatus) + " " + e.what();
    } catch (const tovik::EJsonConversion& e) {
        outcome.Failure = e.what();
    }
    return outcome;
}

// The list calls read their answers from the parser's events; reading the
// parsed document instead must give exactly the same.
void CompareListReaders(const tovik::TTovikApi& api) {
    using tovik::JInt;
    using tovik::JObject;
    const auto tasks = OutcomeOf([&](ListOutcome& o) { o.Tasks = api.Tasks("t", o.User, o.Count); });
    const auto tasksFromDocument = OutcomeOf([&](ListOutcome& o) {
        const auto document = api.Get("tasks", "t");
        o.User = tovik::UserFromJson(JObject(&document, "user"));
        o.Count = JInt(&document, "open_count", 0);
        o.Tasks = tovik::ReadObjects(&document, "tasks", &tovik::ItemFromJson);
    });
    const auto done = OutcomeOf([&](ListOutcome& o) { o.Tasks = api.DoneTasks("t", o.Count, 100); });
    const auto doneFromDocument = OutcomeOf([&](ListOutcome& o) {
        const auto document = api.Get("tasks/done?limit=100", "t");
        o.Count = JInt(&document, "total", 0);
        o.Tasks = tovik::ReadObjects(&document, "tasks", &tovik::ItemFromJson);
    });
    if (!(tasks == tasksFromDocument) || !(done == doneFromDocument)) std::abort();
}

}  // namespace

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
    CompareListReaders(api);
    return 0;
}
