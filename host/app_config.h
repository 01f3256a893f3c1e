// Fixed configuration of the desktop host.
#pragma once

#include <string_view>

namespace corvexa::host {

struct WindowConfig {
    std::string_view label;
    std::string_view title;
    std::string_view start_page;
    int inner_width;
    int inner_height;
};

struct AppConfig {
    std::string_view product_name;
    std::string_view version;
    // Names the per-user data folder that holds the web view's profile and the client's store.
    std::string_view application_id;
    WindowConfig main_window;
};

inline constexpr AppConfig kAppConfig{
    .product_name = "Corvexa",
    .version = "2.10.7",
    .application_id = "com.corvexa.corvexaapp",
    .main_window =
        {
            .label = "main",
            .title = "Corvexa",
            .start_page = "index.html",
            .inner_width = 415,
            .inner_height = 900,
        },
};

// The custom scheme and origin the UI is served from: app://corvexa/...
inline constexpr std::string_view kAssetScheme = "app";
inline constexpr std::string_view kAssetHost = "corvexa";

// The persistent web view profile kept in the data folder.
inline constexpr std::string_view kWebProfileName = "main";

}  // namespace corvexa::host
