/*
 * Wraps OpenSSL for the server's side of blocking sockets. A context loads the certificate and key
 * once; each connection then gets a session from it, which must complete Accept before it reads or
 * writes. OpenSSL's error queue belongs to the thread, so the session calls empty it after use,
 * and a failure on one connection does not colour the next result on that thread.
 */
#include "dev_tls.h"

#include <climits>
#include <stdexcept>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace tovik::dev {

namespace {

constexpr unsigned char kSessionContext[] = "tovik-devserver";
// A blocked read or write of a session gives up after this long.
constexpr auto kIoTimeout = std::chrono::seconds(5);

std::string LastError(const std::string& what) {
    char text[256] = "";
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return what + ": " + text;
}

void SetSocketTimeouts(int fd, std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    // Splits the limit into seconds and microseconds: 2500 ms becomes 2 s and 500000 µs. A zero
    // limit would mean no timeout.
    const timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

int Clamped(size_t size) {
    // OpenSSL takes an int, so larger sizes are cut; a caller with more data must go on from the
    // returned count.
    return static_cast<int>(size > INT_MAX ? INT_MAX : size);
}

}  // namespace

TlsContext::TlsContext(const std::string& certificateFile, const std::string& keyFile)
    : Context_(SSL_CTX_new(TLS_server_method())) {
    if (!Context_) throw std::runtime_error(LastError("no TLS context"));
    SSL_CTX_set_min_proto_version(Context_, TLS1_2_VERSION);
    SSL_CTX_set_session_id_context(Context_, kSessionContext, sizeof kSessionContext - 1);
    const bool ok = SSL_CTX_use_certificate_chain_file(Context_, certificateFile.c_str()) == 1 &&
                    SSL_CTX_use_PrivateKey_file(Context_, keyFile.c_str(), SSL_FILETYPE_PEM) == 1 &&
                    SSL_CTX_check_private_key(Context_) == 1;
    if (!ok) {
        // A constructor that throws gets no destructor call, so the context is freed by hand,
        // after the error text has been taken.
        const std::string error = LastError("cannot use " + certificateFile + " with " + keyFile);
        SSL_CTX_free(Context_);
        throw std::runtime_error(error);
    }
}

TlsContext::~TlsContext() {
    SSL_CTX_free(Context_);
}

TlsSession::TlsSession(const TlsContext& context, int fd) : Ssl_(SSL_new(context.Get())), Fd_(fd) {
    if (Ssl_) SSL_set_fd(Ssl_, fd);
}

TlsSession::~TlsSession() {
    if (!Ssl_) return;
    // OpenSSL allows the closing notice only once the handshake is complete.
    if (SSL_is_init_finished(Ssl_)) SSL_shutdown(Ssl_);
    SSL_free(Ssl_);
}

bool TlsSession::Accept(std::chrono::milliseconds limit) {
    SetSocketTimeouts(Fd_, limit);
    const bool accepted = Ssl_ && SSL_accept(Ssl_) == 1;
    SetSocketTimeouts(Fd_, kIoTimeout);
    ERR_clear_error();
    return accepted;
}

bool TlsSession::Resumed() const {
    return SSL_session_reused(Ssl_) == 1;
}

bool TlsSession::HasPending() const {
    return SSL_pending(Ssl_) > 0;
}

ssize_t TlsSession::Read(char* buffer, size_t size) {
    const int n = SSL_read(Ssl_, buffer, Clamped(size));
    if (n > 0) return n;
    const int error = SSL_get_error(Ssl_, n);
    ERR_clear_error();
    // Only the peer's proper closing notice counts as the end; a timeout or a dropped connection
    // gives -1.
    return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
}

ssize_t TlsSession::Write(const char* data, size_t size) {
    const int n = SSL_write(Ssl_, data, Clamped(size));
    ERR_clear_error();
    return n > 0 ? n : -1;
}

}  // namespace tovik::dev
