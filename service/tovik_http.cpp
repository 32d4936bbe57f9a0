#include "tovik_http.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "curl_library.h"
#include "tovik_proxy.h"

namespace tovik {

namespace {

using TFailure = TTransportFailure;

// Used only once HttpRequest has found libcurl open.
const TCurlLibrary& Curl() {
    return *CurlLibrary();
}

// A transfer slower than this for the whole low-speed window has stalled.
constexpr long kLowSpeedBytesPerSecond = 1;
// A pooled connection older than this is not reused: servers and NAT boxes
// drop idle connections, and a request on a dead one fails as no answer.
constexpr long kMaxConnectionAgeSeconds = 30;
// Enough for a service moved once or twice; a loop ends here.
constexpr int kMaxRedirects = 5;
// libcurl's receive buffer: the answer arrives in pieces of at most this
// size, as the service's answers of a few KiB always have; a larger buffer
// only costs memory per thread.
constexpr long kReceiveBufferBytes = 8192;

struct CurlUrlDeleter {
    void operator()(CURLU* u) const { Curl().url_cleanup(u); }
};
struct CurlEasyDeleter {
    void operator()(CURL* c) const { Curl().easy_cleanup(c); }
};
struct CurlListDeleter {
    void operator()(curl_slist* l) const { Curl().slist_free_all(l); }
};
struct CurlCharDeleter {
    void operator()(char* p) const { Curl().free(p); }
};

using UrlHandle = std::unique_ptr<CURLU, CurlUrlDeleter>;

// One mutex per kind of shared data, as libcurl asks of a share used from
// several threads.
std::mutex& ShareMutex(curl_lock_data data) {
    static std::mutex mutexes[CURL_LOCK_DATA_LAST];
    return mutexes[data < CURL_LOCK_DATA_LAST ? data : CURL_LOCK_DATA_NONE];
}

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void*) noexcept {
    ShareMutex(data).lock();
}

void UnlockShare(CURL*, curl_lock_data data, void*) noexcept {
    ShareMutex(data).unlock();
}

// A connection cache, DNS cache and TLS session cache, so that consecutive
// calls reuse one keep-alive connection and resume one TLS session. Calls
// run on worker threads, so the share is locked around every use.
class Share {
public:
    Share() : Handle_(Curl().share_init()) {
        if (!Handle_) return;
        Curl().share_setopt(Handle_, CURLSHOPT_LOCKFUNC, &LockShare);
        Curl().share_setopt(Handle_, CURLSHOPT_UNLOCKFUNC, &UnlockShare);
        Curl().share_setopt(Handle_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        Curl().share_setopt(Handle_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        Curl().share_setopt(Handle_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    // Closes the connections it keeps. Every call holding it has let go of
    // it by now (Exchange), so libcurl does not refuse.
    ~Share() {
        if (Handle_) Curl().share_cleanup(Handle_);
    }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;

    CURLSH* Handle() const { return Handle_; }

private:
    CURLSH* Handle_;
};

// The share that new calls use, replaced by DropKeptConnections; a call
// holds the one it started with until it ends. Null before the first call.
struct ShareSlot {
    std::mutex Mutex;
    std::shared_ptr<Share> Current;
};

// Never destroyed: a call still running on a worker while the program
// exits must not find its share and its locks gone.
ShareSlot& Slot() {
    static auto* slot = new ShareSlot;
    return *slot;
}

std::shared_ptr<Share> CurrentShare() {
    static std::once_flag initialised;
    std::call_once(initialised, [] { Curl().global_init(CURL_GLOBAL_DEFAULT); });
    std::lock_guard lock(Slot().Mutex);
    if (!Slot().Current) Slot().Current = std::make_shared<Share>();
    return Slot().Current->Handle() ? Slot().Current : nullptr;
}

struct TestAuthority {
    std::mutex Mutex;
    std::string File;
};

TestAuthority& Authority() {
    static TestAuthority authority;
    return authority;
}

std::string TestAuthorityFile() {
    std::lock_guard lock(Authority().Mutex);
    return Authority().File;
}

// The calling thread's easy handle, back at its defaults for each call:
// what libcurl sets up around a transfer is set up once per thread, not
// once per call. Connections stay in the shared handle's cache.
CURL* ThreadHandle() {
    thread_local std::unique_ptr<CURL, CurlEasyDeleter> handle;
    if (handle)
        Curl().easy_reset(handle.get());
    else
        handle.reset(Curl().easy_init());
    return handle.get();
}

UrlHandle ParseUrl(const std::string& address) {
    UrlHandle url(Curl().url());
    if (!url || Curl().url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return nullptr;
    return url;
}

std::string UrlPart(const UrlHandle& url, CURLUPart part, unsigned flags = 0) {
    char* raw = nullptr;
    if (Curl().url_get(url.get(), part, &raw, flags) != CURLUE_OK) return {};
    std::unique_ptr<char, CurlCharDeleter> owned(raw);
    return owned.get();
}

// The scheme of a well-formed http or https address; empty otherwise.
std::string SchemeOf(const std::string& address) {
    UrlHandle url = ParseUrl(address);
    if (!url) return {};
    std::string scheme = UrlPart(url, CURLUPART_SCHEME);
    return scheme == "http" || scheme == "https" ? scheme : std::string();
}

std::string HostOf(const std::string& address) {
    UrlHandle url = ParseUrl(address);
    return url ? UrlPart(url, CURLUPART_HOST) : std::string();
}

// "scheme://host:port" with the default port filled in and the host lower-cased.
std::string OriginOf(const std::string& address) {
    UrlHandle url = ParseUrl(address);
    if (!url) return {};
    std::string host = UrlPart(url, CURLUPART_HOST);
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    return UrlPart(url, CURLUPART_SCHEME) + "://" + host + ":" + UrlPart(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

bool HasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// The answer as it arrives, ended once it grows past the limit. Nothing may
// be thrown through libcurl's C frames, so failures become a short count.
struct Download {
    std::string* Body;
    size_t Limit;
};

size_t AppendBody(char* data, size_t size, size_t count, void* target) noexcept {
    auto* download = static_cast<Download*>(target);
    const size_t bytes = size * count;
    if (download->Body->size() + bytes > download->Limit) return 0;
    try {
        download->Body->append(data, bytes);
    } catch (...) {
        return 0;
    }
    return bytes;
}

// The request body, handed out in pieces. Once a byte has gone out it cannot
// be rewound: a reused connection that dies before the answer then fails
// the call instead of letting libcurl send the request a second time.
struct Upload {
    const std::string* Body;
    size_t Sent = 0;
};

size_t ReadBody(char* buffer, size_t size, size_t count, void* source) noexcept {
    auto* upload = static_cast<Upload*>(source);
    const size_t bytes = std::min(size * count, upload->Body->size() - upload->Sent);
    std::memcpy(buffer, upload->Body->data() + upload->Sent, bytes);
    upload->Sent += bytes;
    return bytes;
}

int SeekBody(void* source, curl_off_t offset, int origin) noexcept {
    auto* upload = static_cast<Upload*>(source);
    if (origin == SEEK_SET && offset == 0 && upload->Sent == 0) return CURL_SEEKFUNC_OK;
    return CURL_SEEKFUNC_CANTSEEK;
}

// Called by libcurl while a transfer runs or waits; non-zero ends it.
int CheckAbandoned(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// Called once connected, before the request is sent; the departure is
// marked before the abandon flag is read, so that an abandon seen as before
// departure never lets the request go.
int BeforeSending(void* limits, char*, char*, int, int) noexcept {
    const auto* own = static_cast<const THttpLimits*>(limits);
    if (own->Departed) own->Departed->store(true);
    return own->Abandon && own->Abandon->load() ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

bool IsConnectFailure(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
            return true;
        default:
            return false;
    }
}

bool IsCertificateFailure(CURLcode code) {
    switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return true;
        default:
            return false;
    }
}

// OpenSSL's verification results (X509_V_ERR_*), as libcurl reports them.
enum VerifyResult : long {
    kVerified = 0,
    kNotChecked = 1,  // libcurl's value until the chain is checked, which follows its own name check
    kIssuerUnknown = 2,
    kNotYetValid = 9,
    kExpired = 10,
    kSelfSigned = 18,
    kSelfSignedInChain = 19,
    kIssuerNotHere = 20,
    kLeafUnverifiable = 21,
    kHostMismatch = 62,
    kAddressMismatch = 64,
};

TCertificateProblem CertificateProblem(CURL* curl, CURLcode code) {
    long verify = kVerified;
    Curl().easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify);
    switch (verify) {
        case kVerified:
        case kNotChecked:
            // libcurl checks the name itself, before the chain's result is kept.
            return code == CURLE_PEER_FAILED_VERIFICATION ? TCertificateProblem::OtherName
                                                          : TCertificateProblem::Invalid;
        case kHostMismatch:
        case kAddressMismatch:
            return TCertificateProblem::OtherName;
        case kNotYetValid:
        case kExpired:
            return TCertificateProblem::OutOfDate;
        case kIssuerUnknown:
        case kSelfSigned:
        case kSelfSignedInChain:
        case kIssuerNotHere:
        case kLeafUnverifiable:
            return TCertificateProblem::UnknownAuthority;
        default:
            return TCertificateProblem::Invalid;
    }
}

// Whether the proxy, not the service, is why a call through it failed.
bool ProxyFailed(CURL* curl, CURLcode code, long& proxyStatus) {
    Curl().easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
    const bool refused = proxyStatus != 0 && proxyStatus / 100 != 2;
    return refused || code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT;
}

void Fail(THttpResult& result, TFailure failure, int32_t code = 0) {
    result.Failure = failure;
    result.FailureCode = code;
}

// Fills in why a transfer failed and how far it got; `result.Proxy` names
// the proxy it went through, if any.
void SortFailure(CURL* curl, CURLcode code, THttpResult& result) {
    // Neither a bad certificate nor a proxy that would not open the way
    // lets the request leave.
    if (IsCertificateFailure(code)) {
        result.Reach = TReach::NeverConnected;
        result.Certificate = CertificateProblem(curl, code);
        return Fail(result, TFailure::Untrusted);
    }
    if (long proxyStatus = 0; !result.Proxy.empty() && ProxyFailed(curl, code, proxyStatus)) {
        result.Reach = TReach::NeverConnected;
        return Fail(result, TFailure::ProxyFailed, static_cast<int32_t>(proxyStatus));
    }
    long status = 0;
    Curl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // A reused connection has no connect time of its own; a request that
    // went out shows that there was a connection.
    curl_off_t connectTime = 0;
    long requestBytes = 0;
    Curl().easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectTime);
    Curl().easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &requestBytes);
    const bool connected = status > 0 || connectTime > 0 || requestBytes > 0;
    result.Reach = connected && !IsConnectFailure(code) ? TReach::AnswerLost : TReach::NeverConnected;
    if (code == CURLE_ABORTED_BY_CALLBACK) return Fail(result, TFailure::Abandoned);
    if (status > 0) return Fail(result, TFailure::BrokenOff, code);
    if (code == CURLE_FAILED_INIT || code == CURLE_OUT_OF_MEMORY) return Fail(result, TFailure::CannotStart);
    if (IsConnectFailure(code) || (code == CURLE_OPERATION_TIMEDOUT && !connected)) {
        result.Reach = TReach::NeverConnected;
        return Fail(result, TFailure::Unreachable);
    }
    long headerSize = 0;
    Curl().easy_getinfo(curl, CURLINFO_HEADER_SIZE, &headerSize);
    const bool noHead = code == CURLE_GOT_NOTHING || code == CURLE_UNSUPPORTED_PROTOCOL || headerSize == 0;
    if (noHead) return Fail(result, TFailure::NoAnswer);
    Fail(result, TFailure::BrokenOff, code);
}

curl_slist* BuildHeaders(const std::string& token) {
    curl_slist* list = nullptr;
    auto add = [&list](const std::string& line) {
        curl_slist* next = Curl().slist_append(list, line.c_str());
        if (!next) {
            Curl().slist_free_all(list);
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

bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One call: the easy handle with the options every exchange of it shares.
class Exchange {
public:
    Exchange(CURL* curl, std::shared_ptr<Share> share, curl_slist* headers, const std::string& scheme,
             const TProxyRoute& route, const THttpLimits& limits, THttpResult& result)
        : Curl_(curl), Share_(std::move(share)), Download_{&result.Body, limits.MaxAnswerBytes} {
        SetTransport(scheme, route);
        Curl().easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
        Curl().easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        Curl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);  // followed by HttpRequest, within the origin
        Curl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        Curl().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.Connect.count()));
        Curl().easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
        Curl().easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.LowSpeedWindow.count()));
        Curl().easy_setopt(curl, CURLOPT_MAXAGE_CONN, kMaxConnectionAgeSeconds);
        Curl().easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
        Curl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
        Curl().easy_setopt(curl, CURLOPT_WRITEDATA, &Download_);
        if (limits.Abandon) {
            Curl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckAbandoned);
            Curl().easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(limits.Abandon.get()));
            Curl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        }
        Curl().easy_setopt(curl, CURLOPT_PREREQFUNCTION, &BeforeSending);
        Curl().easy_setopt(curl, CURLOPT_PREREQDATA, const_cast<THttpLimits*>(&limits));
    }

    // The thread's handle lets go of the share, so that a share dropped
    // meanwhile can close its connections once its last call has ended.
    ~Exchange() { Curl().easy_setopt(Curl_, CURLOPT_SHARE, nullptr); }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // One request; `body` is sent unless the method is GET.
    CURLcode Perform(const std::string& method, const std::string& address, const std::string& body,
                     std::chrono::milliseconds timeLeft) {
        Curl().easy_setopt(Curl_, CURLOPT_URL, address.c_str());
        Curl().easy_setopt(Curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(1, timeLeft.count())));
        Upload_ = Upload{&body};
        if (method == "GET") {
            Curl().easy_setopt(Curl_, CURLOPT_HTTPGET, 1L);
            Curl().easy_setopt(Curl_, CURLOPT_CUSTOMREQUEST, nullptr);
        } else {
            Curl().easy_setopt(Curl_, CURLOPT_POST, 1L);
            Curl().easy_setopt(Curl_, CURLOPT_CUSTOMREQUEST, method == "POST" ? nullptr : method.c_str());
            Curl().easy_setopt(Curl_, CURLOPT_READFUNCTION, &ReadBody);
            Curl().easy_setopt(Curl_, CURLOPT_READDATA, &Upload_);
            Curl().easy_setopt(Curl_, CURLOPT_SEEKFUNCTION, &SeekBody);
            Curl().easy_setopt(Curl_, CURLOPT_SEEKDATA, &Upload_);
            Curl().easy_setopt(Curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        }
        Download_.Body->clear();
        return Curl().easy_perform(Curl_);
    }

    long Status() const {
        long status = 0;
        Curl().easy_getinfo(Curl_, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    std::string RedirectTarget() const {
        char* location = nullptr;
        Curl().easy_getinfo(Curl_, CURLINFO_REDIRECT_URL, &location);
        return location ? std::string(location) : std::string();
    }

private:
    // Where the request goes and how: plain http only when the address
    // itself asked for it, and then never through a proxy; https through
    // the route's proxy as a tunnel, so no proxy sees the request.
    void SetTransport(const std::string& scheme, const TProxyRoute& route) {
        const char* protocols = scheme == "http" ? "http,https" : "https";
        Curl().easy_setopt(Curl_, CURLOPT_SHARE, Share_->Handle());
        Curl().easy_setopt(Curl_, CURLOPT_PROTOCOLS_STR, protocols);
        Curl().easy_setopt(Curl_, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
        Curl().easy_setopt(Curl_, CURLOPT_PROXY, route.Address.c_str());  // "": none, whatever the environment says
        Curl().easy_setopt(Curl_, CURLOPT_HTTPPROXYTUNNEL, 1L);
        Curl().easy_setopt(Curl_, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        if (const std::string authority = TestAuthorityFile(); !authority.empty()) {
            Curl().easy_setopt(Curl_, CURLOPT_CAINFO, authority.c_str());
            Curl().easy_setopt(Curl_, CURLOPT_CAPATH, nullptr);
        }
    }

    CURL* Curl_;
    std::shared_ptr<Share> Share_;
    Download Download_;
    Upload Upload_{nullptr};
};

}  // namespace

THttpResult HttpRequest(const std::string& method, const std::string& address, const std::string& token,
                        const std::string& body, const THttpLimits& limits) {
    const auto deadline = std::chrono::steady_clock::now() + limits.Total;
    THttpResult result;
    if (limits.Abandon && limits.Abandon->load()) {
        Fail(result, TFailure::Abandoned);
        return result;
    }
    if (!CurlLibrary()) {
        Fail(result, TFailure::CannotStart);
        return result;
    }
    const std::string scheme = SchemeOf(address);
    if (scheme.empty()) {
        Fail(result, TFailure::BadAddress);
        return result;
    }
    // A control character would end the header line and start another.
    if (HasControlCharacter(token)) {
        Fail(result, TFailure::CannotStart);
        return result;
    }

    std::shared_ptr<Share> share = CurrentShare();
    CURL* curl = share ? ThreadHandle() : nullptr;
    std::unique_ptr<curl_slist, CurlListDeleter> headers(BuildHeaders(token));
    if (!curl || !headers) {
        Fail(result, TFailure::CannotStart);
        return result;
    }

    const TProxyRoute route = scheme == "https" ? HttpsRouteTo(HostOf(address)) : TProxyRoute{};
    result.Proxy = route.Name;
    Exchange exchange(curl, std::move(share), headers.get(), scheme, route, limits, result);
    const std::string origin = OriginOf(address);
    std::string target = address;
    std::string verb = method;
    for (int redirects = 0;; ++redirects) {
        const auto timeLeft =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const CURLcode code = exchange.Perform(verb, target, body, timeLeft);
        if (code != CURLE_OK) {
            SortFailure(curl, code, result);
            return result;
        }
        const long status = exchange.Status();
        const std::string next = IsRedirect(status) ? exchange.RedirectTarget() : std::string();
        // A redirect elsewhere is not followed: the token, a password or a
        // code would go with it. Its answer stands as it is.
        if (next.empty() || OriginOf(next) != origin) {
            result.StatusCode = static_cast<int32_t>(status);
            result.Reach = status == 0 ? TReach::AnswerLost : TReach::Answered;
            if (status == 0) Fail(result, TFailure::NoAnswer);
            return result;
        }
        if (redirects == kMaxRedirects) {
            Fail(result, TFailure::BrokenOff, CURLE_TOO_MANY_REDIRECTS);
            return result;
        }
        // As browsers do: 303, and 301/302 after a POST, continue as a GET.
        if (status == 303 || ((status == 301 || status == 302) && verb == "POST")) verb = "GET";
        target = next;
    }
}

void DropKeptConnections() {
    std::shared_ptr<Share> dropped;
    std::lock_guard lock(Slot().Mutex);
    dropped.swap(Slot().Current);
}

void TrustTestAuthority(const std::string& pemFile) {
    std::lock_guard lock(Authority().Mutex);
    Authority().File = pemFile;
}

}  // namespace tovik
