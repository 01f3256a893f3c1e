#include "net/channel_address.h"

namespace corvexa::net {

std::string channel_address(std::string_view api_server, std::string_view channel) {
    constexpr std::string_view kHttps = "https://";
    constexpr std::string_view kHttp = "http://";
    std::string address;
    if (api_server.starts_with(kHttps)) {
        address = "wss://";
        api_server.remove_prefix(kHttps.size());
    } else {
        address = "ws://";
        if (api_server.starts_with(kHttp)) {
            api_server.remove_prefix(kHttp.size());
        }
    }
    return address.append(api_server).append("/ws/").append(channel).append("/");
}

}  // namespace corvexa::net
