// For tests of any area: the devserver in-process on a free port, with its development control,
// and the requests tests make of it (accounts, one-time codes, the request log). Link
// corvexa_devserver_test_support.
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
#include "net/api_settings.h"
#include "net/http_client.h"

namespace corvexa::testing {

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

    // The servers of a client that talks to this devserver (a test build's names, this port).
    [[nodiscard]] net::ApiSettings api_settings() const {
        return net::ApiSettings{
            .primary_api_server = "http://test-api-lb.localhost:" + std::to_string(port()),
            .secondary_api_server = "http://test-api.localhost:" + std::to_string(port()),
            .file_storage_server = url(""),
            .distributed_file_storage_server = url(""),
            .production_build = false,
        };
    }

    // A request to the devserver (its /dev/ control included), with a bearer token when given;
    // its answer's JSON body.
    nlohmann::json dev(net::HttpMethod method, const std::string& path,
                       const nlohmann::json& body = nullptr, const std::string& token = {}) {
        net::HttpRequest request{.method = method,
                                 .url = url(path),
                                 .headers = {{"Content-Type", "application/json"}},
                                 .body = body.is_null() ? "" : body.dump()};
        if (!token.empty()) {
            request.headers.emplace_back("Authorization", "Bearer " + token);
        }
        const net::HttpResult result = run_on_loop(loop_, http_.send(std::move(request), {}));
        const auto* response = std::get_if<net::HttpResponse>(&result);
        if (response == nullptr) {
            ADD_FAILURE() << "the devserver did not answer " << path;
            return nullptr;
        }
        return nlohmann::json::parse(response->body, nullptr, false);
    }

    // An account made by development control (fresh tokens for a known user name):
    // {"id", "username", "access", "refresh"}.
    nlohmann::json make_account(const std::string& username, const std::string& email = {},
                                const std::string& phone = {}) {
        nlohmann::json fields{{"username", username}};
        if (!email.empty()) {
            fields["email"] = email;
        }
        if (!phone.empty()) {
            fields["phone"] = phone;
        }
        return dev(net::HttpMethod::Post, "/dev/accounts", fields);
    }

    // The last one-time code sent to `destination` (empty, and a test failure, when none was).
    std::string code_sent_to(const std::string& destination) {
        std::string code;
        for (const auto& entry : dev(net::HttpMethod::Get, "/dev/codes")) {
            if (entry["destination"] == destination) {
                code = entry["code"];
            }
        }
        EXPECT_FALSE(code.empty()) << "no code for " << destination;
        return code;
    }

    // "METHOD path status" of every request served since the last call, /dev/ ones left out
    // (and the servers' health checks, which a test build makes for every client, when asked).
    std::vector<std::string> served(bool health_checks = true) {
        std::vector<std::string> lines;
        for (const auto& entry : dev(net::HttpMethod::Get, "/dev/requests")) {
            if (!health_checks && entry["path"] == "/api-general/utils/v1/health-check/") {
                continue;
            }
            lines.push_back(entry["method"].get<std::string>() + " " +
                            entry["path"].get<std::string>() + " " +
                            std::to_string(entry["status"].get<int>()));
        }
        dev(net::HttpMethod::Delete, "/dev/requests");
        return lines;
    }

  private:
    EventLoop& loop_;
    net::HttpClient& http_;
    devserver::DevServer server_{devserver::Options{.port = 0, .dev_control = true}};
    std::thread serving_{[this] { server_.run(); }};
};

}  // namespace corvexa::testing
