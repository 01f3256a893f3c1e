// The command line of corvexa-web.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "net/api_port.h"
#include "net/api_settings.h"

namespace corvexa::web {

struct WebOptions {
    std::uint16_t port = 0;                         // 0: any free port
    std::optional<std::filesystem::path> data_dir;  // for the subsystems that keep data
    std::optional<std::filesystem::path> ui_dist;   // serve the UI from here, not the build
    std::optional<std::uint16_t> api_port;          // the local service's port, not the build's
    bool test_hooks = false;                        // the dev.* methods of browser tests
    std::optional<std::filesystem::path> downloads_dir;  // files the core saves go here
    std::optional<std::filesystem::path> open_file;      // the answer of every open-file dialog
};

struct ShowHelp {};

struct CommandLineError {
    std::string message;
};

inline constexpr std::string_view usage_text =
    "usage: corvexa-web [--port N] [--data-dir DIR] [--ui-dist DIR] [--api-port N] [--test-hooks]\n"
    "                   [--downloads-dir DIR] [--open-file FILE]\n"
    "  --port N        listen on 127.0.0.1:N (default: a free port)\n"
    "  --data-dir DIR  folder of the client's data (default: "
    "~/.local/share/com.corvexa.corvexaapp/web)\n"
    "  --ui-dist DIR   serve the web UI from this folder (a vite build output)\n"
    "                  instead of the one built into the program\n"
    "  --api-port N    talk to the local service (devserver) on port N of the build's\n"
    "                  *.localhost servers\n"
    "  --test-hooks    add the dev.* methods browser tests use to read and write the store\n"
    "  --downloads-dir DIR  save files the core writes (key backup) into DIR at once, as a\n"
    "                  browser's downloads do, instead of answering no save dialog\n"
    "  --open-file FILE  answer every open-file dialog (contacts import) with FILE while it\n"
    "                  exists, as if the person picked it; while it does not, as cancelled\n";

// `settings` with every server's port replaced by `port` (scheme and host kept).
using net::with_api_port;

// Accepts "--name value" and "--name=value". `arguments` excludes the program name.
[[nodiscard]] std::variant<WebOptions, ShowHelp, CommandLineError> parse_web_options(
    std::span<const std::string_view> arguments);

}  // namespace corvexa::web
