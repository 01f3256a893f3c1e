// The devserver over real sockets: a server on an ephemeral port on its own thread, and a
// synchronous client.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "devserver/tokens.h"
#include "running_server.h"
#include "test_client.h"

namespace corvexa::devserver {
namespace {

using testing::http_call;
using testing::HttpCall;
using testing::Reply;
using testing::RunningServer;
using testing::test_options;
using testing::TestWebSocket;
using Json = nlohmann::json;

// Exercises the devserver end to end over sockets, each fixture test getting a fresh RunningServer
// built from test_options. The tests cover token validation and refresh rotation, token lifetimes,
// faults and delays injected through /dev/faults, the JSON error bodies for unknown paths, wrong
// methods and unparsable bodies, the request log and its token hashing, and the WebSocket echo
// channel with its authentication and closing rules. Tests needing other options, or control over
// when the server shuts down, build their own server instead of using the fixture.
constexpr std::string_view kHealthCheck = "/api-general/utils/v1/health-check/";
constexpr std::string_view kValidate = "/api-general/auth/v1/token/validate/";
constexpr std::string_view kRefresh = "/api-general/auth/v1/token/refresh/";

// gtest builds a new fixture per test, so each test has its own server and with it its own
// accounts, tokens, faults and log.
class DevServerTest : public ::testing::Test {
  protected:
    RunningServer server_;
};

TEST_F(DevServerTest, HealthCheckIsPublic) {
    const auto reply = server_.get(kHealthCheck);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json(), (Json{{"status", "ok"}}));
}

TEST_F(DevServerTest, ValidateAcceptsOnlyAGoodUnexpiredAccessToken) {
    const auto ann = server_.sign_in("ann");
    const auto bob = server_.sign_in("bob");
    // Only bob's access tokens expire, so the good and expired cases differ in nothing but expiry.
    server_.expire_access_tokens("bob");

    struct Case {
        std::string name;
        std::string token;
        int status;
    };
    const Case cases[] = {
        {"good", ann.access, 200},
        {"expired", bob.access, 401},
        {"absent", "", 401},
        {"garbage", "x9Z-not-a-token", 401},
        {"a refresh token", ann.refresh, 401},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = server_.get(kValidate, c.token);
        EXPECT_EQ(reply.status, c.status);
        // Every refusal answers the same body whatever its reason, including a refresh token
        // offered where an access token is expected.
        const auto expected = c.status == 200 ? Json{{"valid", true}}
                                              : Json{{"detail", "Token is invalid or expired."},
                                                     {"ERR_CODE", "token_not_valid"}};
        EXPECT_EQ(reply.json(), expected);
    }
}

TEST_F(DevServerTest, RefreshRotatesAndTheSpentTokenStopsWorking) {
    const auto ann = server_.sign_in("ann");
    // Refresh still works after the access token has expired; only the refresh token's own state
    // is checked.
    server_.expire_access_tokens("ann");
    const auto refresh_with = [&](const std::string& token) {
        return server_.post(kRefresh, {{"refresh", token}});
    };

    const auto first = refresh_with(ann.refresh);
    ASSERT_EQ(first.status, 200) << first.body;
    const auto access = first.json().value("access", "");
    const auto refresh = first.json().value("refresh", "");
    EXPECT_NE(refresh, ann.refresh);
    EXPECT_EQ(server_.get(kValidate, access).status, 200);

    // The original refresh token is refused once it has been rotated, and an access token is not
    // accepted in its place.
    const auto spent = refresh_with(ann.refresh);
    EXPECT_EQ(spent.status, 401);
    EXPECT_EQ(spent.json().value("ERR_CODE", ""), "token_not_valid");
    EXPECT_EQ(refresh_with(access).status, 401);
    // The rotated refresh token still works, so only the spent one was revoked.
    EXPECT_EQ(refresh_with(refresh).status, 200);

    // A body without the field answers 400 with a per-field list of messages, not a token error.
    const auto missing = server_.post(kRefresh, Json::object());
    EXPECT_EQ(missing.status, 400);
    EXPECT_EQ(missing.json(), (Json{{"refresh", {"This field is required."}}}));
}

TEST(DevServerLifetimes, TokensOutlivingTheirLifetimeAreRefused) {
    auto options = test_options();
    // Zero-second lifetimes make both kinds of token invalid straight after they are issued.
    options.access_ttl = std::chrono::seconds(0);
    options.refresh_ttl = std::chrono::seconds(0);
    const RunningServer server(options);
    const auto ann = server.sign_in("ann");
    EXPECT_EQ(server.get(kValidate, ann.access).status, 401);
    EXPECT_EQ(server.post(kRefresh, {{"refresh", ann.refresh}}).status, 401);
}

TEST_F(DevServerTest, InjectedFaultsAnswerTheirStatusThenStop) {
    // count 2 limits the fault to two answers; the third request reaches the real handler.
    server_.add_fault({{"path", kHealthCheck}, {"status", 503}, {"count", 2}});
    for (int i = 0; i < 2; ++i) {
        const auto reply = server_.get(kHealthCheck);
        EXPECT_EQ(reply.status, 503);
        EXPECT_EQ(reply.json().value("ERR_CODE", ""), "injected_fault");
    }
    EXPECT_EQ(server_.get(kHealthCheck).status, 200);
}

TEST_F(DevServerTest, InjectedFaultsMatchMethodAndPathParameters) {
    // The fault path is a pattern, so {what} would match both validate and refresh; the method
    // narrows it to GET.
    server_.add_fault({{"path", "/api-general/auth/v1/token/{what}/"},
                       {"method", "GET"},
                       {"status", 401},
                       {"count", 5}});
    const auto ann = server_.sign_in("ann");
    const auto refused = server_.get(kValidate, ann.access);
    EXPECT_EQ(refused.status, 401);
    // This injected 401 answers token_not_valid, where the injected 503 above answered
    // injected_fault.
    EXPECT_EQ(refused.json().value("ERR_CODE", ""), "token_not_valid");
    // Neither POST nor another path is matched.
    EXPECT_EQ(server_.post(kRefresh, {{"refresh", ann.refresh}}).status, 200);
    EXPECT_EQ(server_.get(kHealthCheck).status, 200);

    // DELETE on /dev/faults removes the fault before its count of five has run out.
    EXPECT_EQ(server_.call({.method = "DELETE", .target = "/dev/faults"}).status, 200);
    EXPECT_EQ(server_.get(kValidate, ann.access).status, 200);
}

TEST_F(DevServerTest, InjectedDelayHoldsTheAnswerBack) {
    constexpr auto kDelay = std::chrono::milliseconds(300);
    // A fault with only delay_ms keeps the handler's own answer and only holds it back.
    server_.add_fault({{"path", kHealthCheck}, {"delay_ms", kDelay.count()}});
    const auto start = std::chrono::steady_clock::now();
    const auto reply = server_.get(kHealthCheck);
    // steady_clock is used so a change of the wall clock cannot distort the measured interval.
    EXPECT_GE(std::chrono::steady_clock::now() - start, kDelay);
    EXPECT_EQ(reply.status, 200);
}

TEST_F(DevServerTest, UnknownPathsWrongMethodsAndBadBodiesAnswerJson) {
    struct Case {
        HttpCall call;
        int status;
        std::string_view error_code;
    };
    const Case cases[] = {
        {{.target = "/api-general/utils/v1/nothing/"}, 404, "not_found"},
        {{.target = "/api-general/utils/v1/health-check"}, 404, "not_found"},
        {{.target = "/favicon.ico"}, 404, "not_found"},
        {{.method = "POST", .target = kHealthCheck, .body = "{}"}, 405, "method_not_allowed"},
        {{.method = "POST", .target = kRefresh, .body = R"({"refresh": )"}, 400, "parse_error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call.method) + " " + std::string(c.call.target));
        const auto reply = server_.call(c.call);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.json().value("ERR_CODE", ""), c.error_code) << reply.body;
    }
}

TEST_F(DevServerTest, RequestLogHoldsTokenHashPrefixesNeverTokens) {
    const auto ann = server_.sign_in("ann");
    EXPECT_EQ(server_.get(kValidate, ann.access).status, 200);
    EXPECT_EQ(server_.get(kHealthCheck).status, 200);

    const auto log = server_.get("/dev/requests");
    ASSERT_EQ(log.status, 200);
    // The raw access token must appear nowhere in the log body.
    EXPECT_EQ(log.body.find(ann.access), std::string::npos);
    const auto entries = log.json();
    ASSERT_EQ(entries.size(), 2U) << log.body;  // /dev/ calls are not logged
    EXPECT_EQ(entries[0]["method"], "GET");
    EXPECT_EQ(entries[0]["path"], kValidate);
    EXPECT_EQ(entries[0]["status"], 200);
    // Entries are in request order; token_hash holds the first 12 characters of token_hash of the
    // token, and is null for the request sent without one.
    EXPECT_EQ(entries[0]["token_hash"], token_hash(ann.access).substr(0, 12));
    EXPECT_TRUE(entries[1]["token_hash"].is_null());

    EXPECT_EQ(server_.call({.method = "DELETE", .target = "/dev/requests"}).status, 200);
    // DELETE empties the log, which then reads as an empty JSON array.
    EXPECT_EQ(server_.get("/dev/requests").json(), Json::array());
}

TEST_F(DevServerTest, EchoChannelAuthenticatesThenEchoes) {
    const auto ann = server_.sign_in("ann");
    TestWebSocket socket(server_.port(), "/ws/echo/");
    // The first message must carry the token as JSON; the channel echoes only after answering with
    // the success text.
    socket.send(Json{{"token", ann.access}}.dump());
    EXPECT_EQ(socket.receive(), "Authentication successful.");
    socket.send("hello");
    EXPECT_EQ(socket.receive(), "hello");
}

TEST_F(DevServerTest, ChannelRefusesABadTokenAndUnknownChannelsAreClosed) {
    TestWebSocket bad_token(server_.port(), "/ws/echo/");
    bad_token.send(R"({"token": "nope"})");
    EXPECT_EQ(bad_token.receive(), "Token is invalid or expired.");
    // After the refusal text the server closes the socket with 1008, the WebSocket
    // policy-violation code.
    EXPECT_EQ(bad_token.receive(), std::nullopt);
    EXPECT_EQ(bad_token.close_code(), 1008);

    TestWebSocket unknown(server_.port(), "/ws/nothing/");
    // An unknown channel is closed without sending any message.
    EXPECT_EQ(unknown.receive(), std::nullopt);
    EXPECT_EQ(unknown.close_code(), 1008);
}

TEST(DevServerShutdown, StopsWithAnOpenChannelSession) {
    // std::optional lets the test destroy the server while the socket is still open; reset runs
    // the destructor, which stops and joins.
    std::optional<RunningServer> server(std::in_place);
    const auto ann = server->sign_in("ann");
    TestWebSocket socket(server->port(), "/ws/echo/");
    socket.send(Json{{"token", ann.access}}.dump());
    ASSERT_EQ(socket.receive(), "Authentication successful.");
    server.reset();
    // Shutdown ends the open session, so receive reports that no more messages will come.
    EXPECT_EQ(socket.receive(), std::nullopt);
}

TEST(DevServerWithoutDevControl, ServesNoControlEndpointsNorTestChannels) {
    auto options = test_options();
    options.dev_control = false;
    const RunningServer server(options);
    // Without dev_control the /dev/ endpoints are not routed, so they answer 404 like any unknown
    // path.
    EXPECT_EQ(server.post("/dev/accounts", {{"username", "ann"}}).status, 404);
    TestWebSocket echo(server.port(), "/ws/echo/");
    // The test channel is then refused the same way as an unknown channel.
    EXPECT_EQ(echo.receive(), std::nullopt);
    EXPECT_EQ(echo.close_code(), 1008);
}

}  // namespace
}  // namespace corvexa::devserver
