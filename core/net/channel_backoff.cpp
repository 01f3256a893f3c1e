/*
 * reconnect_delay grows a socket's min delay by 1.3 per attempt up to the cap. random_min_delay
 * returns a draw function that uses a per-thread generator, seeded once from std::random_device,
 * over the inclusive range.
 */
#include "net/channel_backoff.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace corvexa::net {

std::chrono::milliseconds reconnect_delay(std::chrono::milliseconds min_delay, int attempt) {
    if (attempt <= 0) {
        return std::chrono::milliseconds(0);
    }
    // Example with min 2000 ms: attempt 1 waits 2000 ms, attempt 3 waits 3380 ms, attempt 7 waits
    // 9654 ms (after llround), and from attempt 8 (about 12550 ms) the 10000 ms cap applies.
    const double delay = static_cast<double>(min_delay.count()) *
                         std::pow(kReconnectDelayGrowth, static_cast<double>(attempt - 1));
    const double capped = std::min(delay, static_cast<double>(kLongestReconnectDelay.count()));
    return std::chrono::milliseconds(std::llround(capped));
}

MinDelayDraw random_min_delay() {
    return [] {
        thread_local std::mt19937 generator{std::random_device{}()};
        std::uniform_int_distribution<std::chrono::milliseconds::rep> uniform(
            kLowestMinReconnectDelay.count(), kHighestMinReconnectDelay.count());
        return std::chrono::milliseconds(uniform(generator));
    };
}

}  // namespace corvexa::net
