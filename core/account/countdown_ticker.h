// Runs a screen's resend countdown on the core's loop: one tick per second, each told to the UI,
// until it reaches 0, the screen restarts it, or the screen is left.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "account/code_step.h"
#include "base/cancellation.h"
#include "base/task.h"
#include "net/sleeper.h"

namespace corvexa::account {

class CountdownTicker {
  public:
    using Publish = std::function<void(const ResendCountdown&)>;

    CountdownTicker(net::Sleeper sleep, Publish publish);
    CountdownTicker(const CountdownTicker&) = delete;
    CountdownTicker& operator=(const CountdownTicker&) = delete;
    CountdownTicker(CountdownTicker&&) = delete;
    CountdownTicker& operator=(CountdownTicker&&) = delete;
    ~CountdownTicker() { stop(); }

    // Starts from 90 seconds again, tells it, and ticks on `executor` (the core's loop).
    void restart(const asio::any_io_executor& executor);
    // Stops ticking where it is (the screen was left).
    void stop();

    [[nodiscard]] const ResendCountdown& countdown() const { return state_->countdown; }

  private:
    struct State {
        net::Sleeper sleep;
        Publish publish;
        ResendCountdown countdown;
        CancellationScope scope;  // of the running ticks; replaced by stop()
        bool ticking = false;
        std::uint64_t run = 0;  // which run of ticks is current
    };
    static Task<> tick_until_done(std::shared_ptr<State> state, std::uint64_t run);

    std::shared_ptr<State> state_;
};

}  // namespace corvexa::account
