/*
 * Builds the core's parts in dependency order: store, HTTP client over a TLS context, API context,
 * then the wiring context. It registers the builtin, core and host methods on one registry, and
 * hooks the session-end and debug-log callbacks so that they publish updates through the loop.
 * Teardown puts the earlier debug sink back, then stop() cancels the lifetime scope on the loop
 * before stopping it.
 */
#include "app/core_runtime.h"

#include <future>

#include "app/debug_log_forwarding.h"
#include "app/methods.h"
#include "base/asio.h"
#include "bridge/builtin_methods.h"
#include "store/keys/system.h"

namespace corvexa::app {
namespace {

// A decrypted value that is not JSON ends the session: the UI goes to /out.
void send_ui_out_on_session_end(store::Store& store, asio::io_context::executor_type loop,
                                bridge::UpdateHub& updates) {
    store.on_session_must_end([loop, &updates] {
        // Posting runs the publish on the loop, where the update hub is used (updates() is loop
        // only), whatever thread the store calls from.
        asio::post(loop, [&updates] {
            updates.publish({{"type", "navigate"}, {"path", "/out"}, {"mode", "replace"}});
        });
    });
}

}  // namespace

CoreRuntime::CoreRuntime(CoreOptions options)
    : store_(std::make_unique<store::Store>(options.data_dir)) {
    // One TLS context for HTTP and the channels, made on the pool when first needed.
    auto tls = std::make_shared<net::TlsContextSource>(options.http_options.extra_trusted_ca_pem,
                                                       pool_.executor());
    http_ = std::make_unique<net::HttpClient>(loop_.executor(), std::move(tls),
                                              std::move(options.http_options));
    api_ = std::make_unique<net::ApiContext>(net::ApiContext{
        .store = *store_,
        .http = *http_,
        .settings = options.api_settings.value_or(net::build_api_settings()),
        .publish_update = [this](const nlohmann::json& update) { updates_.publish(update); },
    });
    context_ = std::make_unique<CoreContext>(CoreContext{
        .loop = loop_.executor(),
        .pool = pool_,
        .store = *store_,
        .updates = updates_,
        .api = *api_,
        .data_dir = std::move(options.data_dir),
        .ui = {},
        .host = std::move(options.host),
    });
    send_ui_out_on_session_end(*store_, loop_.executor(), updates_);
    previous_debug_sink_ = set_debug_log_sink(forward_debug_log(loop_.executor(), updates_));
    bridge::add_builtin_methods(registry_);
    add_core_methods(registry_, *context_);
    if (options.add_methods) {
        options.add_methods(registry_, *api_);
    }
}

CoreRuntime::~CoreRuntime() {
    // The previous sink goes back first, so later debug lines no longer post to this runtime's
    // loop and hub.
    set_debug_log_sink(std::move(previous_debug_sink_));
    stop();
}

void CoreRuntime::stop() {
    // Once the scope is cancelled, a second stop skips the cancel and only stops the loop again.
    if (!lifetime_.cancelled()) {
        // Cancel running calls on the loop, where scopes live.
        std::promise<void> cancelled;
        asio::post(loop_.executor(), [this, &cancelled] {
            lifetime_.cancel();
            cancelled.set_value();
        });
        // On the loop's own thread, waiting would block the very handler being waited for, so
        // there the cancel is only queued.
        if (!loop_.running_in_loop()) {
            cancelled.get_future().wait();
        }
    }
    loop_.stop();
}

}  // namespace corvexa::app
