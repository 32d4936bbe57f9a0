#include "dev_http.h"

#include "dev_request_readers.h"
#include "dev_tls.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ostream>

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tovik::dev {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxBody = 1 << 20;
constexpr auto kHeaderDeadline = std::chrono::seconds(5);  // a whole request head, however it trickles in
constexpr auto kReadTimeout = std::chrono::seconds(5);     // each read once the head has arrived
constexpr auto kIdleLimit = std::chrono::seconds(30);      // a kept-alive connection with nothing to say
constexpr auto kStopCheck = std::chrono::milliseconds(100);
constexpr size_t kRequestsPerConnection = 10000;
constexpr size_t kWorkers = 64;  // slow clients each hold one; the rest serve everyone else

void WriteAnswer(const Answer& answer, httplib::Response& res) {
    res.status = answer.Status;
    res.set_content(
        answer.Text.empty() ? answer.Body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : answer.Text,
        "application/json");
}

Request ToRequest(const httplib::Request& req) {
    Request request;
    request.Method = req.method;
    request.Path = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
    for (const auto& [name, value] : req.params) request.Query.emplace(name, value);
    request.Token = BearerToken(req.get_header_value("Authorization"));
    request.Body = req.body;
    return request;
}

// What went wrong with a request the server could not take, in words.
Answer RefusalFor(int status) {
    struct Refusal {
        int Status;
        const char* Code;
        const char* Message;
    };
    static constexpr Refusal kRefusals[] = {
        {400, "bad_request", "The request could not be read as HTTP."},
        {404, "not_found", "There is nothing at that address."},
        {405, "bad_method", "That address does not take this method."},
        {411, "length_required", "Send the body with a Content-Length."},
        {413, "too_large", "The request is larger than 1 MiB."},
        {414, "uri_too_long", "That address is too long."},
        {408, "too_slow", "The request took too long to arrive."},
    };
    for (const Refusal& refusal : kRefusals)
        if (refusal.Status == status) return {status, {{"error", refusal.Code}, {"message", refusal.Message}}};
    return {status, {{"error", "http_" + std::to_string(status)}, {"message", "The request could not be served."}}};
}

int MillisecondsUntil(Clock::time_point when) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::clamp<int64_t>(left, 0, 60'000));
}

bool WaitFor(int fd, short events, int milliseconds) {
    pollfd p{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// One connection's socket, or its TLS session, for one request. Reading the
// request's head must finish before a deadline, so a client that sends a
// header line every few seconds cannot hold a worker; after the head, each
// read waits its own timeout.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int fd, TlsSession* tls, Clock::time_point headDeadline)
        : Fd_(fd), Tls_(tls), HeadDeadline_(headDeadline) {}

    void HeadArrived() { HeadArrived_ = true; }

    bool is_readable() const override { return Begin_ < End_ || Decrypted() || WaitFor(Fd_, POLLIN, ReadWait()); }
    bool is_writable() const override { return WaitFor(Fd_, POLLOUT, 5000); }

    ssize_t read(char* ptr, size_t size) override {
        // Before the head is in, any wait ends at the deadline, and nothing
        // more is read after it, however much is still arriving.
        if (!HeadArrived_ && Clock::now() >= HeadDeadline_) return Expire();
        if (Begin_ == End_) {
            if (!Decrypted() && !WaitFor(Fd_, POLLIN, ReadWait())) return HeadArrived_ ? -1 : Expire();
            const ssize_t n = Tls_ ? Tls_->Read(Buffer_, sizeof Buffer_) : ::recv(Fd_, Buffer_, sizeof Buffer_, 0);
            if (n <= 0) return n;
            Begin_ = 0;
            End_ = static_cast<size_t>(n);
        }
        const size_t n = std::min(size, End_ - Begin_);
        std::memcpy(ptr, Buffer_ + Begin_, n);
        Begin_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        return Tls_ ? Tls_->Write(ptr, size) : ::send(Fd_, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 0;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 0;
    }
    int socket() const override { return Fd_; }

    // Bytes read ahead of the request that ended: the start of the next one.
    bool HasBufferedBytes() const { return Begin_ < End_; }
    // The head did not arrive in time.
    bool Expired() const { return Expired_; }

private:
    bool Decrypted() const { return Tls_ && Tls_->HasPending(); }

    ssize_t Expire() {
        Expired_ = true;
        return -1;
    }

    int ReadWait() const {
        return HeadArrived_ ? static_cast<int>(std::chrono::milliseconds(kReadTimeout).count())
                            : MillisecondsUntil(HeadDeadline_);
    }

    int Fd_;
    TlsSession* Tls_;
    Clock::time_point HeadDeadline_;
    bool HeadArrived_ = false;
    bool Expired_ = false;
    char Buffer_[4096];
    size_t Begin_ = 0;
    size_t End_ = 0;
};

thread_local DeadlineStream* CurrentStream = nullptr;

// The HTTP server with connections served by DeadlineStream: many requests
// per kept-alive connection, no delayed-ACK stalls, and a stop that does
// not wait for idle connections. With a TLS context, each connection starts
// with its handshake, and says whether it resumed an earlier session.
class Server : public httplib::Server {
public:
    Server() {
        new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    }

    void UseTls(std::unique_ptr<TlsContext> context, std::ostream& log) {
        Tls_ = std::move(context);
        Log_ = &log;
    }
    bool Tls() const { return Tls_ != nullptr; }

    // Idle connections end at once; the base class then joins the workers.
    void StopServing() {
        Stopping_ = true;
        stop();
    }

private:
    bool process_and_close_socket(socket_t fd) override {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::unique_ptr<TlsSession> tls = Tls_ ? std::make_unique<TlsSession>(*Tls_, fd) : nullptr;
        if (!tls || Handshake(*tls)) Serve(fd, tls.get());
        tls.reset();
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        return true;
    }

    bool Handshake(TlsSession& tls) {
        if (!tls.Accept(std::chrono::duration_cast<std::chrono::milliseconds>(kHeaderDeadline))) return false;
        *Log_ << (tls.Resumed() ? "tls connection: resumed session\n" : "tls connection: new session\n") << std::flush;
        return true;
    }

    void Serve(int fd, TlsSession* tls) {
        for (size_t served = 0; served < kRequestsPerConnection && AwaitRequest(fd, tls); ++served) {
            DeadlineStream stream(fd, tls, Clock::now() + kHeaderDeadline);
            CurrentStream = &stream;
            bool closed = false;
            const bool kept = process_request(stream, served + 1 == kRequestsPerConnection, closed, nullptr);
            CurrentStream = nullptr;
            // A pipelined request read ahead cannot be handed to the next
            // stream: such a client is served one request per connection.
            if (!kept || closed || stream.Expired() || stream.HasBufferedBytes()) break;
        }
    }

    // Waits for the next request on a kept-alive connection, looking in
    // short slices so that a stop ends the wait at once.
    bool AwaitRequest(int fd, const TlsSession* tls) const {
        if (tls && tls->HasPending()) return true;
        const auto idleUntil = Clock::now() + kIdleLimit;
        while (!Stopping_ && Clock::now() < idleUntil) {
            if (WaitFor(fd, POLLIN, static_cast<int>(kStopCheck.count()))) return true;
        }
        return false;
    }

    std::atomic<bool> Stopping_{false};
    std::unique_ptr<TlsContext> Tls_;
    std::ostream* Log_ = nullptr;
};

}  // namespace

struct HttpFront::Impl {
    DevService& service;
    Server server;
};

bool IsLoopbackAddress(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost" || host == "::1";
}

HttpFront::HttpFront(DevService& service) : Impl_(new Impl{service, {}}) {
    auto& server = Impl_->server;
    server.set_payload_max_length(kMaxBody);
    server.set_tcp_nodelay(true);
    server.set_read_timeout(std::chrono::duration_cast<std::chrono::seconds>(kReadTimeout).count());
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (CurrentStream) CurrentStream->HeadArrived();
        // A chunked body would be read whole before any limit applied.
        if (req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos) {
            WriteAnswer(RefusalFor(411), res);
            res.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        WriteAnswer(Impl_->service.Handle(ToRequest(req)), res);
    };
    server.Get(R"(/api/v1/([^?]*))", handle);
    server.Post(R"(/api/v1/([^?]*))", handle);
    // Answers the server gives on its own (unknown path, body too large, a
    // request it could not read) carry the same error body as the service's.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (CurrentStream && CurrentStream->Expired()) res.status = 408;
        if (res.body.empty() || res.status == 408) WriteAnswer(RefusalFor(res.status), res);
    });
}

HttpFront::~HttpFront() = default;

bool HttpFront::Run(const std::string& host, int port, const std::function<void(int)>& ready) {
    if (!IsLoopbackAddress(host)) return false;
    auto& server = Impl_->server;
    const int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) return false;
    ready(bound);
    return server.listen_after_bind();
}

void HttpFront::UseTls(const std::string& certificateFile, const std::string& keyFile, std::ostream& log) {
    Impl_->server.UseTls(std::make_unique<TlsContext>(certificateFile, keyFile), log);
}

bool HttpFront::Tls() const {
    return Impl_->server.Tls();
}

void HttpFront::Stop() {
    Impl_->server.StopServing();
}

}  // namespace tovik::dev
