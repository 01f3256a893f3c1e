/*
 * Sleeps on a steady timer in the calling coroutine's executor. The scope can cancel the timer
 * while the wait lasts.
 */
#include "base/sleep.h"

#include "base/asio.h"

namespace corvexa {

Task<SleepOutcome> sleep_for(std::chrono::milliseconds duration, const CancellationScope& scope) {
    if (scope.cancelled()) {
        co_return SleepOutcome::Cancelled;
    }
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    // The registration dies with the coroutine frame, before the timer it refers to.
    const CancelRegistration registration = scope.on_cancel([&timer] { timer.cancel(); });
    boost::system::error_code error;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
    co_return (error || scope.cancelled()) ? SleepOutcome::Cancelled : SleepOutcome::Elapsed;
}

}  // namespace corvexa
