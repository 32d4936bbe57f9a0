/*
 * Carries a service call from its path to a JSON object or to records, or throws an ETovikApi that
 * tells why it could not. Each call passes through one exchange step, which turns transport
 * failures and statuses outside 200 to 299 into exceptions, so the steps that read a body see only
 * successful answers. They count the values in the body before parsing it, and report one that is
 * over the budget or not an object as "decode". The base address and the limits are the only
 * state, and the calls only read them.
 */
#include "tovik_api.h"

#include <cstdlib>

#include "tovik_answer_reader.h"
#include "tovik_http.h"
#include "tovik_json.h"

namespace tovik {

using nlohmann::json;

namespace {

constexpr const char* kUnexpected = "The server sent something unexpected.";

std::string CertificateMessage(TCertificateProblem problem) {
    const std::string start = "The connection to Tovik is not secure: its certificate ";
    switch (problem) {
        case TCertificateProblem::OtherName:
            return start + "is for another name.";
        case TCertificateProblem::OutOfDate:
            return start + "is out of date.";
        case TCertificateProblem::UnknownAuthority:
            return start + "is not from an authority this computer trusts.";
        default:
            return start + "is not valid.";
    }
}

// For a proxy failure, FailureCode is the status the proxy gave when asked to open the tunnel, or
// 0 when it gave none, as when its name did not resolve. A 502 therefore reads "(it answered
// 502)".
std::string ProxyMessage(const THttpResult& answer) {
    const std::string proxy = "the proxy " + answer.Proxy;
    switch (answer.FailureCode) {
        case 0:
            return "Could not reach " + proxy + ". Check the proxy settings.";
        case 407:
            return "TovikTodo has no password that " + proxy + " accepts.";
        default:
            return "Tovik could not be reached through " + proxy + " (it answered " +
                   std::to_string(answer.FailureCode) + ").";
    }
}

// The code of a failure that has no answer.
const char* TransportCode(TTransportFailure failure) {
    // BadAddress, CannotStart, Unreachable, NoAnswer and BrokenOff all become "network";
    // TransportMessage tells them apart.
    switch (failure) {
        case TTransportFailure::Abandoned:
            return "abandoned";
        case TTransportFailure::Untrusted:
            return "certificate";
        case TTransportFailure::ProxyFailed:
            return "proxy";
        default:
            return "network";
    }
}

// What the user reads for each way a transfer can fail.
std::string TransportMessage(const THttpResult& answer) {
    switch (answer.Failure) {
        case TTransportFailure::BadAddress:
            return "That address could not be understood.";
        case TTransportFailure::CannotStart:
            return "Could not start the request.";
        case TTransportFailure::Unreachable:
            return "Could not reach Tovik. Check your connection.";
        case TTransportFailure::NoAnswer:
            return "Tovik did not answer.";
        case TTransportFailure::BrokenOff:
            // Here FailureCode is libcurl's own error code, for instance 47 after too many
            // redirects.
            return "Could not reach Tovik (error " + std::to_string(answer.FailureCode) + ").";
        case TTransportFailure::Abandoned:
            return "The call was abandoned.";
        case TTransportFailure::Untrusted:
            return CertificateMessage(answer.Certificate);
        case TTransportFailure::ProxyFailed:
            return ProxyMessage(answer);
        case TTransportFailure::None:
            break;
    }
    return {};
}

// Reading an answer must stay within bounded memory whatever its shape:
// "[{},{},...]" costs about forty times its size once parsed. Every value
// but the first follows a comma or an opening bracket, so their count
// bounds the number of values.
constexpr size_t kMaxJsonValues = 2'000'000;

bool WithinValueBudget(const std::string& text) {
    size_t values = 0;
    // Each comparison adds 0 or 1. {"a":[1,2]} counts 3 for its four values. Commas and brackets
    // inside strings count too, so the sum can be too high but never too low.
    for (char c : text) values += c == ',' || c == '[' || c == '{';
    return values <= kMaxJsonValues;
}

json ParseAnswer(const std::string& body) {
    // With exceptions off, malformed text gives a discarded value, the same as text over the
    // budget. Neither is an object, so one is_object() test in the callers covers both.
    return WithinValueBudget(body) ? json::parse(body, nullptr, false) : json(json::value_t::discarded);
}

// Sorts a failed status: the service's own error object when there is one.
[[noreturn]] void ThrowStatus(int32_t status, const std::string& body) {
    const std::string statusCode = "http_" + std::to_string(status);
    // An empty body becomes a null value, which leads to the plain message below without a parse.
    json document = body.empty() ? json() : ParseAnswer(body);
    if (document.is_object()) {
        throw ETovikApi(JStr(&document, "error", statusCode), JStr(&document, "message", "That did not work."), status);
    }
    // An HTML error page with status 502 ends here, as code "http_502" and "The server returned
    // 502."
    throw ETovikApi(statusCode, "The server returned " + std::to_string(status) + ".", status);
}

}  // namespace

// Call puts "/api/v1/" after the base, so a slash left here would be doubled. The test for empty
// comes first because back() needs a character; a base of slashes alone ends up empty.
TTovikApi::TTovikApi(std::string baseUrl) : BaseUrl_(std::move(baseUrl)) {
    while (!BaseUrl_.empty() && BaseUrl_.back() == '/') BaseUrl_.pop_back();
}

std::string TTovikApi::DeviceName() {
    const char* host = std::getenv("HOSTNAME");
    return host && *host ? std::string(host) : std::string("Desktop");
}

THttpResult TTovikApi::Call(const std::string& method, const std::string& path, const std::string& token,
                            const std::string& body) const {
    // The path is appended as it stands, so any query in it must already be encoded.
    THttpResult answer = HttpRequest(method, BaseUrl_ + "/api/v1/" + path, token, body, Limits_);
    if (answer.Failed()) {
        // Status 0 marks a failure without an answer. Reach goes along so that the caller can tell
        // a request that never connected from one whose answer was lost.
        throw ETovikApi(TransportCode(answer.Failure), TransportMessage(answer), 0, answer.Reach);
    }
    // A redirect to another origin is not followed by HttpRequest, so its 3xx status is thrown
    // here as well.
    if (answer.StatusCode < 200 || answer.StatusCode > 299) ThrowStatus(answer.StatusCode, answer.Body);
    // A success without content, such as a 204, must still pass the object check of every reader.
    if (answer.Body.empty()) answer.Body = "{}";
    return answer;
}

json TTovikApi::Send(const std::string& method, const std::string& path, const std::string& token,
                     const std::string& body) const {
    const THttpResult answer = Call(method, path, token, body);
    json document = ParseAnswer(answer.Body);
    // Valid JSON such as [] is refused too, since the callers look up members by name.
    if (!document.is_object()) throw ETovikApi("decode", kUnexpected, answer.StatusCode);
    return document;
}

TTodoItems TTovikApi::GetList(const std::string& path, const std::string& token, const char* countMember,
                              TApiUser* user, int32_t& count, TShownItems* shown) const {
    THttpResult answer = Call("GET", path, token, "");
    TTodoItems tasks;
    // The budget must be checked first: the call after it moves the body away. Only the body is
    // moved, so StatusCode still holds for the exception. An EJsonConversion passes through, and
    // by then `user` and `count` may already be filled.
    if (!WithinValueBudget(answer.Body) ||
        !ReadListAnswer(std::move(answer.Body), countMember, user, count, tasks, shown))
        throw ETovikApi("decode", kUnexpected, answer.StatusCode);
    return tasks;
}

TChatRoom TTovikApi::GetRoom(const std::string& method, const std::string& path, const std::string& token,
                             const std::string& body) const {
    THttpResult answer = Call(method, path, token, body);
    TChatRoom room;
    // The same order holds here: count, then move. The room is local, so a failed read leaves the
    // caller with no half-filled one.
    if (!WithinValueBudget(answer.Body) || !ReadRoomAnswer(std::move(answer.Body), room))
        throw ETovikApi("decode", kUnexpected, answer.StatusCode);
    return room;
}

json TTovikApi::Get(const std::string& path, const std::string& token) const {
    return Send("GET", path, token, "");
}

json TTovikApi::Post(const std::string& path, const std::string& token, const nlohmann::ordered_json& payload) const {
    // A null payload would be written as "null"; it is sent as an empty object instead.
    return Send("POST", path, token, WriteJson(payload.is_null() ? nlohmann::ordered_json::object() : payload));
}

}  // namespace tovik
