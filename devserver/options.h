// The devserver's settings and its command line:
//   corvexa-devserver [--port N] (--data-dir DIR | --memory) [--dev-control]
//                     [--access-ttl SECONDS] [--refresh-ttl SECONDS]
//                     [--tls-cert FILE --tls-key FILE]
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace corvexa::devserver {

struct TlsFiles {
    std::filesystem::path certificate;  // PEM chain
    std::filesystem::path private_key;  // PEM
};

struct Options {
    std::uint16_t port = 8787;                      // 0: any free port
    std::optional<std::filesystem::path> data_dir;  // in memory when absent
    bool dev_control = false;
    std::chrono::seconds access_ttl{300};
    std::chrono::seconds refresh_ttl{std::chrono::hours(24 * 30)};
    std::optional<TlsFiles> tls;  // plain HTTP when absent
};

struct HelpRequested {};

// Options, a request for the usage text, or the text of what is wrong.
using CommandLine = std::variant<Options, HelpRequested, std::string>;

[[nodiscard]] CommandLine parse_command_line(std::span<const std::string_view> arguments);

[[nodiscard]] std::string_view usage();

}  // namespace corvexa::devserver
