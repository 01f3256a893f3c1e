/*
 * Parses corvexa-web's arguments left to right into WebOptions and stops at the first help flag or
 * error. parse_port is the shared check for both port options.
 */
#include "web_options.h"

#include <charconv>
#include <limits>

namespace corvexa::web {
namespace {

std::optional<std::uint16_t> parse_port(std::string_view text) {
    unsigned value = 0;
    // from_chars into unsigned rejects an empty string and a leading '-', and stops at the first
    // non-digit.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text such as "80x", and the range check refuses 65536; a
    // number too large for unsigned is reported as an error too.
    if (error != std::errc() || end != text.data() + text.size() ||
        value > std::numeric_limits<std::uint16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::variant<WebOptions, ShowHelp, CommandLineError> parse_web_options(
    std::span<const std::string_view> arguments) {
    WebOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view name = arguments[i];
        if (name == "--help" || name == "-h") {
            return ShowHelp{};
        }
        if (name == "--test-hooks") {
            options.test_hooks = true;
            continue;
        }
        std::optional<std::string_view> value;
        // "--name=value" splits at the first '='; otherwise the next argument is taken as the
        // value whatever it is, even another option.
        if (const auto equals = name.find('='); equals != std::string_view::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        }
        // The name is checked only after a value is taken, so "--verbose x" is reported as unknown
        // option --verbose; a bare word such as "8080" ends here as well.
        if (name != "--port" && name != "--data-dir" && name != "--ui-dist" &&
            name != "--api-port" && name != "--downloads-dir" && name != "--open-file") {
            return CommandLineError{"unknown option " + std::string(name)};
        }
        // A last option with nothing after it, or "--port=", has no usable value.
        if (!value || value->empty()) {
            return CommandLineError{std::string(name) + " needs a value"};
        }
        if (name == "--port") {
            const auto port = parse_port(*value);
            if (!port) {
                return CommandLineError{"--port needs a number from 0 to 65535"};
            }
            options.port = *port;
        } else if (name == "--api-port") {
            const auto port = parse_port(*value);
            // 0 is allowed for --port, meaning any free port, but not for --api-port.
            if (!port || *port == 0) {
                return CommandLineError{"--api-port needs a number from 1 to 65535"};
            }
            options.api_port = *port;
        } else if (name == "--data-dir") {
            options.data_dir = std::filesystem::path(*value);
        } else if (name == "--downloads-dir") {
            options.downloads_dir = std::filesystem::path(*value);
        } else if (name == "--open-file") {
            options.open_file = std::filesystem::path(*value);
        } else {
            options.ui_dist = std::filesystem::path(*value);
        }
    }
    return options;
}

}  // namespace corvexa::web
