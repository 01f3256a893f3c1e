// corvexa-devserver: the local stand-in for the service backend (see options.h for its command
// line). Prints "corvexa-devserver listening on <url>" once it accepts connections.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/demo_seed.h"
#include "devserver/devserver.h"
#include "devserver/log.h"

int main(int argc, char** argv) {
    using namespace corvexa::devserver;
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto command_line = parse_command_line(arguments);
    if (std::holds_alternative<HelpRequested>(command_line)) {
        std::fputs(usage().data(), stdout);
        return 0;
    }
    if (const auto* error = std::get_if<std::string>(&command_line)) {
        log_line("corvexa-devserver: " + *error);
        std::fputs(usage().data(), stderr);
        return 2;
    }
    try {
        DevServer server(std::get<Options>(command_line));
        const auto ready = "corvexa-devserver listening on " + server.base_url() + "\n";
        std::fputs(ready.c_str(), stdout);
        if (std::get<Options>(command_line).demo) {
            std::fputs(demo_sign_in_text().c_str(), stdout);
        }
        std::fflush(stdout);
        server.run_until_signalled();
    } catch (const std::exception& error) {
        log_line(std::string("corvexa-devserver: ") + error.what());
        return 1;
    }
    return 0;
}
