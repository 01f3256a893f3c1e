#include "run.h"

#include <QApplication>
#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include <QStandardPaths>

#include "app/core_runtime.h"
#include "app_context.h"
#include "asset_scheme_handler.h"
#include "big_stack_thread.h"
#include "main_window.h"
#include "net/api_port.h"
#include "open_file_dialog.h"
#include "save_file_dialog.h"
#include "smoke_probe.h"
#include "store/durable_file.h"
#include "web_channel.h"
#include "web_profile.h"

namespace corvexa::host {
namespace {

QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The context is large: it is built on its own thread with an 8 MiB stack.
std::optional<AppContext> build_context_or_report() {
    std::optional<AppContext> context;
    std::string failure;
    const auto outcome = run_on_big_stack(kContextStackSize, [&] {
        try {
            context = build_app_context();
        } catch (const std::exception& error) {
            failure = error.what();
        }
    });
    if (outcome == BigStackOutcome::ThreadNotCreated) {
        std::fputs("fatal: unable to create thread with 8MiB stack\n", stderr);
        return std::nullopt;
    }
    if (!context) {
        std::fprintf(stderr, "fatal: error while building the application context: %s\n",
                     failure.c_str());
    }
    return context;
}

// The path to open instead of the start page, given as "--smoke-test /some/path".
std::optional<QString> smoke_test_path(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) == kSmokeTestOption) {
            return QString::fromUtf8(argv[i + 1]);
        }
    }
    return std::nullopt;
}

bool has_option(int argc, char** argv, std::string_view option) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == option) {
            return true;
        }
    }
    return false;
}

// "--api-port N": the servers of the build on port N of their hosts, for a local devserver on a
// port of its own (tests). A production build ignores it.
std::optional<net::ApiSettings> api_settings_option(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) != kApiPortOption) {
            continue;
        }
        const std::string_view value(argv[i + 1]);
        unsigned port = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
        if (error != std::errc() || end != value.data() + value.size() || port == 0 ||
            port > 65535) {
            std::fputs("--api-port needs a number from 1 to 65535; using the build's servers\n",
                       stderr);
            return std::nullopt;
        }
        const net::ApiSettings build = net::build_api_settings();
        if (build.production_build) {
            std::fputs("--api-port is refused in a production build\n", stderr);
            return std::nullopt;
        }
        return net::with_api_port(build, static_cast<std::uint16_t>(port));
    }
    return std::nullopt;
}

}  // namespace

int run(int argc, char** argv) {
    const std::optional<AppContext> context = build_context_or_report();
    if (!context) {
        return kFatalExitStatus;
    }
    const AppConfig& config = *context->config;

    register_asset_scheme();
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(to_qstring(config.application_id));
    QCoreApplication::setApplicationVersion(to_qstring(config.version));
    QApplication application(argc, argv);

    // The core outlives the window and the page that talk to it.
    const QString data_folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const std::filesystem::path data_dir(data_folder.toStdString());
    // Owner-only (0700) before the core or the web profile writes anything into it.
    store::ensure_private_directory(data_dir);
    const std::optional<net::ApiSettings> api_settings = api_settings_option(argc, argv);
    // Only the meeting server the core gives the call screen gets the camera and microphone.
    const std::string meeting_server =
        api_settings ? api_settings->meeting_server : net::build_api_settings().meeting_server;
    app::CoreRuntime core(
        {.data_dir = data_dir,
         .api_settings = api_settings,
         .host = {.save_file = native_save_file_picker(), .open_file = native_open_file_picker()}});

    const std::unique_ptr<QWebEngineProfile> profile = make_web_profile(*context);
    const std::optional<QString> smoke_path = smoke_test_path(argc, argv);
    const QUrl start = ui_url(smoke_path.value_or(to_qstring(config.main_window.start_page)));
    const std::unique_ptr<QWebEngineView> window =
        make_main_window(config.main_window, *profile, start, to_qstring(meeting_server));
    PageEvents& page_events = attach_core_channel(*window->page(), core);
    if (smoke_path) {
        attach_smoke_probe(*window, page_events,
                           {.hold = has_option(argc, argv, kSmokeHoldOption)});
    }
    window->show();
    return QApplication::exec();
}

}  // namespace corvexa::host
