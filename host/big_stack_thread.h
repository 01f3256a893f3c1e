// Runs one piece of work on a thread with a stack of a chosen size and waits for it.
#pragma once

#include <cstddef>
#include <functional>

namespace corvexa::host {

inline constexpr std::size_t kContextStackSize = std::size_t{8} * 1024 * 1024;

enum class BigStackOutcome { Ran, ThreadNotCreated };

// Runs `work` on a new thread whose stack is `stack_size` bytes and joins it.
// Returns ThreadNotCreated (without running `work`) when the thread cannot be created.
BigStackOutcome run_on_big_stack(std::size_t stack_size, const std::function<void()>& work);

}  // namespace corvexa::host
