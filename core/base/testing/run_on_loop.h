// For tests: runs a coroutine on the core's loop and hands its value to the test thread.
#pragma once

#include <exception>
#include <future>
#include <memory>
#include <optional>

#include "base/asio.h"
#include "base/event_loop.h"

namespace corvexa::testing {

// co_spawn hands a default-constructed value to the completion handler on failure; not every
// value type has one, so values travel wrapped.
template <class T>
Task<std::optional<T>> wrapped(Task<T> task) {
    co_return co_await std::move(task);
}

// Starts `task` on the loop; the future gives its value (or rethrows).
template <class T>
std::future<T> start_on_loop(EventLoop& loop, Task<T> task) {
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    asio::co_spawn(loop.executor(), wrapped(std::move(task)),
                   [promise](const std::exception_ptr& failure, std::optional<T> value) {
                       if (failure) {
                           promise->set_exception(failure);
                       } else {
                           promise->set_value(std::move(*value));
                       }
                   });
    return future;
}

// Runs `task` on the loop and waits for its value on the test thread.
template <class T>
T run_on_loop(EventLoop& loop, Task<T> task) {
    return start_on_loop(loop, std::move(task)).get();
}

inline void run_on_loop(EventLoop& loop, Task<> task) {
    std::promise<void> promise;
    auto future = promise.get_future();
    asio::co_spawn(loop.executor(), std::move(task), [&promise](const std::exception_ptr& failure) {
        if (failure) {
            promise.set_exception(failure);
        } else {
            promise.set_value();
        }
    });
    future.get();
}

}  // namespace corvexa::testing
