/*
 * Tests HttpClient against in-process servers. A fixture owns a ScriptedServer whose answers come
 * from a replaceable script_, plus an event loop and a client, and send() runs each exchange to
 * completion on the loop. Each result is a variant of HttpResponse, HttpCancelled or
 * TransportError. The cases cover request framing, pooled keep-alive connections, cancellation
 * through a shared CancellationScope, and requests refused before sending. TLS checks use per-case
 * self-signed identities, and time-outs and the body size limit are checked against a DripServer
 * that feeds out a fixed answer at a set interval.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/asio.h"
#include "drip_server.h"
#include "net_test_support.h"
#include "scripted_server.h"
#include "test_certificate.h"

namespace corvexa::net {
namespace {

using namespace std::chrono_literals;
using testing::closed_port;
using testing::ScriptedRequest;
using testing::ScriptedResponse;
using testing::ScriptedServer;

class HttpClientTest : public ::testing::Test {
  protected:
    HttpClientTest() = default;
    HttpClientTest(const HttpClientTest&) = delete;
    HttpClientTest& operator=(const HttpClientTest&) = delete;
    HttpClientTest(HttpClientTest&&) = delete;
    HttpClientTest& operator=(HttpClientTest&&) = delete;
    // The loop is stopped first, before the client and server members are destroyed.
    ~HttpClientTest() override { loop_.stop(); }

    HttpResult send(HttpRequest request, const CancellationScope& scope = {}) {
        return testing::run_on_loop(loop_, client_.send(std::move(request), scope));
    }

    // The server's lambda calls script_ through this on every request, so a test that reassigns
    // script_ changes the answers to later requests only. script_ is declared before server_ so
    // that it exists before the server can answer.
    testing::Script script_ = [](const ScriptedRequest&) { return ScriptedResponse{}; };
    ScriptedServer server_{[this](const ScriptedRequest& request) { return script_(request); }};
    EventLoop loop_;
    HttpClient client_{loop_.executor()};
};

// The fragment "#top" is not sent: the target keeps only the path and query. The Host header
// includes the port. Content-Length is 12, the length of {"name":"x"}. find_header matches
// "x-answer" to the answer's X-Answer header regardless of case.
TEST_F(HttpClientTest, SendsTheRequestAndReturnsTheAnswer) {
    script_ = [](const ScriptedRequest&) {
        return ScriptedResponse{
            .status = 201, .body = R"({"id":7})", .headers = {{"X-Answer", "yes"}}};
    };
    const std::string host = "echo.localhost:" + std::to_string(server_.port());
    const HttpResult result =
        send(HttpRequest{.method = HttpMethod::Post,
                         .url = "http://" + host + "/items/v1/?page=2#top",
                         .headers = {{"Content-Type", "application/json"}, {"X-Trace", "abc"}},
                         .body = R"({"name":"x"})"});

    const auto* response = std::get_if<HttpResponse>(&result);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->status, 201);
    EXPECT_EQ(response->body, R"({"id":7})");
    EXPECT_EQ(find_header(response->headers, "x-answer"), "yes");

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/items/v1/?page=2");
    EXPECT_EQ(requests[0].header("Host"), host);
    EXPECT_EQ(requests[0].header("X-Trace"), "abc");
    EXPECT_EQ(requests[0].header("Content-Length"), "12");
    EXPECT_EQ(requests[0].body, R"({"name":"x"})");
}

// Two sends share one accepted connection, which afterwards waits in the pool. The third answer
// closes it silently. The following POST fails on the stale pooled connection and is sent again on
// a new one, so the server sees two connections and four requests.
TEST_F(HttpClientTest, KeepsConnectionsAliveAndReconnectsWhenTheServerClosedOne) {
    const std::string url = server_.address("localhost") + "/";
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(send(HttpRequest{.url = url})));
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(send(HttpRequest{.url = url})));
    EXPECT_EQ(server_.connections_accepted(), 1U);
    EXPECT_EQ(client_.idle_connections(), 1U);

    // The server drops the kept-alive connection after its next answer, without saying so.
    script_ = [](const ScriptedRequest&) { return ScriptedResponse{.close_after = true}; };
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(send(HttpRequest{.url = url})));
    script_ = [](const ScriptedRequest&) { return ScriptedResponse{.body = R"("fresh")"}; };
    const HttpResult result =
        send(HttpRequest{.method = HttpMethod::Post, .url = url, .body = "x"});

    const auto* response = std::get_if<HttpResponse>(&result);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->body, R"("fresh")");
    EXPECT_EQ(server_.connections_accepted(), 2U);
    EXPECT_EQ(server_.requests().size(), 4U);
}

TEST_F(HttpClientTest, CancellingEndsTheCallAsCancelled) {
    CancellationScope scope;
    // The server holds the request; the scope is cancelled (on the loop) once it arrived.
    script_ = [this, scope](const ScriptedRequest&) {
        // Copies of a CancellationScope share their state, so cancelling this captured copy
        // cancels the send that was passed the original. Posting to the loop makes the cancel run
        // on the loop's thread once the request has arrived.
        asio::post(loop_.executor(), [scope]() mutable { scope.cancel(); });
        return ScriptedResponse{.never_answer = true};
    };
    EXPECT_TRUE(std::holds_alternative<HttpCancelled>(
        send(HttpRequest{.url = server_.address() + "/slow"}, scope)));
    // A connection abandoned by cancellation is not returned to the pool.
    EXPECT_EQ(client_.idle_connections(), 0U);

    // Already cancelled: nothing is sent.
    EXPECT_TRUE(std::holds_alternative<HttpCancelled>(
        send(HttpRequest{.url = server_.address() + "/never"}, scope)));
    // A scope stays cancelled, so a later send with it ends without contacting the server.
    EXPECT_EQ(server_.count("/never"), 0U);
}

// A wrong scheme, an empty host, user info in the address, or CR LF in a header value is refused
// before connecting. A closed port fails at connect. Only the 50 ms per-request time-out reaches
// the server, and only it reports timed_out.
TEST_F(HttpClientTest, FailuresWithoutAnAnswerAreTransportErrors) {
    script_ = [](const ScriptedRequest&) { return ScriptedResponse{.never_answer = true}; };
    struct Case {
        std::string name;
        HttpRequest request;
        bool timed_out;
    };
    const std::vector<Case> cases = {
        {"not http", HttpRequest{.url = "ftp://localhost/file"}, false},
        {"no host", HttpRequest{.url = "http:///path"}, false},
        {"user info", HttpRequest{.url = "http://user@localhost/"}, false},
        {"header injection",
         HttpRequest{.url = server_.address() + "/", .headers = {{"X-A", "1\r\nX-B: 2"}}}, false},
        {"refused", HttpRequest{.url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/"},
         false},
        {"time limit", HttpRequest{.url = server_.address() + "/hang", .timeout = 50ms}, true},
    };
    for (const auto& [name, request, timed_out] : cases) {
        const HttpResult result = send(request);
        const auto* error = std::get_if<TransportError>(&result);
        ASSERT_NE(error, nullptr) << name;
        EXPECT_FALSE(error->message.empty()) << name;
        EXPECT_EQ(error->timed_out, timed_out) << name;
    }
    EXPECT_EQ(server_.requests().size(), 1U);  // only the one that timed out got through
}

// TLS verifies the peer against the trusted roots and the host name.
TEST(HttpClientTls, AcceptsOnlyATrustedCertificateForTheHostName) {
    struct Case {
        std::string certificate_for;
        bool trusted;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"localhost", true, true},
        {"other.test", true, false},  // trusted, but for another name
        {"localhost", false, false},  // right name, unknown issuer
    };
    for (const auto& [certificate_for, trusted, accepted] : cases) {
        // Each case makes a fresh self-signed identity for the given name, and the server serves
        // TLS with it.
        const auto identity = testing::make_self_signed_identity(certificate_for);
        const ScriptedServer server(
            [](const ScriptedRequest&) { return ScriptedResponse{.body = R"("secret")"}; },
            identity);
        EventLoop loop;
        // The certificate is trusted only in the cases where it is passed here as an extra root.
        HttpClient client(loop.executor(),
                          HttpClientOptions{
                              .extra_trusted_ca_pem = trusted ? identity.certificate_pem : "",
                          });
        const HttpResult result = testing::run_on_loop(
            loop, client.send(HttpRequest{.url = server.address("localhost") + "/"}, {}));
        loop.stop();

        const std::string label = certificate_for + (trusted ? " trusted" : " untrusted");
        if (accepted) {
            const auto* response = std::get_if<HttpResponse>(&result);
            ASSERT_NE(response, nullptr) << label;
            EXPECT_EQ(response->body, R"("secret")") << label;
        } else {
            const auto* error = std::get_if<TransportError>(&result);
            ASSERT_NE(error, nullptr) << label;
            EXPECT_NE(error->message.find("TLS handshake"), std::string::npos) << error->message;
            // A failed handshake means no request reaches the server, so the body is never
            // exposed.
            EXPECT_EQ(server.requests().size(), 0U) << label;
        }
    }
}

// Servers that hang or drag an answer out: each exchange ends with a time-out (or the size limit)
// instead of waiting for ever. The limits are shortened here; the defaults are the same rules.
TEST(HttpClientLimits, AServerThatHangsOrDripsEndsTheRequest) {
    using testing::DripServer;
    // The limits are shortened so every case ends quickly. A Content-Length of 5000 exceeds
    // max_body_bytes of 1000 and ends the exchange without a time-out.
    const HttpClientOptions options{.header_timeout = 300ms,
                                    .idle_timeout = 300ms,
                                    .exchange_timeout = 1500ms,
                                    .max_body_bytes = 1000};
    const std::string big_header = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n";
    struct Case {
        std::string name;
        std::string answer;
        std::chrono::milliseconds interval;
        bool timed_out;
    };
    // The header drip is 225 bytes, "HTTP/1.1 200 OK\r\nX-Slow: " plus 200 'a', at 50 ms each,
    // roughly 11 s. That is longer than the 10 s bound below, so the client must cut it short even
    // though every gap is under the 300 ms idle limit. The body drip alone is 100 bytes at 20 ms,
    // or 2 s, which is past the 1500 ms exchange limit. The "silence" case stops after 2 of 10
    // body bytes.
    const std::vector<Case> cases = {
        {"never answers", "", 10ms, true},
        {"header a byte at a time", "HTTP/1.1 200 OK\r\nX-Slow: " + std::string(200, 'a'), 50ms,
         true},
        {"body a byte at a time",
         "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(100, 'x'), 20ms, true},
        {"header, then silence", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nab", 1ms, true},
        {"body over the limit", big_header + std::string(5000, 'x'), 0ms, false},
    };
    for (const auto& [name, answer, interval, timed_out] : cases) {
        const DripServer server(answer, interval);
        EventLoop loop;
        HttpClient client(loop.executor(), options);
        const auto started = std::chrono::steady_clock::now();
        const HttpResult result =
            testing::run_on_loop(loop, client.send(HttpRequest{.url = server.address() + "/"}, {}));
        const auto took = std::chrono::steady_clock::now() - started;
        loop.stop();
        const auto* error = std::get_if<TransportError>(&result);
        ASSERT_NE(error, nullptr) << name;
        EXPECT_EQ(error->timed_out, timed_out) << name << ": " << error->message;
        // Not a speed check: far inside "for ever", well past the exchange time-out.
        EXPECT_LT(took, 10s) << name;
    }
}

}  // namespace
}  // namespace corvexa::net
