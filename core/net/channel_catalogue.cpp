/*
 * socket_kind_of looks channels up in kChannelNames by exact name. first_frame serialises the
 * token together with the kind's argument: blog_id as the JSON it was given, tags_list as a string
 * array. is_control_frame matches the three control frames by exact text only.
 */
#include "net/channel_catalogue.h"

#include <algorithm>

namespace corvexa::net {

std::optional<SocketKind> socket_kind_of(std::string_view channel) {
    const auto found = std::ranges::find(kChannelNames, channel, &ChannelName::name);
    if (found == kChannelNames.end()) {
        return std::nullopt;
    }
    return found->kind;
}

std::optional<std::string> first_frame(SocketKind kind, const std::string& token,
                                       const ChannelRequest& request) {
    switch (kind) {
        case SocketKind::Main:
            return nlohmann::json{{"token", token}}.dump();
        case SocketKind::Blog:
            return nlohmann::json{{"token", token}, {"blog_id", request.blog_id}}.dump();
        case SocketKind::Timeline:
            return nlohmann::json{{"token", token}, {"tags_list", request.tags_list}}.dump();
        case SocketKind::Public:
            return std::nullopt;
    }
    // Reached only when kind holds a value outside the enum's four.
    return std::nullopt;
}

bool is_control_frame(std::string_view frame) {
    return frame == kAuthenticationSuccessfulFrame || frame == kTokenInvalidFrame ||
           frame == kEmptyListFrame;
}

}  // namespace corvexa::net
