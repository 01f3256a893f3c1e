// Waiting inside a coroutine, ended early by a cancellation scope.
#pragma once

#include <chrono>

#include "base/cancellation.h"
#include "base/task.h"

namespace corvexa {

enum class SleepOutcome { Elapsed, Cancelled };

// Waits `duration` on the current executor; returns Cancelled as soon as `scope` is cancelled.
Task<SleepOutcome> sleep_for(std::chrono::milliseconds duration, const CancellationScope& scope);

}  // namespace corvexa
