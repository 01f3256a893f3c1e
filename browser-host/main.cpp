// corvexa-web: the core behind a loopback HTTP + WebSocket server, so the web UI runs in a plain
// browser against the real core (development and browser tests).
#include "base/asio.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <future>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/core_runtime.h"
#include "base/open_file.h"
#include "bridge/dev_server.h"
#include "bridge/directory_files.h"
#include "bridge/launch_secret.h"
#include "counters/realtime_methods.h"
#include "crypto/hex.h"
#include "crypto/random.h"
#include "embedded_files.h"
#include "keys/save_file.h"
#include "store/durable_file.h"
#include "test_hooks.h"
#include "web_options.h"

namespace corvexa::web {
namespace {

// Exit code for a command line that cannot be used or a UI source that is missing; main and run
// both return it.
constexpr int exit_usage = 2;
// Exit code when the data folder cannot be made or the server coroutine ends with an exception.
constexpr int exit_failure = 1;

// Without --data-dir the client's data goes next to the desktop client's, in its own folder.
std::filesystem::path default_data_dir() {
    // A set but empty XDG_DATA_HOME counts as unset and falls through to HOME.
    if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home != nullptr && *data_home) {
        return std::filesystem::path(data_home) / "com.corvexa.corvexaapp" / "web";
    }
    // With neither variable set, the path is relative to the working directory, under
    // ./.local/share.
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : ".") /
           ".local/share/com.corvexa.corvexaapp/web";
}

// Where the UI's files come from; nullopt after printing why there is none.
std::optional<bridge::FileSource> ui_files(const WebOptions& options) {
    // Without --ui-dist the embedded table is the only source, and a build without one prints why
    // and yields nullopt.
    if (!options.ui_dist) {
        auto embedded = embedded_file_source();
        if (!embedded) {
            std::cerr << "corvexa-web: this build embeds no web UI; pass --ui-dist DIR\n";
        }
        return embedded;
    }
    std::error_code error;
    // The error_code overload does not throw, so a missing or unreadable path just makes
    // is_directory false and is reported as not a directory.
    if (!std::filesystem::is_directory(*options.ui_dist, error)) {
        std::cerr << "corvexa-web: --ui-dist is not a directory: " << options.ui_dist->string()
                  << "\n";
        return std::nullopt;
    }
    return bridge::directory_file_source(*options.ui_dist);
}

// Serves until SIGINT or SIGTERM.
Task<int> serve(asio::io_context::executor_type executor, const bridge::MethodRegistry& registry,
                bridge::UpdateHub& updates, bridge::DevServerOptions server_options) {
    // Copied before server_options is moved into start_dev_server, so the secret can still be
    // printed afterwards.
    const std::string launch_secret = server_options.launch_secret;
    asio::signal_set signals(executor, SIGINT, SIGTERM);
    bridge::DevServer server =
        bridge::start_dev_server(executor, registry, updates, std::move(server_options));
    // Built from the port the server reports, so with --port 0 the printed address carries the
    // port actually bound.
    const std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    std::cout << "corvexa-web listening on " << address << std::endl;
    // The page's address hands it the launch secret; only whoever started the program sees it.
    std::cout << "corvexa-web page: " << address << "?" << bridge::page_secret_parameter << "="
              << launch_secret << std::endl;
    // Suspends until SIGINT or SIGTERM arrives; only then is the server stopped and 0 returned as
    // the exit code.
    co_await signals.async_wait(asio::use_awaitable);
    server.stop();
    co_return 0;
}

// 32 random bytes in hex, new for every start.
std::string new_launch_secret() {
    // 32 bytes give 64 hex characters, the length the program test checks.
    constexpr std::size_t kSecretBytes = 32;
    return crypto::to_hex(crypto::random_bytes(kSecretBytes));
}

int run(const WebOptions& options) {
    auto files = ui_files(options);
    if (!files) {
        return exit_usage;
    }
    // value_or takes its argument by value, so default_data_dir runs even when --data-dir is
    // given.
    const std::filesystem::path data_dir = options.data_dir.value_or(default_data_dir());
    try {
        // Failure here ends the run with exit_failure before the core is built.
        store::ensure_private_directory(data_dir);
    } catch (const std::exception& failure) {
        std::cerr << "corvexa-web: cannot create the data folder " << data_dir.string() << ": "
                  << failure.what() << "\n";
        return exit_failure;
    }
    std::optional<net::ApiSettings> api_settings;
    if (options.api_port) {
        // Only with --api-port are the build's settings rebuilt with that port; otherwise
        // api_settings is passed empty.
        api_settings = with_api_port(net::build_api_settings(), *options.api_port);
    }
    app::CoreRuntime core(
        {.data_dir = data_dir,
         .api_settings = std::move(api_settings),
         .add_methods =
             options.test_hooks ? add_development_methods : counters::add_raw_channel_methods,
         .host = {.save_file = keys::folder_save_file_picker(options.downloads_dir),
                  .open_file = fixed_open_file_picker(options.open_file)}});
    // serve runs on the core's executor, and use_future lets this thread block in get until the
    // coroutine returns or throws.
    auto finished =
        asio::co_spawn(core.executor(),
                       serve(core.executor(), core.methods(), core.updates(),
                             bridge::DevServerOptions{.port = options.port,
                                                      .files = std::move(*files),
                                                      .launch_secret = new_launch_secret()}),
                       asio::use_future);
    try {
        // get rethrows any exception that escaped serve, which is then printed and turned into
        // exit_failure.
        return finished.get();
    } catch (const std::exception& failure) {
        std::cerr << "corvexa-web: " << failure.what() << "\n";
        return exit_failure;
    }
}

}  // namespace
}  // namespace corvexa::web

int main(int argc, char** argv) {
    using namespace corvexa::web;
    // Skips argv[0], since parse_web_options expects the arguments without the program name.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto parsed = parse_web_options(arguments);
    // Parsing stops at the first help flag or error, so help is shown only when --help comes
    // before any bad argument.
    if (std::holds_alternative<ShowHelp>(parsed)) {
        std::cout << usage_text;
        return 0;
    }
    if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
        std::cerr << "corvexa-web: " << error->message << "\n" << usage_text;
        return exit_usage;
    }
    return run(std::get<WebOptions>(parsed));
}
