// corvexa-devserver: the local stand-in for the service backend (see options.h for its command
// line). Prints "corvexa-devserver listening on <url>" once it accepts connections.
//
// "--demo" (with --data-dir; for a local run): the demo accounts are seeded into the database
// before it is served, and standard output says how to sign in (demo_seed.h).
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/clock.h"
#include "devserver/db.h"
#include "devserver/demo_seed.h"
#include "devserver/devserver.h"
#include "devserver/file_store.h"
#include "devserver/log.h"
#include "devserver/schema.h"

namespace {

constexpr std::string_view kDemoOption = "--demo";

// Seeds the database file and the storage folder the server is about to open. The demo's links
// name the port given (8787 when any free port was asked for: the demo is meant for that one).
void seed_demo_database(const std::filesystem::path& data_dir, std::uint16_t port) {
    using namespace corvexa::devserver;
    constexpr std::uint16_t kDefaultPort = 8787;
    std::filesystem::create_directories(data_dir);
    Database db = Database::open_file(data_dir / "devserver.sqlite3");
    create_schema(db);
    FileStore files(data_dir / "storage");
    files.set_public_base("http://media.test-api.localhost:" +
                          std::to_string(port == 0 ? kDefaultPort : port));
    seed_demo(db, files, unix_now());
}

}  // namespace

int main(int argc, char** argv) {
    using namespace corvexa::devserver;
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto demo_option = std::ranges::find(arguments, kDemoOption);
    const bool demo = demo_option != arguments.end();
    if (demo) {
        arguments.erase(demo_option);
    }
    const auto command_line = parse_command_line(arguments);
    if (std::holds_alternative<HelpRequested>(command_line)) {
        std::fputs(usage().data(), stdout);
        std::fputs("  --demo               with --data-dir: seed the demo accounts first\n",
                   stdout);
        return 0;
    }
    if (const auto* error = std::get_if<std::string>(&command_line)) {
        log_line("corvexa-devserver: " + *error);
        std::fputs(usage().data(), stderr);
        return 2;
    }
    const auto& options = std::get<Options>(command_line);
    if (demo && !options.data_dir) {
        log_line("corvexa-devserver: --demo needs --data-dir");
        return 2;
    }
    try {
        if (demo) {
            seed_demo_database(*options.data_dir, options.port);
        }
        DevServer server(options);
        const auto ready = "corvexa-devserver listening on " + server.base_url() + "\n";
        std::fputs(ready.c_str(), stdout);
        if (demo) {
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
