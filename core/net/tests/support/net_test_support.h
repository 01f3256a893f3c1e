// Shared pieces of the net tests: a temporary data folder, captured log lines, running a task on
// the loop, a journal of events across threads, a sleeper that never sleeps for real, and a port
// where nothing listens.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/asio.h"
#include "base/event_loop.h"
#include "base/log.h"
#include "base/testing/run_on_loop.h"
#include "base/testing/temp_dir.h"
#include "net/sleeper.h"

namespace corvexa::net::testing {

using corvexa::testing::TempDir;

// Events in the order they happened, from any thread: the scripted servers' scripts and the
// fake sleeper write here.
class Journal {
  public:
    void add(std::string event) {
        const std::scoped_lock lock(mutex_);
        events_.push_back(std::move(event));
    }
    [[nodiscard]] std::vector<std::string> events() const {
        const std::scoped_lock lock(mutex_);
        return events_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

// Captures debug-log lines ("label|text") and error-console lines ("text|detail") while it lives.
class CapturedLogs {
  public:
    CapturedLogs() {
        previous_error_ = set_error_sink([this](std::string_view text, std::string_view detail) {
            const std::scoped_lock lock(mutex_);
            errors_.push_back(std::string(text) + "|" + std::string(detail));
        });
        previous_debug_ = set_debug_log_sink([this](const DebugLogLine& line) {
            const std::scoped_lock lock(mutex_);
            debug_.push_back(
                std::string(line.label) + "|" +
                (line.value.is_string() ? line.value.get<std::string>() : line.value.dump()));
        });
        previous_enabled_ = debug_log_enabled();
        set_debug_log_enabled(true);
    }
    CapturedLogs(const CapturedLogs&) = delete;
    CapturedLogs& operator=(const CapturedLogs&) = delete;
    CapturedLogs(CapturedLogs&&) = delete;
    CapturedLogs& operator=(CapturedLogs&&) = delete;
    ~CapturedLogs() {
        set_error_sink(previous_error_);
        set_debug_log_sink(previous_debug_);
        set_debug_log_enabled(previous_enabled_);
    }

    [[nodiscard]] std::vector<std::string> debug() const {
        const std::scoped_lock lock(mutex_);
        return debug_;
    }
    [[nodiscard]] std::vector<std::string> errors() const {
        const std::scoped_lock lock(mutex_);
        return errors_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> debug_;
    std::vector<std::string> errors_;
    ErrorSink previous_error_;
    DebugLogSink previous_debug_;
    bool previous_enabled_ = false;
};

// A port on 127.0.0.1 where nothing listens: bound for a moment, then released.
inline std::uint16_t closed_port() {
    asio::io_context context;
    asio::ip::tcp::acceptor acceptor(context, {asio::ip::address_v4::loopback(), std::uint16_t{0}});
    return acceptor.local_endpoint().port();
}

using corvexa::testing::run_on_loop;
using corvexa::testing::start_on_loop;

// Records every wait asked of it ("sleep <ms>" in the journal too) and ends it after a
// millisecond of real time, except the waits it holds: those end only when cancelled. By default
// it holds the health-check time limit, so servers are never timed out unless a test says so.
class FakeSleeper {
  public:
    explicit FakeSleeper(Journal* journal = nullptr) : journal_(journal) {}

    [[nodiscard]] Sleeper sleeper() {
        return [this](std::chrono::milliseconds duration, const CancellationScope& scope) {
            return wait(this, duration, scope);
        };
    }

    void hold(std::chrono::milliseconds duration, bool held) {
        const std::scoped_lock lock(mutex_);
        held_ = held ? duration : std::chrono::milliseconds(-1);
    }

    [[nodiscard]] std::vector<std::chrono::milliseconds> requested() const {
        const std::scoped_lock lock(mutex_);
        return requested_;
    }

  private:
    static Task<SleepOutcome> wait(FakeSleeper* self, std::chrono::milliseconds duration,
                                   const CancellationScope& scope) {
        bool held = false;
        {
            const std::scoped_lock lock(self->mutex_);
            self->requested_.push_back(duration);
            held = duration == self->held_;
        }
        if (self->journal_ != nullptr) {
            self->journal_->add("sleep " + std::to_string(duration.count()));
        }
        const auto real =
            held ? std::chrono::milliseconds(std::chrono::hours(1)) : std::chrono::milliseconds(1);
        co_return co_await sleep_for(real, scope);
    }

    Journal* journal_;
    mutable std::mutex mutex_;
    std::chrono::milliseconds held_{3000};
    std::vector<std::chrono::milliseconds> requested_;
};

}  // namespace corvexa::net::testing
