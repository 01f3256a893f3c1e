// A small pool of threads for CPU-heavy work (key generation, large decryptions), so the event
// loop never blocks on it.
#pragma once

#include <cstddef>
#include <type_traits>

#include "base/asio.h"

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

// Runs `work` on the pool and resumes the awaiting coroutine on its own executor with the result.
// An exception thrown by `work` is rethrown in the awaiting coroutine.
template <class Work>
Task<std::invoke_result_t<Work>> run_on_pool(ThreadPool& pool, Work work) {
    using Value = std::invoke_result_t<Work>;
    co_return co_await asio::co_spawn(
        pool.executor(), [work = std::move(work)]() mutable -> Task<Value> { co_return work(); },
        asio::use_awaitable);
}

}  // namespace corvexa
