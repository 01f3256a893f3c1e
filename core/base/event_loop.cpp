/*
 * One io_context runs on its own thread from construction, held running by a work guard while
 * idle. stop releases the guard, stops the context, then joins, or detaches when called on the
 * loop thread. spawn_detached logs any exception that escapes a task.
 */
#include "base/event_loop.h"

#include <exception>

#include "base/asio.h"
#include "base/log.h"

namespace corvexa {

EventLoop::EventLoop() : work_(asio::make_work_guard(context_)) {
    thread_ = std::thread([this] { context_.run(); });
}

EventLoop::~EventLoop() {
    stop();
}

bool EventLoop::running_in_loop() const {
    return thread_.get_id() == std::this_thread::get_id();
}

void EventLoop::stop() {
    work_.reset();
    if (thread_.joinable()) {
        if (running_in_loop()) {
            context_.stop();
            // A thread cannot join itself, so stop from inside the loop detaches instead.
            thread_.detach();
            return;
        }
        context_.stop();
        thread_.join();
    }
}

void spawn_detached(asio::io_context::executor_type executor, Task<> task) {
    asio::co_spawn(executor, std::move(task), [](const std::exception_ptr& failure) {
        if (!failure) {
            return;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            log_error("unhandled failure in a core task", error.what());
        } catch (...) {
            log_error("unhandled failure in a core task", "unknown exception");
        }
    });
}

}  // namespace corvexa
