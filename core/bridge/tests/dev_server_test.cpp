// The development server over real sockets: the bridge over WebSocket and the UI's files over HTTP.
#include "base/asio.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>

#include "base/event_loop.h"
#include "bridge/dev_server.h"
#include "bridge/directory_files.h"
#include "loopback_client.h"
#include "malformed_messages.h"
#include "test_methods.h"
#include "ui_dist_fixture.h"

namespace corvexa::bridge {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test_support::EventLog;
using test_support::http_get;
using test_support::WebSocketClient;

// Builds a JSON-RPC 2.0 request; params defaults to an empty object, so the member is always sent.
json request(const json& id, std::string_view method, const json& params = json::object()) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}

// A notification with no id of its own that names the call to cancel by that call's id.
json cancel_request(const json& id) {
    return {{"jsonrpc", "2.0"}, {"method", "$/cancelRequest"}, {"params", {{"id", id}}}};
}

// Each test gets a fresh server on the fixture's own loop, with the test methods registered and
// their events recorded in `log`.
class DevServerTest : public test_support::UiDistFixture {
  protected:
    // The methods are registered before the server starts. The server is started by a task on the
    // loop, and its port is read only after that task returns, so the socket is listening before
    // any client connects.
    DevServerTest() {
        test_support::add_test_methods(registry, log);
        server = on_loop([this] { return start(); });
        port = server->port();
    }

    // The server is destroyed by a task on the loop, and that task is waited for before the loop
    // is stopped.
    ~DevServerTest() override {
        on_loop([this] {
            server.reset();
            return 0;
        });
        loop.stop();
    }

    // Runs `work` on the loop and waits for its value.
    template <class Work>
    std::invoke_result_t<Work> on_loop(Work work) {
        // The task lives in this stack frame and the posted lambda holds a reference to it. That
        // is sound only because future.get() blocks until the task has run. An exception thrown by
        // `work` is rethrown to the caller by get().
        std::packaged_task<std::invoke_result_t<Work>()> task(std::move(work));
        auto future = task.get_future();
        asio::post(loop.executor(), [&task] { task(); });
        return future.get();
    }

    // The caller's options keep their port and limits. `files` and `launch_secret` are always
    // replaced with the fixture's folder and the test secret.
    std::optional<DevServer> start(DevServerOptions options = {}) {
        options.files = directory_file_source(dist);
        options.launch_secret = test_support::test_launch_secret;
        return start_dev_server(loop.executor(), registry, updates, std::move(options));
    }

    // A ping over `client` still answers.
    static void expect_ping_works(WebSocketClient& client) {
        // The string id "ping" cannot match the numeric ids that earlier calls in the same test
        // use.
        client.send_json(request("ping", "bridge.ping", {{"still", "working"}}));
        const json response = client.receive_json();
        EXPECT_EQ(response["id"], "ping");
        EXPECT_EQ(response["result"], json({{"still", "working"}}));
    }

    std::string origin(std::string_view host) const {
        return "http://" + std::string(host) + ":" + std::to_string(port);
    }

    MethodRegistry registry;
    UpdateHub updates;
    EventLog log;
    EventLoop loop;
    // Held in an optional so the destructor can destroy the server on the loop thread before the
    // loop stops.
    std::optional<DevServer> server;
    // Stays 0 until the constructor reads the port the server actually bound.
    std::uint16_t port = 0;
};

TEST_F(DevServerTest, RoundTripsOverTheWebSocket) {
    WebSocketClient client(port);
    struct Case {
        std::string_view method;
        json params;
        json expected;
    };
    // Each outcome has its own error code: a failure carrying data is -32000 with status and body,
    // no result is -32800 with noResult, and a throwing handler is -32603 with no data.
    const Case cases[] = {
        {"bridge.ping",
         {{"text", "hello"}, {"n", 1}},
         json::parse(R"({"jsonrpc":"2.0","id":0,"result":{"text":"hello","n":1}})")},
        {"test.fail", json::object(), json::parse(R"({"jsonrpc":"2.0","id":1,"error":{
            "code":-32000,"message":"chat not found","data":{"status":404,"body":{"error":"missing"}}}})")},
        {"test.nothing", json::object(), json::parse(R"({"jsonrpc":"2.0","id":2,"error":{
            "code":-32800,"message":"no result","data":{"noResult":true}}})")},
        {"test.throw", json::object(), json::parse(R"({"jsonrpc":"2.0","id":3,"error":{
            "code":-32603,"message":"internal error"}})")},
    };
    // The ids run 0, 1, 2, 3 in the order of the cases, which is why each expected reply carries
    // its case's index.
    int id = 0;
    for (const auto& [method, params, expected] : cases) {
        client.send_json(request(id++, method, params));
        EXPECT_EQ(client.receive_json(), expected) << method;
    }
    // An error reply must not end the connection.
    expect_ping_works(client);
}

TEST_F(DevServerTest, MalformedMessagesGetTheirErrorAndTheNextCallWorks) {
    WebSocketClient client(port);
    for (const auto& message : test_support::malformed_messages()) {
        // The client only sends text frames, so messages that are not valid UTF-8 are left to the
        // dispatcher test, which bypasses the transport.
        if (!message.utf8) {
            continue;
        }
        SCOPED_TRACE(message.name);
        client.send(message.text);
        const json response = client.receive_json();
        EXPECT_EQ(response["id"], message.id);
        EXPECT_EQ(response["error"]["code"], message.code);
        expect_ping_works(client);
    }
}

TEST_F(DevServerTest, CancelRequestEndsASlowCallQuickly) {
    WebSocketClient client(port);
    client.send_json(request(41, "test.wait"));
    // The test waits until the handler has started, so the cancel reaches a call that is in flight
    // rather than one not yet registered.
    ASSERT_TRUE(log.wait_for("wait started", 10s));
    client.send_json(cancel_request(41));
    EXPECT_EQ(client.receive_json(), json::parse(R"({"jsonrpc":"2.0","id":41,"error":{
        "code":-32800,"message":"no result","data":{"noResult":true}}})"));
    // The zero timeout works because the handler must have logged its cancellation before the
    // reply went out.
    EXPECT_TRUE(log.wait_for("wait cancelled", 0s));
    expect_ping_works(client);
}

TEST_F(DevServerTest, ClosingTheSocketCancelsItsCallsAndTheServerStaysUp) {
    {
        WebSocketClient client(port);
        client.send_json(request(1, "test.wait"));
        ASSERT_TRUE(log.wait_for("wait started", 10s));
        // Closes the TCP connection with no WebSocket close frame. The inner scope then destroys
        // the client before the server is checked.
        client.drop();
    }
    EXPECT_TRUE(log.wait_for("wait cancelled", 10s));
    // A fresh connection still works, so one dropped socket does not take down the listener.
    WebSocketClient next(port);
    expect_ping_works(next);
}

TEST_F(DevServerTest, ClosingHandshakeCancelsCallsToo) {
    WebSocketClient client(port);
    client.send_json(request(1, "test.wait"));
    ASSERT_TRUE(log.wait_for("wait started", 10s));
    // Unlike drop(), this sends a proper close frame; the call must be cancelled in this case too.
    client.close();
    EXPECT_TRUE(log.wait_for("wait cancelled", 10s));
}

TEST_F(DevServerTest, UpdatesReachEveryConnectedUi) {
    WebSocketClient first(port);
    WebSocketClient second(port);
    // Answered pings show both connections are set up, subscription included.
    expect_ping_works(first);
    expect_ping_works(second);
    // publish runs on the loop thread, as does every other use of the server in this fixture.
    on_loop([this] {
        updates.publish({{"type", "counters"}, {"unread", 5}});
        return 0;
    });
    const auto expected = json::parse(
        R"({"jsonrpc":"2.0","method":"update","params":{"type":"counters","unread":5}})");
    EXPECT_EQ(first.receive_json(), expected);
    EXPECT_EQ(second.receive_json(), expected);
}

TEST_F(DevServerTest, StoppingTheServerEndsConnectionsAndTheirCalls) {
    WebSocketClient client(port);
    client.send_json(request(1, "test.wait"));
    ASSERT_TRUE(log.wait_for("wait started", 10s));
    // stop() runs on the loop while a call is still waiting.
    on_loop([this] {
        server->stop();
        return 0;
    });
    EXPECT_TRUE(log.wait_for("wait cancelled", 10s));
    // No message arrives because the connection is closed, and the refused connect shows the
    // listener is gone as well.
    EXPECT_EQ(client.receive(), std::nullopt);
    EXPECT_THROW(WebSocketClient{port}, std::runtime_error);
}

TEST_F(DevServerTest, MessageOverTheLimitClosesTheConnection) {
    // A second server on port 0, so it takes any free port, with a 1024-byte limit. Its `files`
    // value is replaced by start() anyway.
    auto small =
        on_loop([this] { return start({.port = 0, .files = {}, .max_message_bytes = 1024}); });
    WebSocketClient client(small->port());
    expect_ping_works(client);
    // 2048 characters of text put the message over the 1024-byte limit, so the server closes the
    // connection instead of replying.
    client.send_json(request(1, "bridge.ping", {{"text", std::string(2048, 'x')}}));
    EXPECT_EQ(client.receive(), std::nullopt);
    // A new connection to the same server works, so only the offending connection is closed.
    WebSocketClient next(small->port());
    expect_ping_works(next);
    // Destroyed on the loop before the fixture's destructor stops that loop.
    on_loop([&small] {
        small.reset();
        return 0;
    });
}

TEST_F(DevServerTest, LargeMessagesWithinTheLimitRoundTrip) {
    WebSocketClient client(port);
    // 8 MiB fits under the client's own 64 MiB read limit, so any failure here comes from the
    // server side.
    const std::string text(8 * 1024 * 1024, 'x');
    client.send_json(request(1, "bridge.ping", {{"text", text}}));
    EXPECT_EQ(client.receive_json()["result"]["text"], text);
}

TEST_F(DevServerTest, UpgradeIsRefusedToForeignOrigins) {
    // The refused origins are a different host, the literal "null" origin, the right host on the
    // next port, and the right host and port under https.
    for (const std::string& foreign :
         {std::string("http://evil.example"), std::string("null"), origin("evil.example"),
          "http://127.0.0.1:" + std::to_string(port + 1),
          "https://127.0.0.1:" + std::to_string(port)}) {
        EXPECT_THROW((void)WebSocketClient(port, std::optional<std::string>(foreign)),
                     std::runtime_error)
            << foreign;
    }
    for (const std::string& own : {origin("127.0.0.1"), origin("localhost")}) {
        WebSocketClient client(port, std::optional<std::string>(own));
        expect_ping_works(client);
    }
    // A raw upgrade request shows that a refusal is answered with HTTP 403, not by dropping the
    // connection.
    const auto refused = http_get(port, "/bridge",
                                  {{"Connection", "Upgrade"},
                                   {"Upgrade", "websocket"},
                                   {"Sec-WebSocket-Version", "13"},
                                   {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="},
                                   {"Origin", "http://evil.example"}});
    EXPECT_EQ(refused.status, 403);
}

TEST_F(DevServerTest, UpgradeOnlyAtTheBridgePath) {
    const std::string own = origin("127.0.0.1");
    // The secret is correct in both targets, so only the path decides: neither "/" nor a path
    // below "/bridge" upgrades.
    EXPECT_THROW((void)WebSocketClient(port, own, "/?secret=test-launch-secret"),
                 std::runtime_error);
    EXPECT_THROW((void)WebSocketClient(port, own, "/bridge/x?secret=test-launch-secret"),
                 std::runtime_error);
    // Other query parameters may sit next to the secret.
    WebSocketClient with_query(port, own, "/bridge?v=1&secret=test-launch-secret");
    expect_ping_works(with_query);
}

// Any local program can reach the loopback port; only the one that started the server (and the
// page it opened) knows the secret. Browsers' pages send their origin; other programs can too,
// so neither a missing origin nor a missing secret passes.
TEST_F(DevServerTest, UpgradeNeedsTheLaunchSecretAndAnOrigin) {
    const std::string own = origin("127.0.0.1");
    struct Case {
        std::string name;
        std::optional<std::string> origin;
        std::string target;
    };
    // Each case differs from an accepted request in one respect. "longer secret" shows the
    // comparison is exact, not a prefix match, and "secret as another parameter" shows the
    // parameter name matters.
    const std::vector<Case> refused = {
        {"no secret", own, "/bridge"},
        {"empty secret", own, "/bridge?secret="},
        {"wrong secret", own, "/bridge?secret=test-launch-secreT"},
        {"longer secret", own, "/bridge?secret=test-launch-secret2"},
        {"secret as another parameter", own, "/bridge?bridge=test-launch-secret"},
        {"secret in the path", own, "/bridge/test-launch-secret"},
        {"no origin", std::nullopt, std::string(test_support::test_bridge_target)},
    };
    for (const auto& [name, sent_origin, target] : refused) {
        EXPECT_THROW((void)WebSocketClient(port, sent_origin, target), std::runtime_error) << name;
    }
    // Own origin but no secret still gets the same 403.
    const auto answer = http_get(port, "/bridge",
                                 {{"Connection", "Upgrade"},
                                  {"Upgrade", "websocket"},
                                  {"Sec-WebSocket-Version", "13"},
                                  {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="},
                                  {"Origin", own}});
    EXPECT_EQ(answer.status, 403);

    // A server started without a secret accepts no bridge connection at all.
    auto no_secret = on_loop([this] {
        DevServerOptions options;
        options.files = directory_file_source(dist);
        return std::optional<DevServer>(
            start_dev_server(loop.executor(), registry, updates, std::move(options)));
    });
    const std::uint16_t other_port = no_secret->port();
    EXPECT_THROW((void)WebSocketClient(other_port, "http://127.0.0.1:" + std::to_string(other_port),
                                       "/bridge?secret="),
                 std::runtime_error);
    on_loop([&] {
        no_secret.reset();
        return 0;
    });

    // The fixture's main server is unaffected by the second server coming and going.
    WebSocketClient client(port);
    expect_ping_works(client);
}

TEST_F(DevServerTest, ServesTheUiFiles) {
    struct Case {
        std::string_view target;
        std::string_view content_type;
        std::string_view body;
    };
    constexpr std::string_view html = "text/html; charset=utf-8";
    // Unknown paths, "/bridge" requested without an upgrade among them, get the start page. A file
    // type is matched by its extension regardless of case, so ".PNG" is image/png.
    const Case cases[] = {
        {"/", html, test_support::index_html},
        {"/chats/chat/42", html, test_support::index_html},
        {"/bridge", html, test_support::index_html},
        {"/assets/app.js", "text/javascript; charset=utf-8", test_support::app_js},
        {"/logo.PNG", "image/png", "png bytes"},
    };
    for (const auto& [target, content_type, body] : cases) {
        const auto reply = http_get(port, target);
        EXPECT_EQ(reply.status, 200) << target;
        EXPECT_EQ(reply.content_type, content_type) << target;
        EXPECT_EQ(reply.body, body) << target;
    }
}

TEST_F(DevServerTest, PathsWithDotDotDoNotEscapeTheUiFolder) {
    // Plain and percent-encoded "..", and "/escape", must all answer 404 and never contain the
    // fixture's secret text.
    for (const std::string_view target :
         {"/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt", "/escape"}) {
        const auto reply = http_get(port, target);
        EXPECT_EQ(reply.body.find(test_support::secret_text), std::string::npos) << target;
        EXPECT_EQ(reply.status, 404) << target;
    }
}

}  // namespace
}  // namespace corvexa::bridge
