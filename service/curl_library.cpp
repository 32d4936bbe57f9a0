#include "curl_library.h"

#include <dlfcn.h>

#include <cstdlib>

namespace tovik {

namespace {

constexpr const char* kCurlSoname = "libcurl.so.4";
constexpr const char* kKeyLogVariable = "SSLKEYLOGFILE";

bool Open(TCurlLibrary& library) {
    // Only written when set: changing the environment is not safe beside
    // another thread reading it, and this runs on a worker.
    if (std::getenv(kKeyLogVariable)) ::unsetenv(kKeyLogVariable);
    // Local: its libraries stay out of the global scope that every later
    // symbol lookup of the program searches.
    void* handle = dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    bool complete = true;
#define TOVIK_CURL_RESOLVE(name)                                                           \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, "curl_" #name)); \
    complete = complete && library.name != nullptr;
    TOVIK_CURL_FUNCTIONS(TOVIK_CURL_RESOLVE)
#undef TOVIK_CURL_RESOLVE
    return complete;
}

}  // namespace

const TCurlLibrary* CurlLibrary() {
    static TCurlLibrary library;
    static const bool opened = Open(library);
    return opened ? &library : nullptr;
}

}  // namespace tovik
