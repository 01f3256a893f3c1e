/*
 * Tests how resolve_server picks the API address, using ApiFixture's primary_ and secondary_
 * scripted servers, its store, fake sleeper_ and debug logs_. A remembered server that fits the
 * build is reused without any check. Otherwise the primary and then the secondary are
 * health-checked, and the first healthy one is remembered. A custom backend address is used as
 * stored, while resolve_default_server ignores it. When no server is healthy, the call fails and
 * the remembered server is cleared.
 */
#include "net/server_selection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "api_fixture.h"

namespace corvexa::net {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::answer;
using testing::kHealthPath;
using testing::ScriptedRequest;
using testing::ScriptedResponse;

class ServerSelection : public testing::ApiFixture {
  protected:
    // Each resolution runs with a new, uncancelled scope.
    Result<std::string> resolve() { return run(resolve_server(api_, CancellationScope())); }

    void remember(const std::optional<std::string>& server) {
        if (server) {
            put(store::Record::ApiServer, store::keys::api_server::kApiServer, *server);
        }
    }
};

// A production build reuses a remembered api-lb or test-api-lb address but not test-api. A test
// build reuses only test-api. Reuse sends no health check and leaves the store as it was. In every
// other case the primary is checked once and then remembered.
TEST_F(ServerSelection, ARememberedServerIsReusedOnlyWhenItFitsTheBuild) {
    enum class Expect { Remembered, Primary };
    struct Case {
        bool production;
        std::optional<std::string> remembered;  // nothing: the build's secondary
        Expect expect;
    };
    const std::vector<Case> cases = {
        {true, "http://api-lb.example", Expect::Remembered},
        {true, "http://test-api-lb.example", Expect::Remembered},
        {true, "http://test-api.example", Expect::Primary},
        {true, std::nullopt, Expect::Primary},  // a remembered secondary gives way to the primary
        {true, "http://other.example", Expect::Primary},
        {false, "http://test-api.example", Expect::Remembered},
        {false, "http://test-api-lb.example", Expect::Primary},  // forgotten
        {false, "http://api-lb.example", Expect::Primary},
        {false, "http://other.example", Expect::Primary},
        {false, "", Expect::Primary},
    };
    for (const auto& [production, remembered, expect] : cases) {
        use_production_build(production);
        // With no remembered value given, the case stores the build's own secondary address.
        const std::string stored = remembered.value_or(secondary_address(production));
        remember(stored);
        // primary_ collects requests across all cases, so each case measures only its own health
        // checks against this count.
        const std::size_t checks_before = primary_.count(kHealthPath);

        const auto server = resolve();

        const std::string label = (production ? "production " : "test ") + stored;
        ASSERT_TRUE(server.has_value()) << label;
        if (expect == Expect::Remembered) {
            EXPECT_EQ(server.value(), stored) << label;
            EXPECT_EQ(primary_.count(kHealthPath), checks_before) << label;
            EXPECT_EQ(remembered_server(), stored) << label;
        } else {
            EXPECT_EQ(server.value(), primary_address(production)) << label;
            EXPECT_EQ(primary_.count(kHealthPath), checks_before + 1) << label;
            EXPECT_EQ(remembered_server(), primary_address(production)) << label;
        }
    }
    // Over all ten cases, the secondary server was never contacted.
    EXPECT_EQ(secondary_.requests().size(), 0U);  // a healthy primary is always asked first
}

// Although a signed-in token exists, health checks send no Authorization header. A 204 answer
// counts as unhealthy, so the secondary is chosen and remembered. Each check requests its own 3000
// ms time limit from the sleeper. Only the secondary's availability is logged.
TEST_F(ServerSelection, HealthChecksAskWithoutTokenWithinTheTimeLimit) {
    sign_in();
    secondary_script_ = [](const ScriptedRequest& request) {
        return request.path() == kHealthPath ? answer(200) : answer(404);
    };
    primary_script_ = [](const ScriptedRequest&) { return answer(204); };  // not 200: skipped

    const auto server = resolve();

    ASSERT_TRUE(server.has_value());
    EXPECT_EQ(server.value(), secondary_address(false));
    EXPECT_EQ(remembered_server(), secondary_address(false));
    for (const auto* server_seen : {&primary_, &secondary_}) {
        const auto requests = server_seen->requests();
        ASSERT_EQ(requests.size(), 1U);
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].target, kHealthPath);
        EXPECT_EQ(requests[0].header("Authorization"), "");
    }
    EXPECT_EQ(sleeper_.requested(), (std::vector<std::chrono::milliseconds>{3000ms, 3000ms}));
    EXPECT_TRUE(contains(logs_.debug(), "|Server " + secondary_address(false) + " is available"));
    EXPECT_FALSE(
        contains(logs_.debug(), "|Server " + primary_address(false) + " is not available"));
}

// An address stored as the backend IP in system data is returned without a health check or any
// request to either server.
TEST_F(ServerSelection, ACustomBackendIsUsedAsItIsWithoutHealthCheck) {
    put(store::Record::SystemData, store::keys::system::kBackendIp, "http://10.1.2.3:9000");
    const auto server = resolve();
    ASSERT_TRUE(server.has_value());
    EXPECT_EQ(server.value(), "http://10.1.2.3:9000");
    EXPECT_EQ(all_requests(), 0U);

    // The default server ignores it.
    const auto built_in = run(resolve_default_server(api_, CancellationScope()));
    ASSERT_TRUE(built_in.has_value());
    EXPECT_EQ(built_in.value(), primary_address(false));
}

// The primary never answers and its time limit expires at once, while the secondary answers 503.
// The remembered test-api-lb address does not fit a test build, so it is not reused, and after the
// failure the store holds null.
TEST_F(ServerSelection, NoHealthyServerFails) {
    sleeper_.hold(3000ms, false);  // the time limit runs out at once
    primary_script_ = [](const ScriptedRequest&) { return ScriptedResponse{.never_answer = true}; };
    secondary_script_ = [](const ScriptedRequest&) { return answer(503); };
    remember("http://test-api-lb.example");

    const auto server = resolve();

    ASSERT_TRUE(server.is_error());
    EXPECT_EQ(server.error().message, "No available of fast servers found");
    EXPECT_TRUE(contains(logs_.debug(), "|Server " + primary_address(false) + " is not available"));
    EXPECT_TRUE(remembered_server().is_null());
}

// With the primary at an unreachable address, the failed connection is logged as "not available"
// and the secondary is chosen.
TEST_F(ServerSelection, AnUnreachableServerIsNotAvailable) {
    api_.settings.primary_api_server = "http://test-api-lb.localhost:1";
    const auto server = resolve();
    ASSERT_TRUE(server.has_value());
    EXPECT_EQ(server.value(), secondary_address(false));
    EXPECT_TRUE(contains(logs_.debug(), "|Server http://test-api-lb.localhost:1 is not available"));
}

}  // namespace
}  // namespace corvexa::net
