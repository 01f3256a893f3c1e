// The servers the API client talks to, and whether this is a production build. The app takes
// them from the build settings; tests make their own (a production build included).
#pragma once

#include <string>

namespace corvexa::net {

struct ApiSettings {
    // Health-checked in this order when no server is remembered.
    std::string primary_api_server;
    std::string secondary_api_server;
    std::string file_storage_server;
    std::string distributed_file_storage_server;
    // A production build reuses a remembered load-balanced ("api-lb") server; a test build
    // reuses a remembered "test-api" one.
    bool production_build = false;
    // The meeting server ("https://meet.example.org"); empty: calls are not configured.
    std::string meeting_server;
    // The file storage's public file address, which the links of uploaded files name.
    std::string file_public_server;
};

// The settings of this build (base/build_settings.h).
[[nodiscard]] ApiSettings build_api_settings();

}  // namespace corvexa::net
