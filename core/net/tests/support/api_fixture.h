// A client core against scripted servers: the two built-in API servers, a custom backend and a
// file-storage server (for both storage kinds), all under *.localhost names, with a store in a
// temporary folder, a fake sleeper and captured logs.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "net/api_context.h"
#include "net/endpoint.h"
#include "net_test_support.h"
#include "scripted_server.h"
#include "store/keys/account.h"
#include "store/keys/system.h"
#include "store/store.h"

namespace corvexa::net::testing {

// The health-check path that `healthy_only` answers and that `requests_beyond_health_checks`
// leaves out. It is compared with `ScriptedRequest::path()`, so a query string on the request does
// not stop a match.
inline constexpr std::string_view kHealthPath = "/api-general/utils/v1/health-check/";
inline constexpr std::string_view kRefreshPath = "/api-general/auth/v1/token/refresh/";
inline constexpr std::string_view kValidatePath = "/api-general/auth/v1/token/validate/";

// Sets only the status and the body, so every other field keeps its default: a JSON content type,
// no delay, and the connection kept open. For example, answer(401) gives status 401 with body
// "{}".
inline ScriptedResponse answer(int status, std::string body = "{}") {
    return ScriptedResponse{.status = status, .body = std::move(body)};
}

// A built-in server that is healthy and knows nothing else.
inline ScriptedResponse healthy_only(const ScriptedRequest& request) {
    return request.path() == kHealthPath ? answer(200) : answer(404);
}

// Each test gets its own four scripted servers, store, loop and ApiContext. A test changes a
// server's answers by assigning to its *_script_ member, because each server's handler calls
// through that member on every request.
class ApiFixture : public ::testing::Test {
  protected:
    ApiFixture() = default;
    ApiFixture(const ApiFixture&) = delete;
    ApiFixture& operator=(const ApiFixture&) = delete;
    ApiFixture(ApiFixture&&) = delete;
    ApiFixture& operator=(ApiFixture&&) = delete;
    // The destructor body runs before any member is destroyed, so the loop is stopped while api_,
    // http_ and the servers still exist.
    ~ApiFixture() override { loop_.stop(); }

    // Production builds name their servers without "test-api".
    [[nodiscard]] std::string primary_address(bool production) const {
        return (production ? "http://api-lb.localhost:" : "http://test-api-lb.localhost:") +
               std::to_string(primary_.port());
    }
    [[nodiscard]] std::string secondary_address(bool production) const {
        return (production ? "http://api.localhost:" : "http://test-api.localhost:") +
               std::to_string(secondary_.port());
    }
    [[nodiscard]] std::string custom_address() const {
        return "http://custom.localhost:" + std::to_string(custom_.port());
    }

    [[nodiscard]] ApiSettings settings_for(bool production) const {
        // Both storage kinds point at the single files_ server, so requests for either kind show
        // up in files_.requests().
        const std::string files = "http://files.localhost:" + std::to_string(files_.port());
        return ApiSettings{.primary_api_server = primary_address(production),
                           .secondary_api_server = secondary_address(production),
                           .file_storage_server = files,
                           .distributed_file_storage_server = files,
                           .production_build = production};
    }

    // Only the settings change; the store, the servers and anything already stored stay as they
    // are.
    void use_production_build(bool production) { api_.settings = settings_for(production); }

    void put(store::Record record, std::string_view key, const nlohmann::json& value) {
        store_.run_blocking([&](store::SyncStore& store) { store.set(record, key, value); });
    }
    [[nodiscard]] nlohmann::json read(store::Record record, std::string_view key) {
        return store_.run_blocking([&](store::SyncStore& store) { return store.get(record, key); });
    }
    // Writes both tokens into the Account record. With the defaults, a script can recognise a
    // signed-in call by request.bearer() == "access-0".
    void sign_in(const std::string& access = "access-0", const std::string& refresh = "refresh-0") {
        put(store::Record::Account, store::keys::account::kAccessToken, access);
        put(store::Record::Account, store::keys::account::kRefreshToken, refresh);
    }
    [[nodiscard]] nlohmann::json remembered_server() {
        return read(store::Record::ApiServer, store::keys::api_server::kApiServer);
    }

    template <class T>
    T run(Task<T> task) {
        return run_on_loop(loop_, std::move(task));
    }

    template <class T>
    std::future<T> start(Task<T> task) {
        return start_on_loop(loop_, std::move(task));
    }

    // Runs `call` on the fixture's loop through `run`, which returns the task's result. Without a
    // scope argument, a default-constructed CancellationScope is passed.
    Result<nlohmann::json> call_endpoint(const Endpoint& endpoint, nlohmann::json args = {},
                                         CancellationScope scope = {}) {
        return run(call(api_, endpoint, std::move(args), std::move(scope)));
    }

    // The journal without the health checks' held time limits.
    [[nodiscard]] std::vector<std::string> events() const {
        // Drops every "sleep 3000" entry, which is what FakeSleeper journals for its default held
        // duration of 3000 ms. Only an exact match is dropped: ["sleep 3000", "GET /x", "sleep
        // 500"] becomes ["GET /x", "sleep 500"].
        std::vector<std::string> kept;
        for (auto& event : journal_.events()) {
            if (event != "sleep 3000") {
                kept.push_back(std::move(event));
            }
        }
        return kept;
    }

    // Requests of every scripted server, health checks left out.
    [[nodiscard]] std::size_t requests_beyond_health_checks() const {
        std::size_t count = 0;
        // Counts across all four servers. For example, if primary_ got a health check and a
        // refresh and custom_ got one health check, the result is 1.
        for (const ScriptedServer* server : {&primary_, &secondary_, &custom_, &files_}) {
            for (const auto& request : server->requests()) {
                count += request.path() == kHealthPath ? 0 : 1;
            }
        }
        return count;
    }
    // Health checks are included, so all_requests() minus requests_beyond_health_checks() is the
    // number of health checks.
    [[nodiscard]] std::size_t all_requests() const {
        return primary_.requests().size() + secondary_.requests().size() +
               custom_.requests().size() + files_.requests().size();
    }

    static bool contains(const std::vector<std::string>& lines, std::string_view line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Members are built in declaration order and destroyed in reverse. So the scripts exist before
    // the servers whose handlers call them, dir_ comes before store_, journal_ before sleeper_,
    // and loop_ before http_ and api_.
    TempDir dir_;
    Journal journal_;
    CapturedLogs logs_;
    FakeSleeper sleeper_{&journal_};
    // Every server starts out answering only the health check with 200 and everything else with
    // 404. Assigning a new script changes the answers to later requests.
    Script primary_script_ = healthy_only;
    Script secondary_script_ = healthy_only;
    Script custom_script_ = healthy_only;
    Script files_script_ = healthy_only;
    ScriptedServer primary_{
        [this](const ScriptedRequest& request) { return primary_script_(request); }};
    ScriptedServer secondary_{
        [this](const ScriptedRequest& request) { return secondary_script_(request); }};
    ScriptedServer custom_{
        [this](const ScriptedRequest& request) { return custom_script_(request); }};
    ScriptedServer files_{
        [this](const ScriptedRequest& request) { return files_script_(request); }};
    store::Store store_{dir_.path()};
    std::vector<nlohmann::json> published_;  // written on the loop; read once a call is over
    EventLoop loop_;
    HttpClient http_{loop_.executor()};
    // Starts with the test-api host names (settings_for(false)) until use_production_build is
    // called. publish_update appends each update to published_.
    ApiContext api_{
        .store = store_,
        .http = http_,
        .settings = settings_for(false),
        .sleep = sleeper_.sleeper(),
        .publish_update = [this](const nlohmann::json& update) { published_.push_back(update); },
    };
};

}  // namespace corvexa::net::testing
