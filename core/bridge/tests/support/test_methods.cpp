/*
 * Implements the thread-safe EventLog that test handlers write to, and registers the test methods
 * on top of the built-in ones. record appends under the mutex and wakes every waiter, wait_for
 * sleeps on the condition variable until the named event appears or the time runs out, and events
 * hands back a copy. test.wait and test.stubborn capture the log by reference, so it must outlive
 * every call of those methods.
 */
#include "test_methods.h"

#include <algorithm>
#include <stdexcept>

#include "base/sleep.h"
#include "bridge/builtin_methods.h"

namespace corvexa::bridge::test_support {

using nlohmann::json;
using namespace std::chrono_literals;

void EventLog::record(std::string event) {
    {
        // The lock is released before notify_all, so a woken waiter does not block straight away
        // on a mutex still held here.
        const std::scoped_lock lock(mutex_);
        events_.push_back(std::move(event));
    }
    changed_.notify_all();
}

bool EventLog::wait_for(const std::string& event, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate is checked before any sleep, so an event recorded earlier returns true at
    // once; it is checked again after spurious wakeups.
    return changed_.wait_for(lock, timeout,
                             [&] { return std::ranges::find(events_, event) != events_.end(); });
}

std::vector<std::string> EventLog::events() const {
    // A copy, so the caller reads it without holding the lock.
    const std::scoped_lock lock(mutex_);
    return events_;
}

void add_test_methods(MethodRegistry& registry, EventLog& log) {
    // Built-ins are added first; add returns the registry, which lets the calls below chain.
    add_builtin_methods(registry);
    registry
        .add("test.fail",
             [](json, CancellationScope) -> Task<Result<json>> {
                 co_return Error{
                     .status = 404, .message = "chat not found", .body = {{"error", "missing"}}};
             })
        .add("test.nothing",
             [](json, CancellationScope) -> Task<Result<json>> { co_return NoResult{}; })
        .add("test.throw",
             [](json, CancellationScope) -> Task<Result<json>> {
                 // The co_return after the throw makes the lambda a coroutine, so the exception is
                 // raised inside the task body rather than when the handler is called.
                 throw std::runtime_error("handler broke");
                 co_return json();
             })
        .add("test.wait",
             [&log](json, CancellationScope scope) -> Task<Result<json>> {
                 log.record("wait started");
                 // Cancelled when the scope is cancelled before the 60 seconds pass.
                 const SleepOutcome outcome = co_await sleep_for(60s, scope);
                 if (outcome == SleepOutcome::Cancelled) {
                     log.record("wait cancelled");
                     co_return NoResult{};
                 }
                 log.record("wait elapsed");
                 co_return json("woke up");
             })
        .add("test.stubborn",
             [&log](json, CancellationScope scope) -> Task<Result<json>> {
                 log.record("stubborn started");
                 // The outcome is ignored, so cancellation still ends with "done anyway".
                 co_await sleep_for(60s, scope);
                 co_return json("done anyway");
             })
        .add("test.bad_utf8", [](json, CancellationScope) -> Task<Result<json>> {
            // The trailing byte leaves the answer invalid UTF-8, which whatever encodes the reply
            // must cope with.
            co_return json(std::string("caf\xc3"));
        });
}

}  // namespace corvexa::bridge::test_support
