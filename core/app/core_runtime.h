// The running client core: event loop, thread pool, store, bridge methods and the update stream.
// The desktop host and the development server each make one and connect their transport to it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/host_services.h"
#include "app/ui_environment.h"
#include "base/event_loop.h"
#include "base/log.h"
#include "base/thread_pool.h"
#include "bridge/method_registry.h"
#include "bridge/update_hub.h"
#include "net/api_context.h"
#include "net/http_client.h"
#include "store/store.h"

namespace corvexa::app {

struct CoreOptions {
    // The per-user data folder: the store and the device id live here.
    std::filesystem::path data_dir;
    // The servers to talk to; the build's when absent.
    std::optional<net::ApiSettings> api_settings;
    // Time-outs and bounds of the HTTP client (tests shorten them).
    net::HttpClientOptions http_options;
    // Registers methods of the program that hosts the core (development tools only); they reach
    // the store and the service through the API context.
    std::function<void(bridge::MethodRegistry&, net::ApiContext&)> add_methods;
    // What the hosting program lends the core (its save dialog).
    HostServices host;
};

// Everything the runtime owns, for the wiring (methods.cpp) only: each area gets the narrow parts
// it needs, never this. Lives on the loop.
struct CoreContext {
    asio::io_context::executor_type loop;
    ThreadPool& pool;
    store::Store& store;
    bridge::UpdateHub& updates;
    net::ApiContext& api;
    std::filesystem::path data_dir;
    UiEnvironment ui;
    HostServices host;
};

class CoreRuntime {
  public:
    explicit CoreRuntime(CoreOptions options);
    CoreRuntime(const CoreRuntime&) = delete;
    CoreRuntime& operator=(const CoreRuntime&) = delete;
    CoreRuntime(CoreRuntime&&) = delete;
    CoreRuntime& operator=(CoreRuntime&&) = delete;
    // Stops the loop first, so nothing runs while the rest goes away.
    ~CoreRuntime();

    [[nodiscard]] asio::io_context::executor_type executor() { return loop_.executor(); }
    [[nodiscard]] const bridge::MethodRegistry& methods() const { return registry_; }
    // Loop only.
    [[nodiscard]] bridge::UpdateHub& updates() { return updates_; }
    // Cancelled when the core stops; transports make their connections' scopes children of it.
    [[nodiscard]] const CancellationScope& lifetime() const { return lifetime_; }

    // Stops the loop and joins it; later calls do nothing.
    void stop();

  private:
    bridge::MethodRegistry registry_;
    bridge::UpdateHub updates_;
    CancellationScope lifetime_;
    std::unique_ptr<CoreContext> context_;
    EventLoop loop_;  // stopped and joined before the members above go away
    // After the loop, so that they go while its io_context still exists: the store's thread and
    // the pool are joined first (a finishing job still hands its result to the loop's executor),
    // and pooled sockets are closed.
    std::unique_ptr<store::Store> store_;
    ThreadPool pool_{2};
    std::unique_ptr<net::HttpClient> http_;
    std::unique_ptr<net::ApiContext> api_;
    // Where debug lines went before this runtime forwarded them to the UI.
    DebugLogSink previous_debug_sink_;
};

}  // namespace corvexa::app
