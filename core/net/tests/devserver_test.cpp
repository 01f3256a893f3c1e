// The API client against the real devserver (in-process): the service's token contract and its
// injected faults.
#include <gtest/gtest.h>

#include <thread>

#include "devserver/devserver.h"
#include "net/api_context.h"
#include "net/endpoint.h"
#include "net/server_selection.h"
#include "net/token_endpoints.h"
#include "net_test_support.h"
#include "store/keys/account.h"
#include "store/store.h"

namespace corvexa::net {
namespace {

using nlohmann::json;
using testing::run_on_loop;
namespace account = store::keys::account;

// Fixture that runs a real devserver on its own thread and points an ApiContext at it. The store
// lives in a temporary directory and sleeps go to a fake sleeper. Members initialise in
// declaration order: server_ must exist before serving_ starts run() and before api_ reads its
// port.
class AgainstDevserver : public ::testing::Test {
  protected:
    AgainstDevserver() = default;
    AgainstDevserver(const AgainstDevserver&) = delete;
    AgainstDevserver& operator=(const AgainstDevserver&) = delete;
    AgainstDevserver(AgainstDevserver&&) = delete;
    AgainstDevserver& operator=(AgainstDevserver&&) = delete;
    // Stopping the server makes run() return so that join() can finish. A std::thread still
    // joinable at destruction would call std::terminate, so the join must come before the members
    // are destroyed.
    ~AgainstDevserver() override {
        loop_.stop();
        server_.stop();
        serving_.join();
    }

    // A /dev/ control request; its answer's JSON body.
    json dev(HttpMethod method, const std::string& path, const json& body = nullptr) {
        HttpRequest request{.method = method,
                            .url = server_.base_url() + path,
                            .headers = {{"Content-Type", "application/json"}},
                            .body = body.is_null() ? "" : body.dump()};
        // std::get throws, and so fails the test, if the control call ends in a transport error or
        // cancellation rather than an answer.
        const HttpResult result = run_on_loop(loop_, http_.send(std::move(request), {}));
        const auto& response = std::get<HttpResponse>(result);
        return json::parse(response.body);
    }

    // Signs in a fresh account and stores its tokens.
    json sign_in(const std::string& username) {
        // The devserver's answer holds the new account's "access" and "refresh" tokens.
        json tokens = dev(HttpMethod::Post, "/dev/accounts", {{"username", username}});
        store_.run_blocking([&](store::SyncStore& store) {
            store.set(store::Record::Account, account::kAccessToken, tokens["access"]);
            store.set(store::Record::Account, account::kRefreshToken, tokens["refresh"]);
        });
        // Clearing the request log means served() in each test lists only requests made after
        // sign-in.
        dev(HttpMethod::Delete, "/dev/requests");
        return tokens;
    }

    json stored(std::string_view key) {
        return store_.run_blocking(
            [&](store::SyncStore& store) { return store.get(store::Record::Account, key); });
    }

    // "METHOD path status" of every request the devserver served, /dev/ ones left out.
    std::vector<std::string> served() {
        std::vector<std::string> lines;
        for (const auto& entry : dev(HttpMethod::Get, "/dev/requests")) {
            lines.push_back(entry["method"].get<std::string>() + " " +
                            entry["path"].get<std::string>() + " " +
                            std::to_string(entry["status"].get<int>()));
        }
        return lines;
    }

    // Port 0 lets the system pick a free port, and dev_control enables the /dev/ routes used for
    // accounts, expiry, faults and the request log.
    devserver::DevServer server_{devserver::Options{.port = 0, .dev_control = true}};
    std::thread serving_{[this] { server_.run(); }};
    testing::TempDir dir_;
    store::Store store_{dir_.path()};
    testing::FakeSleeper sleeper_;
    EventLoop loop_;
    HttpClient http_{loop_.executor()};
    ApiContext api_{
        .store = store_,
        .http = http_,
        .settings =
            ApiSettings{
                .primary_api_server =
                    "http://test-api-lb.localhost:" + std::to_string(server_.port()),
                .secondary_api_server =
                    "http://test-api.localhost:" + std::to_string(server_.port()),
                .file_storage_server = server_.base_url(),
                .distributed_file_storage_server = server_.base_url(),
                .production_build = false,
            },
        .sleep = sleeper_.sleeper(),
    };
};

// The full health-check line includes its status, while the other two lines end in a space so that
// each test appends the status it expects.
const std::string kHealth = "GET /api-general/utils/v1/health-check/ 200";
const std::string kValidate = "GET /api-general/auth/v1/token/validate/ ";
const std::string kRefresh = "POST /api-general/auth/v1/token/refresh/ ";

TEST_F(AgainstDevserver, AnExpiredAccessTokenIsRefreshedAndTheRequestRepeated) {
    const json tokens = sign_in("alice");
    // Expiring alice's tokens on the server forces the next validation to be answered with 401.
    dev(HttpMethod::Post, "/dev/expire", {{"username", "alice"}});

    // The 401 makes the client refresh the tokens and send the validation again, so the call as a
    // whole succeeds.
    EXPECT_TRUE(run_on_loop(loop_, api_.validate_access_token({})).has_value());

    // A test build health-checks whenever it makes a client: the refresh's too.
    EXPECT_EQ(served(), (std::vector<std::string>{kHealth, kValidate + "401", kHealth,
                                                  kRefresh + "200", kValidate + "200"}));
    // After a successful refresh, both stored tokens differ from those issued at sign-in.
    EXPECT_NE(stored(account::kAccessToken), tokens["access"]);
    EXPECT_NE(stored(account::kRefreshToken), tokens["refresh"]);  // rotated by the service
    // A second validation, using the stored replacement token, also succeeds.
    EXPECT_TRUE(run_on_loop(loop_, api_.validate_access_token({})).has_value());
}

// Faults are injected into the validate route. A 503 is retried once after a new health check, and
// the second attempt's 200 makes the call succeed. A 500 is returned at once as an error carrying
// that status, with no retry.
TEST_F(AgainstDevserver, InjectedServerFaultsFollowTheRules) {
    sign_in("bob");
    const json no_args = json::object();
    const std::string validate_path = "/api-general/auth/v1/token/validate/";

    dev(HttpMethod::Post, "/dev/faults", {{"path", validate_path}, {"status", 503}});
    EXPECT_TRUE(run_on_loop(loop_, call(api_, kValidateToken, no_args, {})).has_value());
    EXPECT_EQ(served(),
              (std::vector<std::string>{kHealth, kValidate + "503", kHealth, kValidate + "200"}));

    // The log is cleared between the two halves so the second served() shows only the 500
    // exchange.
    dev(HttpMethod::Delete, "/dev/requests");
    dev(HttpMethod::Post, "/dev/faults", {{"path", validate_path}, {"status", 500}});
    const auto failed = run_on_loop(loop_, call(api_, kValidateToken, no_args, {}));
    ASSERT_TRUE(failed.is_error());
    EXPECT_EQ(failed.error().status, 500);
    EXPECT_EQ(served(), (std::vector<std::string>{kHealth, kValidate + "500"}));
}

}  // namespace
}  // namespace corvexa::net
