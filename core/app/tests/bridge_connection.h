// One UI connection to a runtime for tests: sends requests through a real dispatcher and keeps
// the updates the core publishes.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_runtime.h"
#include "base/asio.h"
#include "bridge/dispatcher.h"

namespace corvexa::app::testing {

// One UI connection to a runtime: sends a request and waits for its answer.
class Connection {
  public:
    // The dispatcher and the subscription are created on the runtime's loop, so they are only
    // touched from that thread. The dispatcher's replies go to deliver, and every published update
    // is parsed and kept in arrival order.
    explicit Connection(CoreRuntime& runtime) : runtime_(runtime) {
        on_loop([this] {
            dispatcher_ = std::make_unique<bridge::Dispatcher>(
                runtime_.executor(), runtime_.methods(),
                [this](std::string text) { deliver(nlohmann::json::parse(text)); },
                runtime_.lifetime());
            subscription_ = runtime_.updates().subscribe([this](const std::string& text) {
                updates_.push_back(nlohmann::json::parse(text));
            });
        });
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&&) = delete;
    Connection& operator=(Connection&&) = delete;
    // Teardown also runs on the loop, dropping the subscription before the dispatcher.
    ~Connection() {
        on_loop([this] {
            subscription_.reset();
            dispatcher_.reset();
        });
    }

    // Every request uses id 1, so only one call may be in flight: waiting_ points at this call's
    // promise until deliver fulfils it. After 20 seconds without an answer, the test is marked
    // failed and null is returned.
    nlohmann::json call(const std::string& method,
                        nlohmann::json params = nlohmann::json::object()) {
        std::promise<nlohmann::json> answer;
        auto future = answer.get_future();
        on_loop([&] {
            waiting_ = &answer;
            dispatcher_->receive(nlohmann::json{
                {"jsonrpc", "2.0"},
                {"id", 1},
                {"method", method},
                {"params", params}}.dump());
        });
        if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << method << " did not answer";
            return nullptr;
        }
        return future.get();
    }

    std::vector<nlohmann::json> updates() {
        std::vector<nlohmann::json> copy;
        on_loop([&] { copy = updates_; });
        return copy;
    }

  private:
    // A message that arrives while no call is waiting is dropped.
    void deliver(nlohmann::json message) {
        if (waiting_ != nullptr) {
            std::exchange(waiting_, nullptr)->set_value(std::move(message));
        }
    }

    // Runs work on the runtime's executor and blocks until it finishes, which keeps references
    // captured by work valid. It must not be called from the loop thread itself, since it would
    // then wait on itself.
    template <class Work>
    void on_loop(Work work) {
        std::promise<void> done;
        asio::post(runtime_.executor(), [&] {
            work();
            done.set_value();
        });
        done.get_future().wait();
    }

    CoreRuntime& runtime_;
    std::unique_ptr<bridge::Dispatcher> dispatcher_;
    bridge::UpdateHub::Subscription subscription_;
    std::vector<nlohmann::json> updates_;
    std::promise<nlohmann::json>* waiting_ = nullptr;
};

}  // namespace corvexa::app::testing
