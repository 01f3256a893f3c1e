// The client's event loop: one io_context run by one thread. All client state is touched there.
#pragma once

#include <memory>
#include <optional>
#include <thread>

#include "base/executor.h"

#include <boost/asio/executor_work_guard.hpp>

namespace corvexa {

class EventLoop {
  public:
    EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;
    EventLoop(EventLoop&&) = delete;
    EventLoop& operator=(EventLoop&&) = delete;
    // Stops the loop and joins its thread.
    ~EventLoop();

    [[nodiscard]] asio::io_context& context() { return context_; }
    [[nodiscard]] asio::io_context::executor_type executor() { return context_.get_executor(); }
    [[nodiscard]] bool running_in_loop() const;

    // Lets pending work finish, then stops and joins; safe to call more than once.
    void stop();

  private:
    asio::io_context context_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::thread thread_;
};

// Starts `task` on the loop; an exception that escapes it is written to the log, never rethrown.
void spawn_detached(asio::io_context::executor_type executor, Task<> task);

}  // namespace corvexa
