#include "core_bridge_endpoint.h"

#include <QMetaObject>
#include <QPointer>
#include <future>

#include "bridge/dispatcher.h"
#include "bridge/update_hub.h"

namespace corvexa::host {

struct CoreBridgeEndpoint::Connection {
    std::unique_ptr<bridge::Dispatcher> dispatcher;
    bridge::UpdateHub::Subscription updates;
};

namespace {

// Runs `work` on the core's loop and waits for it.
template <class Work>
void run_on_loop_and_wait(app::CoreRuntime& core, Work work) {
    std::promise<void> done;
    asio::post(core.executor(), [&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

}  // namespace

// A new session on the loop: the previous one's calls are cancelled, so everything they opened
// in the core ends, and it sends nothing any more.
void CoreBridgeEndpoint::start_session(Connection& connection, app::CoreRuntime& core,
                                       const std::function<void(const std::string&)>& to_page) {
    if (connection.dispatcher) {
        connection.dispatcher->close();
    }
    connection.dispatcher = std::make_unique<bridge::Dispatcher>(
        core.executor(), core.methods(), [to_page](std::string text) { to_page(text); },
        core.lifetime());
}

CoreBridgeEndpoint::CoreBridgeEndpoint(app::CoreRuntime& core, QObject* parent)
    : QObject(parent), core_(core), connection_(std::make_shared<Connection>()) {
    // Texts for the page cross to the Qt thread; once this object is gone they are dropped.
    QPointer<CoreBridgeEndpoint> self(this);
    to_page_ = [self](const std::string& text) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, text = QString::fromStdString(text)] {
                if (self) {
                    emit self->message(text);
                }
            },
            Qt::QueuedConnection);
    };
    run_on_loop_and_wait(core_, [this] {
        start_session(*connection_, core_, to_page_);
        connection_->updates = core_.updates().subscribe(to_page_);
    });
}

void CoreBridgeEndpoint::beginPage() {
    asio::post(core_.executor(), [connection = connection_, &core = core_, to_page = to_page_] {
        start_session(*connection, core, to_page);
    });
}

CoreBridgeEndpoint::~CoreBridgeEndpoint() {
    run_on_loop_and_wait(core_, [connection = connection_] {
        connection->updates.reset();
        if (connection->dispatcher) {
            connection->dispatcher->close();
            connection->dispatcher.reset();
        }
    });
}

void CoreBridgeEndpoint::send(const QString& text) {
    asio::post(core_.executor(), [connection = connection_, text = text.toStdString()] {
        if (connection->dispatcher) {
            connection->dispatcher->receive(text);
        }
    });
}

}  // namespace corvexa::host
