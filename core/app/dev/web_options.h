// The command line of corvexa-web.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace corvexa::web {

struct WebOptions {
    std::uint16_t port = 0;                         // 0: any free port
    std::optional<std::filesystem::path> data_dir;  // for the subsystems that keep data
    std::optional<std::filesystem::path> ui_dist;   // serve the UI from here, not the build
};

struct ShowHelp {};

struct CommandLineError {
    std::string message;
};

inline constexpr std::string_view usage_text =
    "usage: corvexa-web [--port N] [--data-dir DIR] [--ui-dist DIR]\n"
    "  --port N        listen on 127.0.0.1:N (default: a free port)\n"
    "  --data-dir DIR  folder of the client's data (default: ~/.local/share/com.corvexa.corvexaapp/web)\n"
    "  --ui-dist DIR   serve the web UI from this folder (a vite build output)\n"
    "                  instead of the one built into the program\n";

// Accepts "--name value" and "--name=value". `arguments` excludes the program name.
[[nodiscard]] std::variant<WebOptions, ShowHelp, CommandLineError> parse_web_options(
    std::span<const std::string_view> arguments);

}  // namespace corvexa::web
