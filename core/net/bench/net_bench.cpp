// Requests per second through generalAPI next to a bare Beast client, on the same local server.
//
//   corvexa_net_bench [--devserver PATH | --scripted] [--requests N]
//
// The server is the devserver (the build's own, or PATH), started as a child (--port 0 --memory
// --dev-control, an account made through /dev/accounts); with --scripted, or when no devserver
// program exists, the tests' scripted server.
// Both clients make N sequential GETs of /api-general/auth/v1/token/validate/ with a bearer
// token over one kept-alive connection.
#include "base/asio.h"
// clang-format off
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
// clang-format on

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_devserver.h"
#include "net/api_context.h"
#include "net/endpoint.h"
#include "net_test_support.h"
#include "scripted_server.h"
#include "store/keys/account.h"
#include "store/store.h"

namespace corvexa::net {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

// The scripted server answers only this path and the health check, so both clients must reach
// exactly this target for their requests to succeed.
constexpr std::string_view kOperationPath = "/api-general/auth/v1/token/validate/";
constexpr Endpoint kOperation{HttpMethod::Get, "/auth/v1/token/validate/", ClientKind::General};

using corvexa::testing::ChildServer;

// A bare Beast client: one kept-alive connection, synchronous.
class BareClient {
  public:
    // The connect happens in the constructor, so a refused connection throws from here; main
    // catches it and exits with code 1.
    explicit BareClient(std::uint16_t port) : stream_(context_) {
        stream_.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port));
        host_ = "127.0.0.1:" + std::to_string(port);
    }

    // Writes one HTTP/1.1 request and reads one response on the same stream. The buffer is a
    // member, so bytes read past one response stay for the next read. An empty token sends no
    // Authorization header, and an empty body sends no Content-Type.
    http::response<http::string_body> send(http::verb verb, std::string_view target,
                                           const std::string& token, std::string body = {}) {
        http::request<http::string_body> request(
            verb, beast::string_view(target.data(), target.size()), 11);
        request.set(http::field::host, host_);
        request.set(http::field::accept, "application/json");
        if (!token.empty()) {
            request.set(http::field::authorization, "Bearer " + token);
        }
        if (!body.empty()) {
            request.set(http::field::content_type, "application/json");
            request.body() = std::move(body);
        }
        request.keep_alive(true);
        // Sets the framing headers from the body, so this must come after the body is moved in.
        request.prepare_payload();
        http::write(stream_, request);
        http::response<http::string_body> response;
        http::read(stream_, buffer_, response);
        return response;
    }

  private:
    asio::io_context context_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::string host_;
};

// Creates an account named "bench" through the devserver's /dev/accounts and returns the "access"
// field of the reply. A reply that is not JSON, or has no such field, throws from parse or at.
std::string devserver_token(std::uint16_t port) {
    BareClient client(port);
    const auto response =
        client.send(http::verb::post, "/dev/accounts", "", R"({"username":"bench"})");
    return json::parse(response.body()).at("access").get<std::string>();
}

// The client connects before the clock starts, so only the request round trips are timed, and any
// non-200 status throws. Example: 2000 requests in 0.5 s give 4000 requests/s.
double bare_rate(std::uint16_t port, const std::string& token, int requests) {
    BareClient client(port);
    const auto start = Clock::now();
    for (int i = 0; i < requests; ++i) {
        if (client.send(http::verb::get, kOperationPath, token).result_int() != 200) {
            throw std::runtime_error("the bare client's request failed");
        }
    }
    return requests / std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs on the loop. Each request gets a new empty argument object, because each one is moved into
// call().
Task<double> api_rate_on_loop(ApiContext& api, int requests) {
    const CancellationScope scope;
    // One call first: the server is chosen (and, in a production build, remembered).
    json no_args = json::object();
    const Result<json> first = co_await call(api, kOperation, std::move(no_args), scope);
    if (!first.has_value()) {
        throw std::runtime_error("generalAPI's first request failed");
    }
    // The clock starts after the first call, so choosing the server stays out of the measured
    // rate.
    const auto start = Clock::now();
    for (int i = 0; i < requests; ++i) {
        json args = json::object();
        const Result<json> result = co_await call(api, kOperation, std::move(args), scope);
        if (!result.has_value()) {
            throw std::runtime_error("a generalAPI request failed");
        }
    }
    co_return requests / std::chrono::duration<double>(Clock::now() - start).count();
}

// Builds a new store, loop and client for each run, so the production run and the test-build run
// share no remembered server. Every server points at the one local port, and only the primary
// host's name depends on the build kind.
double api_rate(std::uint16_t port, const std::string& token, bool production, int requests) {
    const testing::TempDir dir;
    store::Store store(dir.path());
    EventLoop loop;
    double rate = 0;
    {
        HttpClient http(loop.executor());
        const std::string port_text = std::to_string(port);
        ApiContext api{
            .store = store,
            .http = http,
            .settings =
                ApiSettings{
                    .primary_api_server = (production ? "http://api-lb.localhost:"
                                                      : "http://test-api-lb.localhost:") +
                                          port_text,
                    .secondary_api_server = "http://api.localhost:" + port_text,
                    .file_storage_server = "http://api.localhost:" + port_text,
                    .distributed_file_storage_server = "http://api.localhost:" + port_text,
                    .production_build = production,
                },
        };
        // ApiContext has no token field, so the client can only find its bearer token in the
        // store; it is written there, blocking, before the loop runs.
        store.run_blocking([&](store::SyncStore& sync) {
            sync.set(store::Record::Account, store::keys::account::kAccessToken, token);
        });
        rate = testing::run_on_loop(loop, api_rate_on_loop(api, requests));
        loop.stop();
    }
    return rate;
}

// Defaults to the build's devserver when that program exists, otherwise the scripted server, with
// 2000 requests. Later flags override earlier ones, so "--scripted --devserver P" uses P. An
// unknown flag, or a flag missing its value, prints the usage and returns 2.
int run(int argc, char** argv) {
    std::optional<std::string> devserver;
    if (std::filesystem::exists(CORVEXA_DEVSERVER_PROGRAM)) {
        devserver = CORVEXA_DEVSERVER_PROGRAM;
    }
    int requests = 2000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--devserver" && i + 1 < argc) {
            devserver = argv[++i];
        } else if (arg == "--scripted") {
            devserver.reset();
        } else if (arg == "--requests" && i + 1 < argc) {
            // A value that is not a number makes std::stoi throw, which main turns into exit code
            // 1.
            requests = std::stoi(argv[++i]);
        } else {
            std::fprintf(
                stderr,
                "usage: corvexa_net_bench [--devserver PATH | --scripted] [--requests N]\n");
            return 2;
        }
    }

    // Only one of the two servers is made. Holding it in an optional keeps it running until run
    // returns, after all three measurements.
    std::optional<ChildServer> child;
    std::optional<testing::ScriptedServer> scripted;
    std::uint16_t port = 0;
    std::string token;
    if (devserver) {
        child.emplace(*devserver);
        port = child->port();
        // The devserver issues a real token, while the scripted server below accepts only this
        // fixed one.
        token = devserver_token(port);
    } else {
        token = "bench-token";
        // Captures the token by value. It answers 404 for any path other than the operation and
        // the health check, 401 for the operation without the matching bearer token, and otherwise
        // a response carrying only the valid-token body.
        scripted.emplace([token](const testing::ScriptedRequest& request) {
            const bool known = request.path() == kOperationPath ||
                               request.path() == "/api-general/utils/v1/health-check/";
            if (!known) {
                return testing::ScriptedResponse{.status = 404};
            }
            if (request.path() == kOperationPath && request.bearer() != token) {
                return testing::ScriptedResponse{.status = 401};
            }
            return testing::ScriptedResponse{.body = R"({"detail":"Token is valid."})"};
        });
        port = scripted->port();
    }

    std::printf("server: %s, %d sequential GET %.*s with a bearer token, one connection\n",
                devserver ? "devserver" : "scripted test server", requests,
                static_cast<int>(kOperationPath.size()), kOperationPath.data());
    // The three runs go one after another against the same server and token, each with its own new
    // client.
    const double bare = bare_rate(port, token, requests);
    const double production = api_rate(port, token, true, requests);
    const double test_build = api_rate(port, token, false, requests);
    std::printf("bare Beast client (sync)                    : %9.0f requests/s\n", bare);
    // The overhead is the bare rate over this rate. Example: 8000 against 4000 requests/s prints
    // x2.00.
    std::printf(
        "generalAPI, production build (remembered)   : %9.0f requests/s  (overhead x%.2f)\n",
        production, bare / production);
    std::printf(
        "generalAPI, test build (health check each)  : %9.0f requests/s  (overhead x%.2f)\n",
        test_build, bare / test_build);
    return 0;
}

}  // namespace
}  // namespace corvexa::net

// Any exception from run (a failed connect, a bad reply, a failed request) is printed with the
// program's name and gives exit code 1. Usage errors return 2 from run itself.
int main(int argc, char** argv) {
    try {
        return corvexa::net::run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvexa_net_bench: %s\n", error.what());
        return 1;
    }
}
