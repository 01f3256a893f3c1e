/*
 * Keeps the qr-login channel open for the sign-in screen and turns its frames into screen updates.
 * start first runs stop, then makes a fresh CancellationScope and opens the channel; the message
 * handler checks that scope, so frames arriving after stop or a later start are dropped. A
 * client_id frame rebuilds the QR text from the stored device id and session name and publishes
 * it. A token frame spawns sign_in_with, which stores the token set, refreshes the account and
 * publishes the signed-in update. The handler and sign_in_with share one State through shared_ptr,
 * so it stays alive while either holds it.
 */
#include "account/qr_login_screen.h"

#include "account/account_refresh.h"
#include "account/qr_sign_in.h"
#include "account/sign_in.h"
#include "base/asio.h"
#include "base/log.h"

namespace corvexa::account {

// Shared through shared_ptr by the waiter, the channel handler and each spawned sign-in; the
// referenced api and channels must outlive all of them.
struct QrLoginWaiter::State {
    net::ApiContext& api;
    net::ChannelContext& channels;
    // Of the running screen; replaced on every start, cancelled on stop.
    CancellationScope scope;
    std::string device_id;
    std::string session_name;
    std::optional<std::string> qr_text;
    std::optional<net::ChannelSocket> socket;

    // With no publish_update set, updates are dropped without notice.
    void publish(const nlohmann::json& update) const {
        if (api.publish_update) {
            api.publish_update(update);
        }
    }
};

namespace {

using nlohmann::json;

Task<> sign_in_with(std::shared_ptr<QrLoginWaiter::State> state, json frame_tokens,
                    CancellationScope scope);

}  // namespace

QrLoginWaiter::QrLoginWaiter(net::ApiContext& api, net::ChannelContext& channels)
    : state_(std::make_shared<State>(State{.api = api, .channels = channels})) {}

void QrLoginWaiter::stop() {
    // Cancelling before closing makes the handler and any running sign-in see their scope as
    // cancelled; the cancelled scope object stays until start replaces it.
    state_->scope.cancel();
    if (state_->socket) {
        state_->socket->close();
        state_->socket.reset();
    }
    // Cleared so qr_text reports nothing until the next client_id frame.
    state_->qr_text.reset();
}

std::optional<std::string> QrLoginWaiter::qr_text() const {
    return state_->qr_text;
}

Task<Result<Done>> QrLoginWaiter::start(std::string device_id, std::string session_name) {
    stop();
    // A new scope is needed because stop left the old one cancelled; the copy taken below ties
    // this run's handler and sign-ins to it.
    state_->scope = CancellationScope();
    state_->device_id = std::move(device_id);
    state_->session_name = std::move(session_name);
    const CancellationScope scope = state_->scope;
    // Token frames spawn their sign-in on this executor instead of running it inside the message
    // callback.
    const asio::any_io_executor loop = co_await asio::this_coro::executor;

    net::ChannelHandlers handlers{
        .on_message = [state = state_, scope, loop](const std::string& text) {
            if (scope.cancelled()) {
                return;
            }
            QrFrame frame = read_qr_frame(text);
            switch (frame.kind) {
                case QrFrame::Kind::Ignored:
                    return;
                case QrFrame::Kind::ClientId:
                    state->qr_text =
                        login_qr_text(frame.client_id, state->device_id, state->session_name);
                    state->publish({{"type", kQrTextUpdate}, {"text", *state->qr_text}});
                    return;
                case QrFrame::Kind::Tokens:
                    asio::co_spawn(loop, sign_in_with(state, std::move(frame.tokens), scope),
                                   asio::detached);
                    return;
            }
        }};
    // Named, not a temporary in the co_await: g++ 12 destroys such temporaries twice.
    net::ChannelRequest request{.name = std::string(kQrLoginChannel)};
    Result<net::ChannelSocket> socket = co_await net::open_channel(
        state_->channels, std::move(request), std::move(handlers), scope);
    if (!socket.has_value()) {
        // An error from the open is passed on; any other outcome without a value becomes NoResult.
        co_return socket.is_error() ? Result<Done>(socket.error()) : NoResult{};
    }
    if (scope.cancelled()) {  // the screen was left meanwhile
        // The socket was opened for a scope that has since been cancelled, so it is closed instead
        // of being kept in State.
        socket.value().close();
        co_return NoResult{};
    }
    state_->socket = std::move(socket.value());
    co_return Done{};
}

namespace {

// Runs detached, so failures are only logged; the signed-in update is published only when the
// refresh gives a value, so a refresh with no result publishes nothing.
Task<> sign_in_with(std::shared_ptr<QrLoginWaiter::State> state, json frame_tokens,
                    CancellationScope scope) {
    Result<TokenSet> tokens = token_set_of(frame_tokens);
    if (!tokens.has_value()) {
        debug_log("the token frame has no token set", "QR sign-in");
        co_return;
    }
    co_await store_token_set(state->api.store, tokens.value(), std::nullopt);
    Result<Done> refreshed = co_await refresh_account(state->api, scope);
    if (refreshed.is_error()) {
        debug_log(json{{"status", refreshed.error().status}, {"body", refreshed.error().body}},
                  "QR sign-in: account refresh failed");
        co_return;
    }
    if (refreshed.has_value()) {
        state->publish({{"type", kQrSignedInUpdate}});
    }
}

}  // namespace

}  // namespace corvexa::account
