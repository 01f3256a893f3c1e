// A devserver on an ephemeral port on its own thread, for tests over real sockets.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>

#include "devserver/devserver.h"
#include "test_client.h"

namespace corvexa::devserver::testing {

// Runs a devserver on its own thread for tests that talk to it over real sockets. test_options
// asks for port 0 so the system picks a free port, and turns on development control so the /dev/
// endpoints used by the helpers exist. The constructor builds the server and starts a thread that
// calls run; the destructor stops the server and joins that thread, so every call must finish
// while the object is alive. The request helpers send an HttpCall through http_call to the
// server's port, and the sign-in, expiry and fault helpers post to development control and record
// a test failure on an unexpected status.
inline Options test_options() {
    Options options;
    options.port = 0;
    options.dev_control = true;
    return options;
}

// A devserver serving on its own thread for the lifetime of the object.
class RunningServer {
  public:
    // server_ is declared before thread_, so it is fully constructed before the thread starts
    // calling run on it.
    explicit RunningServer(const Options& options = test_options())
        : server_(options), thread_([this] { server_.run(); }) {}
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;
    RunningServer(RunningServer&&) = delete;
    RunningServer& operator=(RunningServer&&) = delete;
    ~RunningServer() {
        // stop must come first so that run returns and join can finish.
        server_.stop();
        thread_.join();
    }

    [[nodiscard]] std::uint16_t port() const { return server_.port(); }

    [[nodiscard]] Reply call(const HttpCall& call) const { return http_call(port(), call); }
    [[nodiscard]] Reply get(std::string_view target, std::string_view token = {}) const {
        return call({.target = target, .token = token});
    }
    [[nodiscard]] Reply post(std::string_view target, const nlohmann::json& body) const {
        const auto text = body.dump();
        return call({.method = "POST", .target = target, .body = text});
    }

    struct SignedIn {
        std::string access;
        std::string refresh;
    };
    [[nodiscard]] SignedIn sign_in(std::string_view username) const {
        const auto reply = post("/dev/accounts", {{"username", username}});
        EXPECT_EQ(reply.status, 201) << reply.body;
        const auto json = reply.json();
        // Missing fields come back as empty strings rather than throwing; the status expectation
        // above already reports the failure.
        return {json.value("access", ""), json.value("refresh", "")};
    }
    void expire_access_tokens(std::string_view username) const {
        const auto reply = post("/dev/expire", {{"username", username}});
        EXPECT_EQ(reply.status, 200) << reply.body;
    }
    void add_fault(const nlohmann::json& fault) const {
        const auto reply = post("/dev/faults", fault);
        EXPECT_EQ(reply.status, 201) << reply.body;
    }

  private:
    DevServer server_;
    std::thread thread_;
};

}  // namespace corvexa::devserver::testing
