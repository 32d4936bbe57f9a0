// libcurl, opened on the first call rather than linked: the libraries it
// brings (TLS, LDAP, SSH, Kerberos and their own) then load on the thread of
// that call, which is a worker's, instead of before the first window.
#pragma once

#include <curl/curl.h>

namespace tovik {

// clang-format off
#define TOVIK_CURL_FUNCTIONS(X)                                                        \
    X(global_init) X(share_init) X(share_setopt) X(share_cleanup)                      \
    X(easy_init) X(easy_reset) X(easy_cleanup) X(easy_setopt) X(easy_perform)          \
    X(easy_getinfo) X(slist_append) X(slist_free_all)                                  \
    X(url) X(url_set) X(url_get) X(url_cleanup) X(free)
// clang-format on

// The libcurl functions this program calls, named without their curl_ prefix.
struct TCurlLibrary {
#define TOVIK_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
    TOVIK_CURL_FUNCTIONS(TOVIK_CURL_MEMBER)
#undef TOVIK_CURL_MEMBER
};

// Opens libcurl once, on whichever thread asks first; it stays loaded for
// the rest of the process, as a linked library would. Null when it cannot
// be opened or lacks one of the functions. SSLKEYLOGFILE is removed from the
// environment first: with it set, the TLS library would write every
// session's keys to that file, for anyone who can read it to decrypt.
const TCurlLibrary* CurlLibrary();

}  // namespace tovik
