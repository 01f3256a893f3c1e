/*
 * Drives a ResendCountdown from a coroutine spawned on an executor, publishing after every change.
 * The state sits behind a shared_ptr so a spawned loop keeps it alive after the ticker is gone.
 * The run counter and cancellation scope let stop() retire that loop, so a later restart spawns a
 * fresh one.
 */
#include "account/countdown_ticker.h"

#include "base/asio.h"

namespace corvexa::account {

CountdownTicker::CountdownTicker(net::Sleeper sleep, Publish publish)
    : state_(std::make_shared<State>(
          State{.sleep = std::move(sleep), .publish = std::move(publish)})) {}

void CountdownTicker::restart(const asio::any_io_executor& executor) {
    state_->countdown.restart();
    if (state_->publish) {
        state_->publish(state_->countdown);
    }
    // When a loop is already ticking, resetting the countdown is enough, since that loop just
    // continues from 90.
    if (!state_->ticking) {
        state_->ticking = true;
        asio::co_spawn(executor, tick_until_done(state_, state_->run), asio::detached);
    }
}

void CountdownTicker::stop() {
    // Cancelling wakes a sleeping loop. The fresh scope keeps the next loop from starting
    // cancelled, and bumping run makes any old loop that wakes anyway exit without ticking.
    state_->scope.cancel();
    state_->scope = CancellationScope();
    state_->ticking = false;
    ++state_->run;
}

Task<> CountdownTicker::tick_until_done(std::shared_ptr<State> state, std::uint64_t run) {
    const CancellationScope scope = state->scope;
    while (state->countdown.seconds_left() > 0) {
        if (co_await state->sleep(ResendCountdown::kTick, scope) == SleepOutcome::Cancelled ||
            state->run != run) {
            co_return;
        }
        state->countdown.tick();
        if (state->publish) {
            state->publish(state->countdown);
        }
    }
    // Reached only when the countdown hits 0 on its own; clearing the flag lets the next restart
    // spawn a new loop.
    state->ticking = false;
}

}  // namespace corvexa::account
