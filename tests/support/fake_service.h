// A real HTTP/1.1 server on 127.0.0.1 with an ephemeral port, run inside
// the test process. It records every request and answers from a script;
// with Tunnel replies it is a proxy that takes CONNECT.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tovik::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    std::string Method;
    std::string Target;  // path with query, as on the request line
    HeaderList Headers;  // in the order they arrived
    std::string Body;
    int Connection = 0;  // which accepted connection carried it, from 1

    bool HasHeader(const std::string& name) const;
    std::string Header(const std::string& name) const;  // empty when missing
};

struct ScriptedReply {
    enum class Fault {
        None,
        CloseBeforeAnswer,  // read the request, then close without a byte
        TruncatedBody,      // announce a longer Content-Length than is sent, then close
        NotHttp,            // answer with a line that is not HTTP, then close
        Drip,               // send the head, then one byte of body every 100 ms
        Stall,              // read the request, then send nothing at all
        Tunnel,             // as a proxy would to a CONNECT: "200", then relay to the target's port on 127.0.0.1
    };

    int Status = 200;
    std::string Body = "{}";
    HeaderList Headers;
    Fault Failure = Fault::None;
    int DelayMs = 0;  // how long the answer takes once the request is in

    static ScriptedReply Json(int status, std::string body);
    static ScriptedReply Redirect(const std::string& location, int status = 302);
    static ScriptedReply Failing(Fault fault);
    // The same reply, answered `ms` after the request came.
    ScriptedReply After(int ms) const {
        ScriptedReply later = *this;
        later.DelayMs = ms;
        return later;
    }
    static ScriptedReply Tunnel() { return Failing(Fault::Tunnel); }
};

class FakeService {
public:
    // On `port` of 127.0.0.1, or on a free one for 0.
    explicit FakeService(int port = 0);
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    int Port() const { return Port_; }
    std::string BaseUrl() const;  // http://127.0.0.1:<port>

    // One-shot replies, used in order before anything else.
    void Queue(ScriptedReply reply);
    // A standing reply for one method and target (e.g. "GET", "/api/v1/tasks").
    void Route(const std::string& method, const std::string& target, ScriptedReply reply);
    // The reply when neither a queued nor a routed one applies.
    void SetDefault(ScriptedReply reply);

    std::vector<RecordedRequest> Requests() const;
    RecordedRequest Last() const;
    size_t RequestCount() const;
    // How many requests came with this method and target (path with query).
    size_t Count(const std::string& method, const std::string& target) const;
    void ClearRequests();

    // A loopback port on which nothing listens.
    static int UnusedPort();

private:
    void AcceptLoop();
    void Serve(int fd, int connection);
    void HoldOpen(int fd, const std::string& head);
    void Relay(int fd, const std::string& target, const std::string& early);
    ScriptedReply ReplyFor(const RecordedRequest& request);

    int ListenFd_ = -1;
    int Port_ = 0;
    std::atomic<bool> Stopping_{false};
    std::thread Acceptor_;

    mutable std::mutex Mutex_;
    std::vector<std::thread> Workers_;
    std::vector<int> OpenFds_;
    std::vector<RecordedRequest> Requests_;
    std::vector<ScriptedReply> Queued_;
    std::map<std::pair<std::string, std::string>, ScriptedReply> Routes_;
    ScriptedReply Default_;
    int Connections_ = 0;
};

}  // namespace tovik::test
