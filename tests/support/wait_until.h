// Waiting for a condition outside an event loop, with a deadline.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace tovik::test {

// True once `condition` holds, false when `timeout` passed first.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace tovik::test
