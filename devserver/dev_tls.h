// TLS for the stand-in service: one context made from a certificate and its
// key, and one session per accepted connection.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <sys/types.h>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace tovik::dev {

class TlsContext {
public:
    // Throws std::runtime_error when the files cannot be read or do not match.
    TlsContext(const std::string& certificateFile, const std::string& keyFile);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    SSL_CTX* Get() const { return Context_; }

private:
    SSL_CTX* Context_ = nullptr;
};

// The server's side of one connection; its socket stays the caller's.
class TlsSession {
public:
    TlsSession(const TlsContext& context, int fd);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // The handshake, ended when it takes longer than `limit`.
    bool Accept(std::chrono::milliseconds limit);
    // Whether the client resumed an earlier session instead of a full handshake.
    bool Resumed() const;
    // Decrypted bytes already read from the socket.
    bool HasPending() const;
    // As recv and send: the count, 0 at the end, -1 on failure.
    ssize_t Read(char* buffer, size_t size);
    ssize_t Write(const char* data, size_t size);

private:
    SSL* Ssl_ = nullptr;
    int Fd_;
};

}  // namespace tovik::dev
