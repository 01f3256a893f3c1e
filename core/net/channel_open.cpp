/*
 * Opens a named channel by collecting what its kind needs and wrapping the caller's handlers.
 * open_channel reads the chosen token, resolves the kind's server, builds the first frame once,
 * and hands the address and wrapped handlers to a new ChannelSocket on the current executor.
 * with_channel_rules makes every open send the first frame before the caller's on_open. It also
 * makes the first error start one detached forget-and-resolve, while re_resolving on the shared
 * ChannelContext holds back further ones until it finishes.
 */
#include "net/channel_open.h"

#include <optional>
#include <string>
#include <utility>

#include "base/asio.h"
#include "base/log.h"
#include "net/channel_address.h"
#include "net/server_selection.h"
#include "store/keys/account.h"

namespace corvexa::net {
namespace {

using nlohmann::json;

// The chosen token: the enterprise token when a custom backend is set, else the access token.
Task<std::optional<std::string>> read_chosen_token(ApiContext& api) {
    const bool custom_backend = (co_await read_custom_backend(api)).has_value();
    const std::string_view key = custom_backend ? store::keys::account::kEnterpriseToken
                                                : store::keys::account::kAccessToken;
    const json token = co_await api.store.get(store::Record::Account, key);
    // A stored value that is not a non-empty string counts as no token.
    if (token.is_string() && !token.get_ref<const std::string&>().empty()) {
        co_return token.get<std::string>();
    }
    co_return std::nullopt;
}

Task<Result<std::string>> server_for(ApiContext& api, ServerChoice choice,
                                     CancellationScope scope) {
    if (choice == ServerChoice::BuiltIn) {
        // The catalogue gives publicSocket the BuiltIn choice and every other kind the Resolved
        // one.
        co_return co_await resolve_default_server(api, std::move(scope));
    }
    co_return co_await resolve_server(api, std::move(scope));
}

// The new choice serves later clients and channels; the socket keeps its address.
Task<> forget_and_resolve(ChannelContext& channels, ServerChoice choice) {
    co_await forget_server(channels.api);
    // A new scope rather than the socket's owner, so closing the failed socket does not stop this
    // resolve.
    const CancellationScope scope;
    const Result<std::string> resolved = co_await server_for(channels.api, choice, scope);
    if (resolved.is_error()) {
        debug_log(resolved.error().message);
    }
    // Cleared whatever the outcome, so an error after this point starts a new round.
    channels.re_resolving = false;
}

ChannelHandlers with_channel_rules(ChannelContext& channels, asio::any_io_executor executor,
                                   ServerChoice choice, std::optional<std::string> first,
                                   ChannelHandlers handlers) {
    // Starts as a copy, so handlers other than open and error pass through unchanged; the two
    // originals are moved out of the parameter into the wrappers.
    ChannelHandlers ruled = handlers;
    ruled.on_open = [first = std::move(first),
                     on_open = std::move(handlers.on_open)](const ChannelSocket& socket) {
        if (first) {
            socket.send(*first);
        }
        if (on_open) {
            on_open(socket);
        }
    };
    // Captures the context by reference, so the context must outlive every socket that uses these
    // handlers.
    ruled.on_error = [&channels, executor, choice,
                      on_error = std::move(handlers.on_error)](const std::string& error) {
        debug_log(error, kWebSocketErrorLog);
        if (!channels.re_resolving) {
            channels.re_resolving = true;
            asio::co_spawn(executor, forget_and_resolve(channels, choice), asio::detached);
        }
        if (on_error) {
            on_error(error);
        }
    };
    return ruled;
}

}  // namespace

Task<Result<ChannelSocket>> open_channel(ChannelContext& channels, ChannelRequest request,
                                         ChannelHandlers handlers, CancellationScope owner) {
    const std::optional<SocketKind> kind = socket_kind_of(request.name);
    if (!kind) {
        co_return Error{
            .status = 0, .message = "unknown channel: " + request.name, .body = nullptr};
    }
    const SocketKindTraits traits = traits_of(*kind);
    std::string token;
    if (traits.needs_token) {
        std::optional<std::string> chosen = co_await read_chosen_token(channels.api);
        if (!chosen) {
            debug_log(traits.no_token_log);
            co_return NoResult{};
        }
        token = std::move(*chosen);
    }
    const Result<std::string> server = co_await server_for(channels.api, traits.server, owner);
    // Checked before the result, so an owner cancelled during resolution gets NoResult even if the
    // resolution failed.
    if (owner.cancelled()) {
        co_return NoResult{};
    }
    if (server.is_error()) {
        co_return server.error();
    }
    if (!server.has_value()) {
        co_return NoResult{};
    }
    const auto executor = co_await asio::this_coro::executor;
    // Built once, so every reopen sends the token read above, even if the stored token changes
    // later.
    std::optional<std::string> first = first_frame(*kind, token, request);
    ChannelHandlers ruled = with_channel_rules(channels, executor, traits.server, std::move(first),
                                               std::move(handlers));
    co_return ChannelSocket(executor, channels.connector,
                            channel_address(server.value(), request.name), std::move(ruled),
                            channels.timing, owner);
}

}  // namespace corvexa::net
