// Channels against the real devserver (in-process): its token handshake, a restart in the
// middle of a session, and wss:// verified like https://.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "base/asio.h"
#include "devserver/devserver.h"
#include "net/api_context.h"
#include "net/channel_open.h"
#include "net_test_support.h"
#include "scripted_websocket_server.h"
#include "store/keys/account.h"
#include "store/keys/system.h"
#include "store/store.h"
#include "test_certificate.h"

namespace corvexa::net {
namespace {

using nlohmann::json;
using testing::eventually;
namespace account = store::keys::account;

// A devserver on its own thread; stopping it closes every connection, as killing it would.
class Devserver {
  public:
    // The server is constructed before the thread starts because server_ is declared before
    // thread_, so run() never sees an unbuilt server.
    explicit Devserver(const devserver::Options& options)
        : server_(options), thread_([this] { server_.run(); }) {}
    // Copying and moving are deleted: the thread's lambda holds this, so a moved-from object would
    // leave the thread running a server at the old address.
    Devserver(const Devserver&) = delete;
    Devserver& operator=(const Devserver&) = delete;
    Devserver(Devserver&&) = delete;
    Devserver& operator=(Devserver&&) = delete;
    // join() waits for run() to return, so stop() is asked first; stopping is also what closes the
    // channel's connection in the restart test.
    ~Devserver() {
        server_.stop();
        thread_.join();
    }

    // With port 0 in the options this reports the port actually taken, which the restart test
    // reuses.
    [[nodiscard]] std::uint16_t port() const { return server_.port(); }
    [[nodiscard]] std::string base_url() const { return server_.base_url(); }

  private:
    devserver::DevServer server_;
    std::thread thread_;
};

// What the channel's handlers saw, in order: "open", "error", "close" and the frames.
class Seen {
  public:
    // Every handler appends one string, and frames are kept verbatim, so count() can look for a
    // control text such as "Authentication successful." exactly as the server sent it.
    ChannelHandlers handlers() {
        return {.on_open = [this](const ChannelSocket&) { add("open"); },
                .on_message = [this](const std::string& text) { add(text); },
                .on_error = [this](const std::string& error) { add("error " + error); },
                .on_close = [this] { add("close"); }};
    }
    // Only whole, exact matches count: "error TLS handshake..." does not count as "error".
    [[nodiscard]] std::size_t count(const std::string& event) const {
        const std::scoped_lock lock(mutex_);
        return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), event));
    }
    // A copy is returned under the lock, so callers can scan it while the loop thread keeps adding
    // events.
    [[nodiscard]] std::vector<std::string> events() const {
        const std::scoped_lock lock(mutex_);
        return events_;
    }

  private:
    void add(std::string event) {
        const std::scoped_lock lock(mutex_);
        events_.push_back(std::move(event));
    }
    // mutable so the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

class ChannelsOnDevserver : public ::testing::Test {
  protected:
    ChannelsOnDevserver() = default;
    ChannelsOnDevserver(const ChannelsOnDevserver&) = delete;
    ChannelsOnDevserver& operator=(const ChannelsOnDevserver&) = delete;
    ChannelsOnDevserver(ChannelsOnDevserver&&) = delete;
    ChannelsOnDevserver& operator=(ChannelsOnDevserver&&) = delete;
    // Cancellation is posted to the loop's executor before the loop stops; owner_ and loop_ are
    // still alive here because members are destroyed only after this body.
    ~ChannelsOnDevserver() override {
        asio::post(loop_.executor(), [owner = owner_]() mutable { owner.cancel(); });
        loop_.stop();
    }

    // A /dev/ request to `server`; its JSON answer.
    json dev(const std::string& base_url, const std::string& path, const json& body) {
        // A POST with a JSON body, as the /dev/ endpoints are called in these tests.
        HttpRequest request{.method = HttpMethod::Post,
                            .url = base_url + path,
                            .headers = {{"Content-Type", "application/json"}},
                            .body = body.dump()};
        // Blocks until the request is done on the loop thread.
        const HttpResult result = testing::run_on_loop(loop_, http_.send(std::move(request), {}));
        // std::get throws if the result holds no HttpResponse, and json::parse throws on a
        // non-JSON body, so either failure ends the test with an exception.
        return json::parse(std::get<HttpResponse>(result).body);
    }

    // run_blocking writes before it returns, so the value is in the store before the next step
    // opens a channel.
    void put(store::Record record, std::string_view key, const json& value) {
        store_.run_blocking([&](store::SyncStore& store) { store.set(record, key, value); });
    }

    void use_servers(std::uint16_t port, std::string_view scheme = "http") {
        const std::string host = std::string(scheme) + "://test-api";
        api_.settings = ApiSettings{
            .primary_api_server = host + "-lb.localhost:" + std::to_string(port),
            .secondary_api_server = host + ".localhost:" + std::to_string(port),
            .file_storage_server = host + ".localhost:" + std::to_string(port),
            .distributed_file_storage_server = host + ".localhost:" + std::to_string(port),
            .production_build = false};
    }

    // Waits for open_channel's answer on the loop; the socket reports to `seen` and belongs to
    // owner_, which the destructor cancels.
    Result<ChannelSocket> open(ChannelContext& channels, ChannelRequest request, Seen& seen) {
        return testing::run_on_loop(
            loop_, open_channel(channels, std::move(request), seen.handlers(), owner_));
    }

    // Channels and what their handlers saw outlive the servers of a test, so the sockets may
    // see those servers go; they are closed when the test is over.
    Seen seen_;
    Seen other_seen_;
    // Built in the TLS test with the test certificate as an extra root; channels_ is then emplaced
    // referring to it.
    std::optional<WebSocketConnector> trusting_connector_;
    std::optional<ChannelContext> channels_;
    std::optional<ChannelContext> other_channels_;
    // Declared before store_ because store_'s initializer uses dir_.path().
    testing::TempDir dir_;
    store::Store store_{dir_.path() / "client"};
    testing::FakeSleeper sleeper_;
    EventLoop loop_;
    // Declared after loop_ because it takes the loop's executor.
    HttpClient http_{loop_.executor()};
    WebSocketConnector connector_;
    // Settings start empty; use_servers fills them once the server's port is known.
    ApiContext api_{.store = store_, .http = http_, .settings = {}, .sleep = sleeper_.sleeper()};
    CancellationScope owner_;
};

TEST_F(ChannelsOnDevserver, TheChannelComesBackByItselfWhenTheServerIsRestarted) {
    // Port 0 takes any free port; the data directory is kept for the restart, so the same token
    // authenticates again afterwards.
    const devserver::Options options{
        .port = 0, .data_dir = dir_.path() / "server", .dev_control = true};
    // Held by pointer so reset() can stop the server in the middle of the test.
    auto server = std::make_unique<Devserver>(options);
    // Saved before the stop: the channel's address holds this port, so the restarted server must
    // bind it again.
    const std::uint16_t port = server->port();
    use_servers(port);
    const json alice = dev(server->base_url(), "/dev/accounts", {{"username", "alice"}});
    put(store::Record::Account, account::kAccessToken, alice["access"]);

    // Real time, with a short min delay so the test does not wait seconds per attempt.
    channels_.emplace(
        ChannelContext{.api = api_,
                       .connector = connector_,
                       .timing = {.sleep = real_socket_timing().sleep,
                                  .draw_min_delay = [] { return std::chrono::milliseconds(50); }}});
    Seen& seen = seen_;
    ASSERT_TRUE(open(*channels_, {.name = "counters"}, seen).has_value());
    // The server answers the channel's token frame with this control text.
    ASSERT_TRUE(eventually([&] { return seen.count("Authentication successful.") == 1; }));

    // Destroying the Devserver stops it, which closes the channel's connection.
    server.reset();
    ASSERT_TRUE(eventually([&] { return seen.count("close") >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a few refused attempts

    // Same options and data directory, but now the fixed port instead of 0.
    auto restarted_options = options;
    restarted_options.port = port;
    server = std::make_unique<Devserver>(restarted_options);
    // A second success means the channel reconnected and sent its token frame again with no call
    // from the test.
    ASSERT_TRUE(eventually([&] { return seen.count("Authentication successful.") == 2; }));
    // At least two: an attempt that opened before the server was ready may add more.
    EXPECT_GE(seen.count("open"), 2U);

    // Live again: a change of alice's counters arrives as a frame.
    dev(server->base_url(), "/dev/counters", {{"username", "alice"}, {"counters", {{"calls", 3}}}});
    ASSERT_TRUE(eventually([&] {
        const auto events = seen.events();
        return std::any_of(events.begin(), events.end(), [](const std::string& event) {
            // With exceptions off, non-JSON frames such as the control texts parse to a discarded
            // value, which is not an object and is skipped.
            const json frame = json::parse(event, nullptr, false);
            return frame.is_object() && frame.value("calls", 0) == 3;
        });
    }));
}

TEST_F(ChannelsOnDevserver, WssIsVerifiedLikeHttps) {
    // The certificate names backend.localhost, the host used in the address below, so only trust
    // is missing, not a matching name.
    const auto identity = testing::make_self_signed_identity("backend.localhost");
    const auto certificate = dir_.path() / "cert.pem";
    const auto key = dir_.path() / "key.pem";
    // Each temporary ofstream is flushed and closed at the end of its statement, so both files are
    // complete before the server reads them.
    std::ofstream(certificate) << identity.certificate_pem;
    std::ofstream(key) << identity.private_key_pem;
    const Devserver server(devserver::Options{
        .port = 0, .dev_control = true, .tls = devserver::TlsFiles{certificate, key}});
    const std::string address = "https://backend.localhost:" + std::to_string(server.port());

    // The custom backend is taken as it is: no health check, so no HTTP client involved.
    put(store::Record::SystemData, store::keys::system::kBackendIp, address);
    // A client that trusts the test certificate; the fixture's http_ would not, and the account
    // must be created over this TLS server.
    HttpClient trusting_http(loop_.executor(), {.extra_trusted_ca_pem = identity.certificate_pem});
    HttpRequest request{.method = HttpMethod::Post,
                        .url = address + "/dev/accounts",
                        .headers = {{"Content-Type", "application/json"}},
                        .body = json{{"username", "bob"}}.dump()};
    const auto created = testing::run_on_loop(loop_, trusting_http.send(std::move(request), {}));
    // The enterprise token, since a custom backend is set.
    put(store::Record::Account, account::kEnterpriseToken,
        json::parse(std::get<HttpResponse>(created).body)["access"]);

    // The trusting connector; channels_ keeps a reference to it, so it is a member and not a
    // local.
    trusting_connector_.emplace(WebSocketOptions{.extra_trusted_ca_pem = identity.certificate_pem});
    channels_.emplace(ChannelContext{.api = api_, .connector = *trusting_connector_});
    Seen& accepted = seen_;
    ASSERT_TRUE(open(*channels_, {.name = "counters"}, accepted).has_value());
    ASSERT_TRUE(eventually([&] { return accepted.count("Authentication successful.") == 1; }));

    // The system's roots alone do not know this certificate.
    other_channels_.emplace(ChannelContext{.api = api_, .connector = connector_});
    Seen& refused = other_seen_;
    // Opening still answers with a socket: the refusal comes later, through the handlers.
    ASSERT_TRUE(open(*other_channels_, {.name = "counters"}, refused).has_value());
    ASSERT_TRUE(eventually([&] { return !refused.events().empty(); }));
    // The first event must be the handshake error; printing it helps when it is not.
    EXPECT_TRUE(refused.events()[0].starts_with("error TLS handshake")) << refused.events()[0];
    EXPECT_EQ(refused.count("open"), 0U);
}

}  // namespace
}  // namespace corvexa::net
