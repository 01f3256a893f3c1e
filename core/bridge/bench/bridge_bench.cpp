// Bridge round trips per second: the dispatcher alone, and bridge.ping over the real WebSocket of
// the development server (one call at a time, and several in flight).
#include "base/asio.h"

#include <benchmark/benchmark.h>

#include <future>
#include <optional>
#include <string>

#include "base/event_loop.h"
#include "bridge/builtin_methods.h"
#include "bridge/dev_server.h"
#include "bridge/dispatcher.h"
#include "loopback_client.h"

namespace corvexa::bridge {
namespace {

std::string ping_text(std::size_t payload_bytes) {
    return nlohmann::json{{"jsonrpc", "2.0"},
                          {"id", 1},
                          {"method", "bridge.ping"},
                          {"params", {{"text", std::string(payload_bytes, 'x')}}}}
        .dump();
}

// The development server on its own loop thread, as corvexa-web runs it.
class RunningServer {
  public:
    RunningServer() {
        add_builtin_methods(registry_);
        std::promise<std::uint16_t> started;
        asio::post(loop_.executor(), [&] {
            DevServerOptions options;
            options.launch_secret = test_support::test_launch_secret;
            server_ = start_dev_server(loop_.executor(), registry_, updates_, std::move(options));
            started.set_value(server_->port());
        });
        port_ = started.get_future().get();
    }
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;
    ~RunningServer() {
        std::promise<void> stopped;
        asio::post(loop_.executor(), [&] {
            server_.reset();
            stopped.set_value();
        });
        stopped.get_future().get();
        loop_.stop();
    }

    [[nodiscard]] std::uint16_t port() const { return port_; }

  private:
    MethodRegistry registry_;
    UpdateHub updates_;
    EventLoop loop_;
    std::optional<DevServer> server_;
    std::uint16_t port_ = 0;
};

void expect_reply(benchmark::State& state, const std::optional<std::string>& reply) {
    if (!reply) {
        state.SkipWithError("no reply from the server");
    }
}

void count_round_trips(benchmark::State& state) {
    state.counters["round_trips_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// JSON-RPC work without a transport: parse, run the coroutine, write the response.
void BM_DispatcherPing(benchmark::State& state) {
    MethodRegistry registry;
    add_builtin_methods(registry);
    asio::io_context context;
    std::size_t responses = 0;
    Dispatcher dispatcher(context.get_executor(), registry,
                          [&responses](std::string) { ++responses; });
    const std::string text = ping_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        dispatcher.receive(text);
        context.restart();
        context.poll();
    }
    if (static_cast<benchmark::IterationCount>(responses) != state.iterations()) {
        state.SkipWithError("missing responses");
    }
    count_round_trips(state);
}
BENCHMARK(BM_DispatcherPing)->Arg(16)->Arg(64 * 1024);

// One call at a time: the latency of a round trip through the WebSocket and the loop.
void BM_WebSocketPingSequential(benchmark::State& state) {
    RunningServer server;
    test_support::WebSocketClient client(server.port());
    const std::string text = ping_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        client.send(text);
        expect_reply(state, client.receive());
    }
    count_round_trips(state);
}
BENCHMARK(BM_WebSocketPingSequential)->Arg(16)->Arg(64 * 1024)->UseRealTime();

// `window` calls in flight: a new call goes out as each response comes in.
void BM_WebSocketPingPipelined(benchmark::State& state) {
    RunningServer server;
    test_support::WebSocketClient client(server.port());
    const std::string text = ping_text(16);
    const auto window = state.range(0);
    for (std::int64_t i = 0; i < window; ++i) {
        client.send(text);
    }
    for (auto _ : state) {
        expect_reply(state, client.receive());
        client.send(text);
    }
    for (std::int64_t i = 0; i < window; ++i) {
        expect_reply(state, client.receive());
    }
    count_round_trips(state);
}
BENCHMARK(BM_WebSocketPingPipelined)->Arg(8)->Arg(64)->UseRealTime();

}  // namespace
}  // namespace corvexa::bridge

BENCHMARK_MAIN();
