// The core's one TLS context: made on first use (not when the clients are built), the same for
// every caller, and tried again after a failed set-up.
#include "net/tls_context.h"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "base/asio.h"
#include "base/event_loop.h"
#include "base/testing/run_on_loop.h"
#include "base/thread_pool.h"
#include "net/channel_transport.h"
#include "net/http_client.h"
#include "test_certificate.h"

namespace corvexa::net {
namespace {

using corvexa::testing::run_on_loop;

Task<std::pair<TlsContextPtr, TlsContextPtr>> two_callers_at_once(TlsContextSource& source) {
    auto executor = co_await asio::this_coro::executor;
    auto second = asio::co_spawn(executor, source.get(), asio::use_awaitable);
    TlsContextPtr first = co_await source.get();
    co_return std::pair{std::move(first), co_await std::move(second)};
}

TEST(TlsContext, IsMadeOnFirstUseOnceForEveryCallerAndSharedByHttpAndChannels) {
    EventLoop loop;
    ThreadPool pool(1);
    auto source = std::make_shared<TlsContextSource>(
        testing::make_self_signed_identity("localhost").certificate_pem, pool.executor());
    const HttpClient http(loop.executor(), source);
    const WebSocketConnector connector(http.tls());
    EXPECT_EQ(http.tls(), source);
    EXPECT_FALSE(source->ready()) << "made before anything asked for it";

    const auto [first, second] = run_on_loop(loop, two_callers_at_once(*source));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(source->ready());
    EXPECT_EQ(run_on_loop(loop, source->get()), first);
}

// The set-up fails on first use now, no longer when the client is built: the call that needed it
// fails like any other transport failure.
TEST(TlsContext, ABadExtraAuthorityFailsEveryAttemptAndTheRequestsThatNeedIt) {
    EventLoop loop;
    const std::string bad = "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n";
    TlsContextSource source(bad);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW((void)run_on_loop(loop, source.get()), std::exception) << attempt;
        EXPECT_FALSE(source.ready());
    }

    HttpClient http(loop.executor(), {.extra_trusted_ca_pem = bad});
    const HttpResult result =
        run_on_loop(loop, http.send({.url = "https://localhost:1/"}, CancellationScope{}));
    const auto* failure = std::get_if<TransportError>(&result);
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->message.starts_with("TLS setup")) << failure->message;
}

}  // namespace
}  // namespace corvexa::net
