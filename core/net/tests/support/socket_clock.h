// A clock for channel sockets under test: every wait is recorded, and each kind of wait either
// ends at once (as elapsed) or is held until the test elapses it or the socket cancels it. By
// default the waits between attempts end at once; the open time-out and the stable time are held.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "base/asio.h"
#include "net/channel_socket.h"

namespace corvexa::net::testing {

class SocketClock {
  public:
    enum class Mode { Immediate, Held };

    SocketClock() = default;
    SocketClock(const SocketClock&) = delete;
    SocketClock& operator=(const SocketClock&) = delete;
    SocketClock(SocketClock&&) = delete;
    SocketClock& operator=(SocketClock&&) = delete;
    ~SocketClock() = default;

    // The timing of a socket whose min delay is `min_delay`.
    [[nodiscard]] SocketTiming timing(std::chrono::milliseconds min_delay) {
        return SocketTiming{
            .sleep =
                [this](SocketWait wait, std::chrono::milliseconds duration,
                       const CancellationScope& scope) {
                    return this->wait(wait, duration, scope);
                },
            .draw_min_delay = [min_delay] { return min_delay; },
        };
    }

    void set_mode(SocketWait wait, Mode mode) {
        const std::scoped_lock lock(mutex_);
        modes_[wait] = mode;
    }

    // Ends the held waits of this kind as elapsed (from any thread).
    void elapse(SocketWait wait) {
        const std::scoped_lock lock(mutex_);
        for (const auto& [id, waiting] : held_) {
            if (waiting->wait == wait && !waiting->elapsed) {
                waiting->elapsed = true;
                // On the loop, and only if that wait has not ended meanwhile.
                asio::post(waiting->timer.get_executor(), [this, id = id] {
                    const std::scoped_lock inner(mutex_);
                    if (const auto found = held_.find(id); found != held_.end()) {
                        found->second->timer.cancel();
                    }
                });
            }
        }
    }

    [[nodiscard]] std::vector<std::chrono::milliseconds> waits(SocketWait wait) const {
        const std::scoped_lock lock(mutex_);
        const auto found = requested_.find(wait);
        return found == requested_.end() ? std::vector<std::chrono::milliseconds>{} : found->second;
    }

    // Waits of this kind being held now.
    [[nodiscard]] std::size_t held(SocketWait wait) const {
        const std::scoped_lock lock(mutex_);
        std::size_t count = 0;
        for (const auto& [id, waiting] : held_) {
            count += waiting->wait == wait && !waiting->elapsed ? 1 : 0;
        }
        return count;
    }

  private:
    struct Waiting {
        SocketWait wait;
        asio::steady_timer& timer;
        bool elapsed = false;
    };

    Task<SleepOutcome> wait(SocketWait wait, std::chrono::milliseconds duration,
                            const CancellationScope& scope) {
        Mode mode = Mode::Immediate;
        {
            const std::scoped_lock lock(mutex_);
            requested_[wait].push_back(duration);
            if (const auto found = modes_.find(wait); found != modes_.end()) {
                mode = found->second;
            }
        }
        if (mode == Mode::Immediate) {
            // A real pause, short, so a socket failing in a loop does not spin.
            co_return co_await sleep_for(std::chrono::milliseconds(1), scope);
        }
        asio::steady_timer timer(co_await asio::this_coro::executor,
                                 std::chrono::steady_clock::time_point::max());
        Waiting waiting{.wait = wait, .timer = timer};
        std::uint64_t id = 0;
        {
            const std::scoped_lock lock(mutex_);
            id = ++last_id_;
            held_.emplace(id, &waiting);
        }
        const CancelRegistration registration = scope.on_cancel([&timer] { timer.cancel(); });
        boost::system::error_code ignored;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        const std::scoped_lock lock(mutex_);
        held_.erase(id);
        co_return waiting.elapsed && !scope.cancelled() ? SleepOutcome::Elapsed
                                                        : SleepOutcome::Cancelled;
    }

    mutable std::mutex mutex_;
    std::map<SocketWait, Mode> modes_{{SocketWait::BeforeAttempt, Mode::Immediate},
                                      {SocketWait::OpenTimeout, Mode::Held},
                                      {SocketWait::Stable, Mode::Held}};
    std::map<SocketWait, std::vector<std::chrono::milliseconds>> requested_;
    std::uint64_t last_id_ = 0;
    std::map<std::uint64_t, Waiting*> held_;
};

}  // namespace corvexa::net::testing
