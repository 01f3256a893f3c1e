/*
 * Runs asynchronous steps one at a time on one loop, using a shared busy flag and a
 * first-in-first-out line of parked timers. take_turn parks a step behind a timer that never
 * expires while another step holds the turn. Dropping the last copy of a Turn hands the turn to
 * the oldest parked step by cancelling its timer.
 */
#include "messages/serial_queue.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <deque>

namespace corvexa::messages {

struct SerialQueue::State {
    explicit State(LoopExecutor executor) : loop(executor) {}
    LoopExecutor loop;
    bool busy = false;
    // One timer per waiting step, never expiring: cancelling it wakes that step.
    std::deque<std::shared_ptr<asio::steady_timer>> waiting;

    // busy stays set during the hand-over, so a step that asks in between queues behind the woken
    // one.
    void release() {
        if (waiting.empty()) {
            busy = false;
            return;
        }
        const auto next = waiting.front();
        waiting.pop_front();
        next->cancel();  // the turn passes to it; busy stays set
    }
};

SerialQueue::SerialQueue(LoopExecutor loop) : state_(std::make_shared<State>(loop)) {}

Task<SerialQueue::Turn> SerialQueue::take_turn() {
    // Copying state_ keeps the State alive while this coroutine waits and for as long as its Turn
    // exists.
    const auto state = state_;
    if (state->busy) {
        auto timer = std::make_shared<asio::steady_timer>(state->loop);
        timer->expires_at(asio::steady_timer::time_point::max());
        state->waiting.push_back(timer);
        boost::system::error_code ignored;
        co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
    state->busy = true;
    // The shared_ptr owns no object; its deleter runs release() when the last copy of the Turn
    // goes. A default Turn holds nothing and releases nothing.
    co_return Turn(std::shared_ptr<void>(nullptr, [state](void*) { state->release(); }));
}

}  // namespace corvexa::messages
