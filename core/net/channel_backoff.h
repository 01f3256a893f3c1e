// When a channel's socket tries again: the first attempt at once; attempt n (n >= 1) after
// min x 1.3^(n-1) ms, capped at 10000 ms, where min is drawn once per socket, uniformly from
// 1000 to 5000 ms. An attempt not open within 4000 ms is a time-out; a connection open for
// 5000 ms is stable and starts the count again.
#pragma once

#include <chrono>
#include <functional>

namespace corvexa::net {

inline constexpr std::chrono::milliseconds kLowestMinReconnectDelay{1000};
inline constexpr std::chrono::milliseconds kHighestMinReconnectDelay{5000};
inline constexpr double kReconnectDelayGrowth = 1.3;
inline constexpr std::chrono::milliseconds kLongestReconnectDelay{10000};
inline constexpr std::chrono::milliseconds kOpenTimeout{4000};
inline constexpr std::chrono::milliseconds kStableConnection{5000};

// The wait before attempt `attempt` (0: the first connection, at once), to the nearest ms.
[[nodiscard]] std::chrono::milliseconds reconnect_delay(std::chrono::milliseconds min_delay,
                                                        int attempt);

// Draws a socket's min delay.
using MinDelayDraw = std::function<std::chrono::milliseconds()>;

// Uniform from 1000 to 5000 ms.
[[nodiscard]] MinDelayDraw random_min_delay();

}  // namespace corvexa::net
