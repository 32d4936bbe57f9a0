// TovikTodo, against the service address fixed when it was built.
#include <cstdlib>

#include "startup.h"

int main(int argc, char** argv) {
    tovik::TPace pace;
#ifdef TOVIK_TEST_PACE
    // Test builds only: TOVIK_TEST_PACE=N runs the refreshes N times faster,
    // so that a test can compress a long run.
    if (const char* divisor = std::getenv("TOVIK_TEST_PACE")) pace = pace.Faster(std::atoi(divisor));
#endif
    return tovik::RunProgram(argc, argv, TOVIK_BASE_URL, pace);
}
