// WebSocket channels under /ws/{name}/: a registry of channel definitions and of the open
// sessions. The transport (server.cpp) gives each accepted connection to open_channel() and feeds
// it the text frames; a channel is a name and a few handlers:
//
//   registry.add({.name = "chat", .on_text = [](ChannelSession& session, std::string_view text) {
//       ...;  session.send(Json{{"type", "ack"}});
//   }});
//
// By default the first frame must be {"token": "<access token>"} (other members, such as a
// blog's "blog_id" or a timeline's "tags_list", are kept as the session's greeting): a valid one
// is answered with "Authentication successful." and sets the session's account (then on_open
// runs); anything else is answered with "Token is invalid or expired." and the connection is
// closed (policy).
//
// Frames for a user (e.g. from a REST handler): registry.send_to_account("counters", id, json).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/accounts.h"
#include "devserver/responses.h"

namespace corvexa::devserver {

struct State;

inline constexpr std::string_view kAuthenticationSuccessful = "Authentication successful.";
inline constexpr std::string_view kTokenInvalidOrExpired = "Token is invalid or expired.";

enum class CloseCode : std::uint16_t {
    normal = 1000,
    going_away = 1001,
    policy = 1008,
    server_error = 1011,
};

// One accepted WebSocket connection, as the transport offers it. Sends are queued; close() sends
// the close frame after what is queued.
class ChannelConnection {
  public:
    ChannelConnection() = default;
    ChannelConnection(const ChannelConnection&) = delete;
    ChannelConnection& operator=(const ChannelConnection&) = delete;
    ChannelConnection(ChannelConnection&&) = delete;
    ChannelConnection& operator=(ChannelConnection&&) = delete;
    virtual ~ChannelConnection() = default;

    virtual void send_text(std::string text) = 0;
    virtual void close(CloseCode code, std::string reason) = 0;
};

class ChannelSession;

struct Channel {
    std::string name;
    bool token_handshake = true;
    std::function<void(ChannelSession&)> on_open;  // after the handshake, if there is one
    std::function<void(ChannelSession&, std::string_view text)> on_text;
    std::function<void(ChannelSession&)> on_close;  // the connection ended
};

// One client on one channel, from the accepted upgrade to the end of the connection. Registers
// itself with the state's channel registry for its lifetime.
class ChannelSession {
  public:
    ChannelSession(State& state, const Channel& channel,
                   std::shared_ptr<ChannelConnection> connection);
    ChannelSession(const ChannelSession&) = delete;
    ChannelSession& operator=(const ChannelSession&) = delete;
    ChannelSession(ChannelSession&&) = delete;
    ChannelSession& operator=(ChannelSession&&) = delete;
    ~ChannelSession();

    // Called by the transport.
    void received(std::string_view text);
    void closed();

    [[nodiscard]] State& state() { return state_; }
    [[nodiscard]] const Channel& channel() const { return channel_; }
    // The signed-in account once the token handshake succeeded.
    [[nodiscard]] const std::optional<Account>& account() const { return account_; }
    // The sign-in session (sessions.h) of the handshake's token, when it has one.
    [[nodiscard]] std::optional<std::int64_t> sign_in_session() const { return sign_in_session_; }
    // The accepted first frame (an object; null before the handshake or without one).
    [[nodiscard]] const Json& greeting() const { return greeting_; }

    void send(std::string text);
    void send(const Json& message) { send(message.dump()); }
    void close(CloseCode code, std::string reason);

  private:
    void authenticate(std::string_view first_frame);
    void start();

    State& state_;
    const Channel& channel_;
    std::shared_ptr<ChannelConnection> connection_;
    std::optional<Account> account_;
    std::optional<std::int64_t> sign_in_session_;
    Json greeting_;
    bool started_ = false;  // on_open ran; on_close is owed
    bool closing_ = false;  // closed by either side: nothing more is sent or handled
};

class ChannelRegistry {
  public:
    // Throws std::logic_error for a name that is taken or not one path segment.
    void add(Channel channel);
    [[nodiscard]] const Channel* find(std::string_view name) const;

    // The open sessions of a channel, e.g. to push an event from a REST handler.
    [[nodiscard]] std::vector<ChannelSession*> sessions(std::string_view channel) const;
    // Those of them signed in as `account_id`.
    [[nodiscard]] std::vector<ChannelSession*> sessions(std::string_view channel,
                                                        std::int64_t account_id) const;

    // Sends `text` to every session of `channel` (only those of `account_id` when given) that
    // passed its handshake; how many got it.
    std::size_t send(std::string_view channel, const std::string& text,
                     std::optional<std::int64_t> account_id = std::nullopt) const;
    std::size_t send_to_account(std::string_view channel, std::int64_t account_id,
                                const Json& message) const {
        return send(channel, message.dump(), account_id);
    }
    // Closes every session of `channel` (all channels when empty); how many.
    std::size_t close_all(std::string_view channel, CloseCode code,
                          const std::string& reason) const;
    // Closes, with `policy`, every channel session whose sign-in session has ended (signed out,
    // closed from another device): its token no longer speaks for anyone. How many.
    std::size_t close_ended_sign_ins(Database& db) const;

  private:
    friend class ChannelSession;

    std::deque<Channel> channels_;  // a deque keeps the sessions' references valid
    std::vector<ChannelSession*> open_;
};

// A session on the named channel, or nothing when there is no such channel.
[[nodiscard]] std::unique_ptr<ChannelSession> open_channel(
    State& state, std::string_view name, std::shared_ptr<ChannelConnection> connection);

}  // namespace corvexa::devserver
