/*
 * A small HTTP/1.1 server on the loopback address that answers from a script and records what it
 * was asked. AcceptLoop gives each connection a thread running Serve, which reads a request, has
 * ReplyFor record it and choose the reply, then sends that reply or acts out its Failure. The
 * test's thread and the connection threads share the replies, the requests and the open sockets
 * under Mutex_. Stopping_ and the shutdown of the sockets are what end the threads, so that the
 * destructor can join them.
 */
#include "fake_service.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tovik::test {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a client that has gone into an error here; a SIGPIPE would by default
        // end the whole test program. A send may also take only part of the data.
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

const char* ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 407:
            return "Proxy Authentication Required";
        case 422:
            return "Unprocessable Entity";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// `port` goes in and out: 0 lets the system choose a free port, and getsockname then reads back
// which one it was. The socket is bound but not yet listening.
int BindLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // A fixed port may still hold the last service's closed connections, made with SO_REUSEPORT.
    if (port != 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

// A socket connected to 127.0.0.1:port, or -1.
int ConnectLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

// Reads one request from the connection; false when the peer closed.
bool ReadRequest(int fd, std::string& buffer, RecordedRequest& request) {
    size_t headEnd;
    // `buffer` outlives the call: the head may come in several pieces, or already be here from the
    // previous read.
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        char chunk[4096];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(n));
    }
    std::string head = buffer.substr(0, headEnd);
    buffer.erase(0, headEnd + 4);

    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    size_t sp1 = requestLine.find(' ');
    size_t sp2 = requestLine.rfind(' ');
    request.Method = requestLine.substr(0, sp1);
    // For "GET /api/v1/tasks HTTP/1.1" the spaces are at 3 and 17, so the 13 characters from
    // position 4 are the target.
    request.Target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);

    size_t contentLength = 0;
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        size_t next = head.find("\r\n", pos);
        if (next == std::string::npos) next = head.size();
        std::string line = head.substr(pos, next - pos);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            if (Lower(name) == "content-length") contentLength = std::stoul(value);
            request.Headers.emplace_back(name, value);
        }
        pos = next + 2;
    }
    // The body is measured by Content-Length alone; without that header it is empty and later
    // bytes count as the next request.
    while (buffer.size() < contentLength) {
        char chunk[4096];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(n));
    }
    request.Body = buffer.substr(0, contentLength);
    buffer.erase(0, contentLength);
    return true;
}

// The length is passed apart from the body, so that a fault can promise more than it sends.
std::string ResponseHead(const ScriptedReply& reply, size_t contentLength) {
    std::string head = "HTTP/1.1 " + std::to_string(reply.Status) + " " + ReasonPhrase(reply.Status) + "\r\n";
    bool hasType = false;
    for (const auto& [name, value] : reply.Headers) {
        head += name + ": " + value + "\r\n";
        hasType = hasType || Lower(name) == "content-type";
    }
    if (!hasType) head += "Content-Type: application/json\r\n";
    head += "Content-Length: " + std::to_string(contentLength) + "\r\n\r\n";
    return head;
}

}  // namespace

bool RecordedRequest::HasHeader(const std::string& name) const {
    return std::any_of(Headers.begin(), Headers.end(), [&](const auto& h) { return Lower(h.first) == Lower(name); });
}

std::string RecordedRequest::Header(const std::string& name) const {
    for (const auto& [n, v] : Headers)
        if (Lower(n) == Lower(name)) return v;
    return {};
}

ScriptedReply ScriptedReply::Json(int status, std::string body) {
    ScriptedReply reply;
    reply.Status = status;
    reply.Body = std::move(body);
    return reply;
}

ScriptedReply ScriptedReply::Redirect(const std::string& location, int status) {
    ScriptedReply reply;
    reply.Status = status;
    reply.Body.clear();
    reply.Headers.emplace_back("Location", location);
    return reply;
}

ScriptedReply ScriptedReply::Failing(Fault fault) {
    ScriptedReply reply;
    reply.Failure = fault;
    return reply;
}

FakeService::FakeService(int port) : Port_(port) {
    // BindLoopback writes the port it got into Port_, so BaseUrl is right as soon as the
    // constructor returns.
    ListenFd_ = BindLoopback(Port_);
    if (::listen(ListenFd_, 16) != 0) {
        ::close(ListenFd_);
        throw std::runtime_error("listen failed");
    }
    Acceptor_ = std::thread([this] { AcceptLoop(); });
}

// The order matters. Shutting down the listening socket wakes accept4, and once the acceptor is
// joined no new worker can appear; only then are the open connections shut down, to wake workers
// blocked in recv.
FakeService::~FakeService() {
    Stopping_ = true;
    ::shutdown(ListenFd_, SHUT_RDWR);
    Acceptor_.join();
    ::close(ListenFd_);
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(Mutex_);
        for (int fd : OpenFds_) ::shutdown(fd, SHUT_RDWR);
        workers.swap(Workers_);
    }
    // Joined without the lock, because Serve takes Mutex_ on its way out and would otherwise never
    // finish.
    for (auto& worker : workers) worker.join();
}

std::string FakeService::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(Port_);
}

int FakeService::UnusedPort() {
    int port = 0;
    int fd = BindLoopback(port);
    ::close(fd);
    return port;
}

// A queued reply is used once and goes before routes and the default.
void FakeService::Queue(ScriptedReply reply) {
    std::lock_guard lock(Mutex_);
    Queued_.push_back(std::move(reply));
}

void FakeService::Route(const std::string& method, const std::string& target, ScriptedReply reply) {
    std::lock_guard lock(Mutex_);
    // A later call for the same method and target replaces the earlier reply, which is otherwise
    // given any number of times.
    Routes_[{method, target}] = std::move(reply);
}

void FakeService::SetDefault(ScriptedReply reply) {
    std::lock_guard lock(Mutex_);
    Default_ = std::move(reply);
}

std::vector<RecordedRequest> FakeService::Requests() const {
    std::lock_guard lock(Mutex_);
    return Requests_;
}

RecordedRequest FakeService::Last() const {
    std::lock_guard lock(Mutex_);
    return Requests_.empty() ? RecordedRequest{} : Requests_.back();
}

size_t FakeService::RequestCount() const {
    std::lock_guard lock(Mutex_);
    return Requests_.size();
}

size_t FakeService::Count(const std::string& method, const std::string& target) const {
    std::lock_guard lock(Mutex_);
    return std::count_if(Requests_.begin(), Requests_.end(), [&](const RecordedRequest& request) {
        // The target is compared whole, so a query string has to be given too.
        return request.Method == method && request.Target == target;
    });
}

void FakeService::ClearRequests() {
    std::lock_guard lock(Mutex_);
    Requests_.clear();
}

void FakeService::AcceptLoop() {
    while (!Stopping_) {
        int fd = ::accept4(ListenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (Stopping_) return;
            continue;
        }
        std::lock_guard lock(Mutex_);
        // A connection accepted while the destructor is at work is closed here; it gets no worker.
        if (Stopping_) {
            ::close(fd);
            return;
        }
        OpenFds_.push_back(fd);
        // Requests with the same number came over one connection, which shows whether a client
        // reused it.
        int connection = ++Connections_;
        Workers_.emplace_back([this, fd, connection] { Serve(fd, connection); });
    }
}

// Keeps the connection open until the client leaves or the server stops,
// sending `head` first and then, if there was one, a byte every 100 ms.
void FakeService::HoldOpen(int fd, const std::string& head) {
    if (!head.empty() && !SendAll(fd, head)) return;
    while (!Stopping_) {
        pollfd p{fd, POLLIN, 0};
        // The timeout sets the pace of the drip and bounds how long Stopping_ can go unseen.
        if (::poll(&p, 1, 100) > 0) {
            char byte;
            if (::recv(fd, &byte, 1, 0) <= 0) return;  // the client gave up
        }
        if (!head.empty() && !SendAll(fd, "x")) return;
    }
}

// Opens the way to 127.0.0.1 at the port of `target` ("host:port"), then
// carries bytes both ways, `early` (sent ahead by the client) first, until
// either side closes or the server stops.
void FakeService::Relay(int fd, const std::string& target, const std::string& early) {
    // The host is ignored: a target of example.org:8443 leads to port 8443 on this machine.
    const int port = std::atoi(target.substr(target.rfind(':') + 1).c_str());
    const int upstream = ConnectLoopback(port);
    if (upstream < 0) {
        SendAll(fd, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    // ReadRequest may have read past the head, and those bytes, such as the start of a TLS
    // handshake, would be lost unless `early` were sent on.
    if (SendAll(fd, "HTTP/1.1 200 Connection established\r\n\r\n") && SendAll(upstream, early)) {
        pollfd ends[] = {{fd, POLLIN, 0}, {upstream, POLLIN, 0}};
        char chunk[16384];
        while (!Stopping_) {
            if (::poll(ends, 2, 100) <= 0) continue;
            // revents also covers hang-ups and errors, which recv then reports as 0 or less,
            // ending the loop. If both sides are ready the client goes first, and the next poll
            // reports the other again.
            const int from = ends[0].revents ? 0 : 1;
            const ssize_t n = ::recv(ends[from].fd, chunk, sizeof chunk, 0);
            if (n <= 0 || !SendAll(ends[1 - from].fd, std::string(chunk, static_cast<size_t>(n)))) break;
        }
    }
    ::close(upstream);
}

ScriptedReply FakeService::ReplyFor(const RecordedRequest& request) {
    std::lock_guard lock(Mutex_);
    // Recorded before any delay or fault, so a test sees the request while its answer is still
    // held back.
    Requests_.push_back(request);
    if (!Queued_.empty()) {
        ScriptedReply reply = Queued_.front();
        Queued_.erase(Queued_.begin());
        return reply;
    }
    auto route = Routes_.find({request.Method, request.Target});
    return route != Routes_.end() ? route->second : Default_;
}

void FakeService::Serve(int fd, int connection) {
    std::string buffer;
    for (;;) {
        RecordedRequest request;
        request.Connection = connection;
        if (!ReadRequest(fd, buffer, request)) break;
        ScriptedReply reply = ReplyFor(request);
        // The sleep is outside the lock, so other connections are answered meanwhile.
        if (reply.DelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.DelayMs));
        using Fault = ScriptedReply::Fault;
        if (reply.Failure == Fault::CloseBeforeAnswer) break;
        if (reply.Failure == Fault::NotHttp) {
            SendAll(fd, "this is not http\r\n\r\n");
            break;
        }
        if (reply.Failure == Fault::Drip || reply.Failure == Fault::Stall) {
            // Drip promises 1 << 20 bytes, 1048576; at a byte every 100 ms that takes over a day,
            // so the body does not complete within a test.
            HoldOpen(fd, reply.Failure == Fault::Drip ? ResponseHead(reply, 1 << 20) : std::string());
            break;
        }
        if (reply.Failure == Fault::Tunnel) {
            Relay(fd, request.Target, buffer);
            break;
        }
        if (reply.Failure == Fault::TruncatedBody) {
            // A 20-byte body is announced as 120 bytes, and closing the connection then cuts it
            // short.
            SendAll(fd, ResponseHead(reply, reply.Body.size() + 100) + reply.Body);
            break;
        }
        if (!SendAll(fd, ResponseHead(reply, reply.Body.size()) + reply.Body)) break;
    }
    std::lock_guard lock(Mutex_);
    // Taken off the list and closed under one lock, so the destructor cannot shut down a
    // descriptor number that was closed and given to another socket.
    OpenFds_.erase(std::remove(OpenFds_.begin(), OpenFds_.end(), fd), OpenFds_.end());
    ::close(fd);
}

}  // namespace tovik::test
