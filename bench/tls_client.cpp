// The program for the performance table over TLS: the stand-in service's
// throw-away authority, named by TOVIK_BENCH_AUTHORITY, is trusted in place
// of the system's store. Built for the benchmarks alone.
#include <cstdlib>

#include "startup.h"
#include "tovik_http.h"

int main(int argc, char** argv) {
    if (const char* authority = std::getenv("TOVIK_BENCH_AUTHORITY")) tovik::TrustTestAuthority(authority);
    return tovik::RunProgram(argc, argv, TOVIK_BASE_URL);
}
