// For tests: the devserver in-process on a free port, with its development control.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "base/event_loop.h"
#include "base/testing/run_on_loop.h"
#include "devserver/devserver.h"
#include "net/http_client.h"

namespace corvexa::testing {

// Runs a devserver on its own thread for as long as the object lives, and reaches its /dev/
// control through the test's HTTP client and loop. server_ is declared before serving_, so the
// server exists before the thread runs it; the thread captures this, which is why copying and
// moving are deleted.
class LocalDevserver {
  public:
    LocalDevserver(EventLoop& loop, net::HttpClient& http) : loop_(loop), http_(http) {}
    LocalDevserver(const LocalDevserver&) = delete;
    LocalDevserver& operator=(const LocalDevserver&) = delete;
    LocalDevserver(LocalDevserver&&) = delete;
    LocalDevserver& operator=(LocalDevserver&&) = delete;
    ~LocalDevserver() {
        server_.stop();
        serving_.join();
    }

    [[nodiscard]] std::string url(const std::string& path) const {
        return server_.base_url() + path;
    }
    [[nodiscard]] std::uint16_t port() const { return server_.port(); }

    // A /dev/ control request; its answer's JSON body.
    nlohmann::json dev(net::HttpMethod method, const std::string& path,
                       const nlohmann::json& body = nullptr) {
        // A null body is sent as empty text, not as the JSON literal null.
        net::HttpRequest request{.method = method,
                                 .url = url(path),
                                 .headers = {{"Content-Type", "application/json"}},
                                 .body = body.is_null() ? "" : body.dump()};
        const net::HttpResult result = run_on_loop(loop_, http_.send(std::move(request), {}));
        const auto* response = std::get_if<net::HttpResponse>(&result);
        // A failed send records a non-fatal gtest failure and returns null, so the test goes on.
        if (response == nullptr) {
            ADD_FAILURE() << "the devserver did not answer " << path;
            return nullptr;
        }
        // Parsing runs with exceptions off: a body that is not JSON becomes a discarded value
        // instead of throwing.
        return nlohmann::json::parse(response->body, nullptr, false);
    }

    // "METHOD path status" of every request served since the last call, /dev/ ones left out.
    std::vector<std::string> served() {
        std::vector<std::string> lines;
        for (const auto& entry : dev(net::HttpMethod::Get, "/dev/requests")) {
            lines.push_back(entry["method"].get<std::string>() + " " +
                            entry["path"].get<std::string>() + " " +
                            std::to_string(entry["status"].get<int>()));
        }
        // Deleting the log after reading it makes the next call report only newer requests.
        dev(net::HttpMethod::Delete, "/dev/requests");
        return lines;
    }

  private:
    EventLoop& loop_;
    net::HttpClient& http_;
    // Port 0 lets the server take a free port, which port() and url() then report.
    devserver::DevServer server_{devserver::Options{.port = 0, .dev_control = true}};
    std::thread serving_{[this] { server_.run(); }};
};

}  // namespace corvexa::testing
