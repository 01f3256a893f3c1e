// The realtime channels: the four socket kinds (which server, which token, which first frame) and
// the channel names with the kind each uses.
//
// | kind             | server                     | token  | first frame after every open      |
// | mainSocket       | resolved (custom honoured) | chosen | {"token": t}                      |
// | blogSocket       | resolved                   | chosen | {"token": t, "blog_id": id}       |
// | timelineSocket   | resolved                   | chosen | {"token": t, "tags_list": [tags]} |
// | publicSocket     | built-in servers only      | none   | nothing                           |
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/client_kind.h"

namespace corvexa::net {

enum class SocketKind { Main, Blog, Timeline, Public };

struct SocketKindTraits {
    std::string_view name;  // "mainSocket"
    ServerChoice server;    // Resolved or BuiltIn
    bool needs_token;
    std::string_view no_token_log;
};

[[nodiscard]] constexpr SocketKindTraits traits_of(SocketKind kind) {
    switch (kind) {
        case SocketKind::Main:
            return {"mainSocket", ServerChoice::Resolved, true,
                    "Access token is not available for mainSocket()"};
        case SocketKind::Blog:
            return {"blogSocket", ServerChoice::Resolved, true,
                    "Access token is not available for blogSocket()"};
        case SocketKind::Timeline:
            return {"timelineSocket", ServerChoice::Resolved, true,
                    "Access token is not available for timelineSocket()"};
        case SocketKind::Public:
            return {"publicSocket", ServerChoice::BuiltIn, false, ""};
    }
    return {"publicSocket", ServerChoice::BuiltIn, false, ""};
}

struct ChannelName {
    std::string_view name;
    SocketKind kind;
};

// Every channel the client opens, and who opens it.
inline constexpr std::array kChannelNames{
    ChannelName{"messages", SocketKind::Main},                // chat screen
    ChannelName{"comments", SocketKind::Main},                // post screen
    ChannelName{"counters", SocketKind::Main},                // root screen
    ChannelName{"call", SocketKind::Main},                    // call screen
    ChannelName{"new-feed-posts", SocketKind::Main},          // blogs feed
    ChannelName{"new-moments", SocketKind::Main},             // moments screen
    ChannelName{"new-blog-posts", SocketKind::Blog},          // blog screen
    ChannelName{"new-timeline-items", SocketKind::Timeline},  // timeline screens
    ChannelName{"qr-login", SocketKind::Public},              // sign-in screen
};

// The kind of a known channel; nothing for any other name.
[[nodiscard]] std::optional<SocketKind> socket_kind_of(std::string_view channel);

// What a channel is opened with: its name, and the argument its kind's first frame carries.
struct ChannelRequest {
    std::string name;
    nlohmann::json blog_id;              // new-blog-posts
    std::vector<std::string> tags_list;  // new-timeline-items
};

// The JSON text sent after every open, with the token of the moment the channel was opened;
// nothing for publicSocket.
[[nodiscard]] std::optional<std::string> first_frame(SocketKind kind, const std::string& token,
                                                     const ChannelRequest& request);

// The server's plain-text control frames.
inline constexpr std::string_view kAuthenticationSuccessfulFrame = "Authentication successful.";
inline constexpr std::string_view kTokenInvalidFrame = "Token is invalid or expired.";
inline constexpr std::string_view kEmptyListFrame = "[]";

// Whether `frame` is one of the server's control frames. On every channel they are dropped before
// any handler: never JSON-parsed, never handed to a screen. (A "Token is invalid or expired." or
// "[]" on the messages, comments or qr-login channel would otherwise fail the frame's JSON reading,
// or be taken for a client id.)
[[nodiscard]] bool is_control_frame(std::string_view frame);

}  // namespace corvexa::net
