/*
 * Parses the devserver's argument list into Options, a help request or an error message, in a
 * single pass. Flags without values are handled first, and every other name takes the next
 * argument as its value, whatever that argument looks like. Checks that involve more than one flag
 * run after the loop, so flag order on the line does not matter. When a flag is repeated, its last
 * value wins.
 */
#include "devserver/options.h"

#include <charconv>

namespace corvexa::devserver {
namespace {

template <class Integer>
std::optional<Integer> parse_integer(std::string_view text) {
    Integer value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string_view usage() {
    return "usage: corvexa-devserver [--port N] (--data-dir DIR | --memory) [--dev-control]\n"
           "                         [--access-ttl SECONDS] [--refresh-ttl SECONDS]\n"
           "                         [--tls-cert FILE --tls-key FILE]\n"
           "  --port N             port on 127.0.0.1 (default 8787; 0 picks a free one)\n"
           "  --data-dir DIR       keep the database in DIR/devserver.sqlite3\n"
           "  --memory             keep the database in memory\n"
           "  --dev-control        serve the /dev/ control endpoints and test channels\n"
           "  --access-ttl S       access token lifetime (default 300)\n"
           "  --refresh-ttl S      refresh token lifetime (default 2592000, 30 days)\n"
           "  --tls-cert F, --tls-key F   serve HTTPS/WSS with this PEM certificate and key\n";
}

CommandLine parse_command_line(std::span<const std::string_view> arguments) {
    Options options;
    bool memory = false;
    std::optional<std::filesystem::path> certificate;
    std::optional<std::filesystem::path> private_key;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto name = arguments[i];
        // Help returns at once, so errors later on the line are not reported; an error earlier on
        // the line has already returned.
        if (name == "--help" || name == "-h") {
            return HelpRequested{};
        }
        if (name == "--memory") {
            memory = true;
            continue;
        }
        if (name == "--dev-control") {
            options.dev_control = true;
            continue;
        }
        // A name with nothing after it: "--port" at the end needs a value, while a bare "foo" is
        // reported as unknown.
        if (i + 1 == arguments.size()) {
            return name.starts_with("--") ? std::string(name) + " needs a value"
                                          : "unknown argument " + std::string(name);
        }
        // The value is taken unchecked, so "--data-dir --memory" names a directory called
        // "--memory".
        const auto value = arguments[++i];
        if (name == "--port") {
            const auto port = parse_integer<std::uint16_t>(value);
            if (!port) {
                return "--port takes a number from 0 to 65535";
            }
            options.port = *port;
        } else if (name == "--data-dir") {
            options.data_dir = std::filesystem::path(value);
        } else if (name == "--access-ttl" || name == "--refresh-ttl") {
            const auto seconds = parse_integer<std::int64_t>(value);
            // Zero is accepted as a lifetime; negatives are refused.
            if (!seconds || *seconds < 0) {
                return std::string(name) + " takes a number of seconds";
            }
            (name == "--access-ttl" ? options.access_ttl : options.refresh_ttl) =
                std::chrono::seconds(*seconds);
        } else if (name == "--tls-cert") {
            certificate = std::filesystem::path(value);
        } else if (name == "--tls-key") {
            private_key = std::filesystem::path(value);
        } else {
            return "unknown argument " + std::string(name);
        }
    }

    // Exactly one storage choice is allowed: giving both --memory and --data-dir, or neither, is
    // an error.
    if (memory == options.data_dir.has_value()) {
        return "give either --data-dir DIR or --memory";
    }
    // A certificate without its key, or a key without its certificate, is refused; TLS is set up
    // only when both are given.
    if (certificate.has_value() != private_key.has_value()) {
        return "--tls-cert and --tls-key go together";
    }
    if (certificate) {
        options.tls = TlsFiles{.certificate = *certificate, .private_key = *private_key};
    }
    return options;
}

}  // namespace corvexa::devserver
