#include "tovik_http.h"

#include <memory>

#include <curl/curl.h>

namespace tovik {

namespace {

constexpr const char* kBadAddress = "That address could not be understood.";
constexpr const char* kCannotStart = "Could not start the request.";
constexpr const char* kUnreachable = "Could not reach Tovik. Check your connection.";
constexpr const char* kNoAnswer = "Tovik did not answer.";

constexpr long kConnectTimeoutSeconds = 15;
constexpr long kLowSpeedBytesPerSecond = 1;
constexpr long kLowSpeedSeconds = 60;
constexpr long kMaxConnectionAgeSeconds = 30;
constexpr long kMaxRedirects = 5;
constexpr long kReadChunkBytes = 8192;

struct CurlUrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlEasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct CurlListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct CurlCharDeleter {
    void operator()(char* p) const { curl_free(p); }
};

// The process-wide connection cache, DNS cache and TLS session cache, so
// that consecutive calls reuse one keep-alive connection. Used from the UI
// thread only, hence no lock callbacks.
CURLSH* SharedHandle() {
    struct Shared {
        CURLSH* handle = nullptr;
        Shared() {
            curl_global_init(CURL_GLOBAL_DEFAULT);
            handle = curl_share_init();
            if (handle) {
                curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
                curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
                curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
            }
        }
    };
    static Shared shared;
    return shared.handle;
}

// The scheme of a well-formed http or https address; empty otherwise.
std::string SchemeOf(const std::string& address) {
    std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return {};
    char* raw = nullptr;
    if (curl_url_get(url.get(), CURLUPART_SCHEME, &raw, 0) != CURLUE_OK) return {};
    std::unique_ptr<char, CurlCharDeleter> scheme(raw);
    std::string result = scheme.get();
    return result == "http" || result == "https" ? result : std::string();
}

size_t AppendBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

bool IsConnectFailure(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
            return true;
        default:
            return false;
    }
}

// Turns a failed transfer into the message the user sees.
std::string FailureMessage(CURL* curl, CURLcode code) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status > 0) return "Could not reach Tovik (error " + std::to_string(code) + ").";
    if (code == CURLE_FAILED_INIT || code == CURLE_OUT_OF_MEMORY) return kCannotStart;
    curl_off_t connectTime = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectTime);
    if (IsConnectFailure(code) || (code == CURLE_OPERATION_TIMEDOUT && connectTime == 0)) return kUnreachable;
    long headerSize = 0;
    curl_easy_getinfo(curl, CURLINFO_HEADER_SIZE, &headerSize);
    if (code == CURLE_GOT_NOTHING || code == CURLE_UNSUPPORTED_PROTOCOL || headerSize == 0) return kNoAnswer;
    return "Could not reach Tovik (error " + std::to_string(code) + ").";
}

curl_slist* BuildHeaders(const std::string& token) {
    curl_slist* list = nullptr;
    auto add = [&list](const std::string& line) {
        curl_slist* next = curl_slist_append(list, line.c_str());
        if (!next) {
            curl_slist_free_all(list);
            list = nullptr;
            return false;
        }
        list = next;
        return true;
    };
    bool ok = add("Accept: application/json") && add("Content-Type: application/json") &&
              add("User-Agent: TovikTodo/1.0") && (token.empty() || add("Authorization: Bearer " + token)) &&
              add("Expect:");  // no 100-continue round trip for larger bodies
    return ok ? list : nullptr;
}

}  // namespace

THttpResult HttpRequest(const std::string& method, const std::string& address, const std::string& token,
                        const std::string& body) {
    THttpResult result;
    const std::string scheme = SchemeOf(address);
    if (scheme.empty()) {
        result.Error = kBadAddress;
        return result;
    }

    CURLSH* shared = SharedHandle();
    std::unique_ptr<CURL, CurlEasyDeleter> curl(curl_easy_init());
    std::unique_ptr<curl_slist, CurlListDeleter> headers(BuildHeaders(token));
    if (!shared || !curl || !headers) {
        result.Error = kCannotStart;
        return result;
    }

    // Plain http is only reachable when the address itself asked for it.
    const char* protocols = scheme == "http" ? "http,https" : "https";
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_SHARE, shared);
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    curl_easy_setopt(c, CURLOPT_MAXAGE_CONN, kMaxConnectionAgeSeconds);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kReadChunkBytes);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &result.Body);

    if (method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        if (method == "POST")
            curl_easy_setopt(c, CURLOPT_POST, 1L);
        else
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }

    const CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
        result.Error = FailureMessage(c, code);
        return result;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    result.StatusCode = static_cast<int32_t>(status);
    if (status == 0) result.Error = kNoAnswer;
    return result;
}

}  // namespace tovik
