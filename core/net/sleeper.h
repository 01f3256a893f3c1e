// The waits of the API client (the pause before repeating a request, the refresh poll, the
// health-check time limit) go through a Sleeper, so tests replace the clock.
#pragma once

#include <chrono>
#include <functional>

#include "base/cancellation.h"
#include "base/sleep.h"
#include "base/task.h"

namespace corvexa::net {

// Waits `duration` on the awaiting coroutine's executor; Cancelled as soon as `scope` is.
using Sleeper =
    std::function<Task<SleepOutcome>(std::chrono::milliseconds duration, const CancellationScope&)>;

// Real time (base's sleep_for).
[[nodiscard]] Sleeper real_sleeper();

}  // namespace corvexa::net
