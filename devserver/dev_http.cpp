#include "dev_http.h"

#include <httplib.h>

namespace tovik::dev {

namespace {

constexpr size_t kMaxBody = 1 << 20;

void WriteAnswer(const Answer& answer, httplib::Response& res) {
    res.status = answer.Status;
    res.set_content(answer.Body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

Request ToRequest(const httplib::Request& req) {
    Request request;
    request.Method = req.method;
    request.Path = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
    for (const auto& [name, value] : req.params) request.Query.emplace(name, value);
    request.Authorization = req.get_header_value("Authorization");
    request.Body = req.body;
    return request;
}

}  // namespace

struct HttpFront::Impl {
    DevService& service;
    httplib::Server server;
};

bool IsLoopbackAddress(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost" || host == "::1";
}

HttpFront::HttpFront(DevService& service) : Impl_(new Impl{service, {}}) {
    auto& server = Impl_->server;
    server.set_payload_max_length(kMaxBody);
    // Idle keep-alive connections hold a worker each, and stopping waits
    // for them; a short idle limit keeps shutdown quick.
    server.set_keep_alive_timeout(1);
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        WriteAnswer(Impl_->service.Handle(ToRequest(req)), res);
    };
    server.Get(R"(/api/v1/([^?]*))", handle);
    server.Post(R"(/api/v1/([^?]*))", handle);
    // Answers the server gives on its own (unknown path, body too large, a
    // request it could not read) carry the same error body as the service's.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.status == 413) {
            WriteAnswer({400, {{"error", "too_large"}, {"message", "The request is larger than 1 MiB."}}}, res);
        } else if (res.body.empty()) {
            WriteAnswer(
                {res.status,
                 {{"error", "http_" + std::to_string(res.status)}, {"message", "There is nothing at that address."}}},
                res);
        }
    });
}

HttpFront::~HttpFront() {
    delete Impl_;
}

bool HttpFront::Run(const std::string& host, int port, const std::function<void(int)>& ready) {
    if (!IsLoopbackAddress(host)) return false;
    auto& server = Impl_->server;
    const int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) return false;
    ready(bound);
    return server.listen_after_bind();
}

void HttpFront::Stop() {
    Impl_->server.stop();
}

}  // namespace tovik::dev
