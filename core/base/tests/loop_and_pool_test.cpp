/*
 * Tests the thread pool, cancellable sleep and detached tasks on an EventLoop: run_on_loop drives
 * a coroutine on the loop and returns its result, and run_on_pool moves work to pool threads and
 * back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "base/asio.h"
#include "base/event_loop.h"
#include "base/log.h"
#include "base/sleep.h"
#include "base/testing/run_on_loop.h"
#include "base/thread_pool.h"

namespace corvexa {
namespace {

using namespace std::chrono_literals;

using corvexa::testing::run_on_loop;

TEST(ThreadPool, RunsWorkOffTheLoopAndResumesOnTheLoop) {
    EventLoop loop;
    ThreadPool pool(2);
    struct Seen {
        bool work_off_loop;
        bool resumed_on_loop;
        int value;
    };
    const Seen seen = run_on_loop(loop, [&]() -> Task<Seen> {
        // Whether the work runs off the loop is checked inside the work itself; its result 42
        // comes back to the coroutine.
        const int value = co_await run_on_pool(pool, [&] {
            EXPECT_FALSE(loop.running_in_loop());
            return 42;
        });
        // After the await the coroutine is back on the loop, so running_in_loop() is true here.
        co_return Seen{true, loop.running_in_loop(), value};
    }());
    EXPECT_TRUE(seen.resumed_on_loop);
    EXPECT_EQ(seen.value, 42);
}

TEST(ThreadPool, WorkFailureReachesTheAwaitingCoroutine) {
    EventLoop loop;
    ThreadPool pool(1);
    const std::string caught = run_on_loop(loop, [&]() -> Task<std::string> {
        try {
            // The exception thrown on the pool thread is rethrown here, in the awaiting coroutine.
            co_await run_on_pool(pool, []() -> int { throw std::runtime_error("bad input"); });
        } catch (const std::runtime_error& error) {
            co_return error.what();
        }
        co_return "";
    }());
    EXPECT_EQ(caught, "bad input");
}

// Owners declare the loop before the pool: the pool is joined first, while the loop's io_context
// still exists for the jobs that finish meanwhile and hand their results to it. (The other order
// frees the io_context under a pool thread; AddressSanitizer shows it: scripts/sanitize.sh.)
TEST(ThreadPool, JobsStillRunningWhenTheirOwnerGoesEndCleanly) {
    struct Owner {
        EventLoop loop;
        ThreadPool pool{2};
    };
    // Twenty rounds vary the timing of the jobs against the owner's destruction.
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> started{0};
        {
            Owner owner;
            for (int job = 0; job < 8; ++job) {
                spawn_detached(owner.loop.executor(),
                               [](ThreadPool& pool, std::atomic<int>& count) -> Task<> {
                                   co_await run_on_pool(pool, [&count] {
                                       ++count;
                                       std::this_thread::sleep_for(2ms);
                                       return 0;
                                   });
                               }(owner.pool, started));
            }
            // Waits until at least one job has begun, so the owner is destroyed while pool work is
            // running.
            while (started.load() == 0) {
                std::this_thread::yield();
            }
            // The loop stops first; the owner's members are then destroyed, and the pool's
            // destructor joins any unfinished 2 ms jobs.
            owner.loop.stop();
        }
        EXPECT_GT(started.load(), 0);
    }
}

TEST(Sleep, CancelEndsTheWaitEarlyAndQuietly) {
    EventLoop loop;
    CancellationScope scope;
    const auto started = std::chrono::steady_clock::now();
    const SleepOutcome outcome = run_on_loop(loop, [&]() -> Task<SleepOutcome> {
        // After 10 ms this timer cancels the scope, long before the 60 s sleep would end.
        asio::steady_timer cancel_soon(co_await asio::this_coro::executor, 10ms);
        cancel_soon.async_wait([&](auto) { scope.cancel(); });
        co_return co_await sleep_for(60s, scope);
    }());
    EXPECT_EQ(outcome, SleepOutcome::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

TEST(Sleep, ElapsesWithoutCancel) {
    EventLoop loop;
    const CancellationScope scope;
    // The scope is never cancelled, so the 1 ms sleep ends as Elapsed.
    EXPECT_EQ(run_on_loop(loop, sleep_for(1ms, scope)), SleepOutcome::Elapsed);
}

TEST(SpawnDetached, AFailingTaskIsLoggedAndTheLoopRunsOn) {
    EventLoop loop;
    std::promise<std::string> logged;
    // The sink fulfils a promise with the error's detail; the test thread blocks on its future
    // until the loop has run the failing task and logged it.
    const ErrorSink previous = set_error_sink(
        [&](std::string_view, std::string_view detail) { logged.set_value(std::string(detail)); });
    spawn_detached(loop.executor(), []() -> Task<> {
        throw std::runtime_error("task broke");
        co_return;
    }());
    EXPECT_EQ(logged.get_future().get(), "task broke");
    // A later task still completes, so one failing detached task leaves the loop running.
    EXPECT_EQ(run_on_loop(loop, []() -> Task<int> { co_return 7; }()), 7);
    set_error_sink(previous);
}

}  // namespace
}  // namespace corvexa
