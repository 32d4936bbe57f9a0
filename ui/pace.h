// How often the windows refresh by themselves while the program runs. A
// test build can run them faster, to compress a long run into minutes.
#pragma once

#include <algorithm>
#include <chrono>

namespace tovik {

struct TPace {
    std::chrono::milliseconds ChatRefresh{5000};
    std::chrono::milliseconds BackgroundRefresh{std::chrono::minutes(10)};

    // Every interval `divisor` times shorter (at least a millisecond).
    TPace Faster(int divisor) const {
        if (divisor <= 1) return *this;
        const auto shorter = [divisor](std::chrono::milliseconds interval) {
            return std::max(std::chrono::milliseconds(1), interval / divisor);
        };
        return {shorter(ChatRefresh), shorter(BackgroundRefresh)};
    }
};

}  // namespace tovik
