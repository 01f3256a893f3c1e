/*
 * Rewrites every server address in a copy of the settings to name one port, keeping each scheme,
 * host and path. Each of the five always-present servers goes through with_port, and the meeting
 * server does too when it is set. The changed copy is returned.
 */
#include "net/api_port.h"

#include <string>

namespace corvexa::net {
namespace {

std::string with_port(const std::string& url, std::uint16_t port) {
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string::npos) {
        return url;
    }
    const std::size_t host_start = scheme_end + 3;
    const std::size_t host_end = url.find_first_of(":/", host_start);
    const std::size_t path_start = url.find('/', host_start);
    return url.substr(0, host_end == std::string::npos ? url.size() : host_end) + ":" +
           std::to_string(port) + (path_start == std::string::npos ? "" : url.substr(path_start));
}

}  // namespace

ApiSettings with_api_port(ApiSettings settings, std::uint16_t port) {
    for (std::string* server :
         {&settings.primary_api_server, &settings.secondary_api_server,
          &settings.file_storage_server, &settings.distributed_file_storage_server,
          &settings.file_public_server}) {
        *server = with_port(*server, port);
    }
    if (!settings.meeting_server.empty()) {
        settings.meeting_server = with_port(settings.meeting_server, port);
    }
    return settings;
}

}  // namespace corvexa::net
