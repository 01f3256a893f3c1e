#include "devserver/devserver.h"

#include "devserver/dispatcher.h"
#include "devserver/schema.h"
#include "devserver/server.h"
#include "devserver/state.h"

namespace corvexa::devserver {
namespace {

Database open_database(const Options& options) {
    if (!options.data_dir) {
        return Database::open_in_memory();
    }
    std::filesystem::create_directories(*options.data_dir);
    return Database::open_file(*options.data_dir / "devserver.sqlite3");
}

// Under the data folder when there is one; else a temporary folder removed when the server goes.
FileStore open_file_store(const Options& options) {
    return options.data_dir ? FileStore(*options.data_dir / "storage") : FileStore();
}

State make_state(const Options& options) {
    auto db = open_database(options);
    create_schema(db);
    return State{.db = std::move(db),
                 .lifetimes = {.access = options.access_ttl, .refresh = options.refresh_ttl},
                 .files = open_file_store(options)};
}

}  // namespace

// Declared in this order so that the server (and the sessions its connections own) goes first.
struct DevServer::Impl {
    explicit Impl(const Options& options)
        : state(make_state(options)),
          dispatcher(state, options.dev_control),
          server(dispatcher, options.port, options.tls),
          tls(options.tls.has_value()) {
        // Links name the storage's public host on this server's own port (*.localhost reaches
        // 127.0.0.1).
        state.files.set_public_base(std::string(tls ? "https" : "http") +
                                    "://media.test-api.localhost:" + std::to_string(server.port()));
    }

    State state;
    Dispatcher dispatcher;
    Server server;
    bool tls;
};

DevServer::DevServer(const Options& options) : impl_(std::make_unique<Impl>(options)) {}

DevServer::~DevServer() = default;

std::uint16_t DevServer::port() const {
    return impl_->server.port();
}

std::string DevServer::base_url() const {
    return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}

void DevServer::run() {
    impl_->server.run(false);
}

void DevServer::run_until_signalled() {
    impl_->server.run(true);
}

void DevServer::stop() {
    impl_->server.stop();
}

}  // namespace corvexa::devserver
