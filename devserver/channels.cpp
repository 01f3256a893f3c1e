/*
 * Tracks each open WebSocket session in the state's channel registry and drives it through an
 * optional token handshake to the channel's handlers. The transport creates a session through
 * open_channel, feeds frames to received() and reports the end with closed(). The session adds
 * itself to ChannelRegistry::open_ when constructed and removes itself when destroyed, so the
 * registry's lookups, broadcasts and bulk closes see only live sessions. The started_ and closing_
 * flags decide whether on_open, on_text and on_close run and whether anything is still sent.
 */
#include "devserver/channels.h"

#include <algorithm>
#include <stdexcept>

#include "devserver/sessions.h"
#include "devserver/state.h"
#include "devserver/tokens.h"

namespace corvexa::devserver {

ChannelSession::ChannelSession(State& state, const Channel& channel,
                               std::shared_ptr<ChannelConnection> connection)
    : state_(state), channel_(channel), connection_(std::move(connection)) {
    state_.channels.open_.push_back(this);
    // Without a handshake on_open runs here, inside the constructor; with one it waits until
    // authenticate() succeeds.
    if (!channel_.token_handshake) {
        start();
    }
}

ChannelSession::~ChannelSession() {
    std::erase(state_.channels.open_, this);
}

void ChannelSession::start() {
    started_ = true;
    if (channel_.on_open) {
        channel_.on_open(*this);
    }
}

void ChannelSession::received(std::string_view text) {
    if (closing_) {
        return;
    }
    // Until an account is set, every frame goes to authenticate. After a failed one closing_ is
    // already set, so later frames stop at the check above.
    if (channel_.token_handshake && !account_) {
        authenticate(text);
        return;
    }
    if (channel_.on_text) {
        channel_.on_text(*this, text);
    }
}

void ChannelSession::authenticate(std::string_view first_frame) {
    // The non-throwing parse yields a discarded value on malformed text, and that value is not an
    // object, so bad JSON falls through to the rejection.
    const auto message = Json::parse(first_frame, nullptr, false);
    const auto token = message.is_object() ? message.find("token") : message.end();
    std::optional<std::int64_t> account_id;
    if (message.is_object() && token != message.end() && token->is_string()) {
        // The token must map to an account at unix_now(). Only then is its sign-in session looked
        // up, which close_ended_sign_ins checks later.
        account_id = access_token_account(state_.db, token->get<std::string>(), unix_now());
        if (account_id) {
            sign_in_session_ = token_session(state_.db, token->get<std::string>());
        }
    }
    if (account_id) {
        account_ = find_account(state_.db, *account_id);
    }
    // Also covers an account id whose account row no longer exists.
    if (!account_) {
        // Sent before close() because send() drops text once closing_ is set.
        send(std::string(kTokenInvalidOrExpired));
        close(CloseCode::policy, std::string(kTokenInvalidOrExpired));
        return;
    }
    // The greeting keeps the whole frame, including the token member.
    greeting_ = message;
    send(std::string(kAuthenticationSuccessful));
    start();
}

void ChannelSession::closed() {
    closing_ = true;
    // exchange clears started_, so on_close runs at most once, and never for a session whose
    // on_open never ran.
    if (std::exchange(started_, false) && channel_.on_close) {
        channel_.on_close(*this);
    }
}

void ChannelSession::send(std::string text) {
    if (!closing_) {
        connection_->send_text(std::move(text));
    }
}

void ChannelSession::close(CloseCode code, std::string reason) {
    // Only the first close reaches the connection; later calls, or one after the transport's
    // closed(), do nothing.
    if (!std::exchange(closing_, true)) {
        connection_->close(code, std::move(reason));
    }
}

void ChannelRegistry::add(Channel channel) {
    // Example: "chat" is accepted, while "", "a/b" and "{x}" throw, as does a name already added.
    if (channel.name.empty() || channel.name.find_first_of("/{}") != std::string::npos) {
        throw std::logic_error("a channel name is one path segment: " + channel.name);
    }
    if (find(channel.name) != nullptr) {
        throw std::logic_error("channel added twice: " + channel.name);
    }
    channels_.push_back(std::move(channel));
}

const Channel* ChannelRegistry::find(std::string_view name) const {
    const auto found = std::ranges::find(channels_, name, &Channel::name);
    return found == channels_.end() ? nullptr : &*found;
}

std::vector<ChannelSession*> ChannelRegistry::sessions(std::string_view channel) const {
    std::vector<ChannelSession*> found;
    std::ranges::copy_if(open_, std::back_inserter(found), [&](const ChannelSession* session) {
        return session->channel().name == channel;
    });
    return found;
}

std::vector<ChannelSession*> ChannelRegistry::sessions(std::string_view channel,
                                                       std::int64_t account_id) const {
    std::vector<ChannelSession*> found = sessions(channel);
    std::erase_if(found, [account_id](const ChannelSession* session) {
        return !session->account() || session->account()->id != account_id;
    });
    return found;
}

std::size_t ChannelRegistry::send(std::string_view channel, const std::string& text,
                                  std::optional<std::int64_t> account_id) const {
    std::size_t sent = 0;
    for (ChannelSession* session : sessions(channel)) {
        // Sessions still waiting for their token frame get nothing; sent counts each session that
        // send() was called on.
        const bool ready = !session->channel().token_handshake || session->account();
        if (ready &&
            (!account_id || (session->account() && session->account()->id == *account_id))) {
            session->send(text);
            ++sent;
        }
    }
    return sent;
}

std::size_t ChannelRegistry::close_all(std::string_view channel, CloseCode code,
                                       const std::string& reason) const {
    // A session may leave the registry while it closes: work on a copy.
    const std::vector<ChannelSession*> open = channel.empty() ? open_ : sessions(channel);
    for (ChannelSession* session : open) {
        session->close(code, reason);
    }
    // Counts every session in the copy, including any that were already closing.
    return open.size();
}

std::unique_ptr<ChannelSession> open_channel(State& state, std::string_view name,
                                             std::shared_ptr<ChannelConnection> connection) {
    const auto* channel = state.channels.find(name);
    if (channel == nullptr) {
        // No session is built for an unknown name, so nothing is registered.
        return nullptr;
    }
    return std::make_unique<ChannelSession>(state, *channel, std::move(connection));
}

std::size_t ChannelRegistry::close_ended_sign_ins(Database& db) const {
    std::vector<ChannelSession*> ended;
    for (ChannelSession* session : open_) {
        const auto sign_in = session->sign_in_session();
        // A session is closed only when it has both a sign-in session and an account, and
        // find_session no longer finds that pair; sessions whose token had no sign-in session stay
        // open.
        if (sign_in && session->account() &&
            !find_session(db, session->account()->id, *sign_in).has_value()) {
            ended.push_back(session);
        }
    }
    // Closing may let the transport drop a session: the list is taken first.
    for (ChannelSession* session : ended) {
        session->close(CloseCode::policy, std::string(kTokenInvalidOrExpired));
    }
    return ended.size();
}

}  // namespace corvexa::devserver
