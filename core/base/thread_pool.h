// A small pool of threads for CPU-heavy work (key generation, large decryptions), so the event
// loop never blocks on it.
#pragma once

#include <cstddef>
#include <type_traits>

#include "base/task.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace corvexa {

class ThreadPool {
  public:
    explicit ThreadPool(std::size_t threads = 2) : pool_(threads) {}
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    ThreadPool(ThreadPool&&) = delete;
    ThreadPool& operator=(ThreadPool&&) = delete;
    ~ThreadPool() { pool_.join(); }

    [[nodiscard]] asio::thread_pool::executor_type executor() { return pool_.get_executor(); }

  private:
    asio::thread_pool pool_;
};

namespace detail {
template <class Value, class Work>
Task<Value> pool_job(Work work) {
    co_return work();
}
}  // namespace detail

// Runs `work` on the pool and resumes the awaiting coroutine on its own executor with the result.
// An exception thrown by `work` is rethrown in the awaiting coroutine.
// A plain function on purpose: g++ 12 double-destroys a lambda temporary created inside a
// co_await expression, so the job is a named coroutine that takes `work` by value.
template <class Work>
Task<std::invoke_result_t<Work>> run_on_pool(ThreadPool& pool, Work work) {
    using Value = std::invoke_result_t<Work>;
    return asio::co_spawn(pool.executor(), detail::pool_job<Value>(std::move(work)),
                          asio::use_awaitable);
}

}  // namespace corvexa
