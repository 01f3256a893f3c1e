// The host's end of the bridge: the page's QWebChannel object `core`. Texts from the page go to
// a bridge dispatcher on the core's loop; answers and updates come back to the Qt thread and
// leave through the `message` signal.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "app/core_runtime.h"

namespace corvexa::host {

class CoreBridgeEndpoint : public QObject {
    Q_OBJECT
  public:
    explicit CoreBridgeEndpoint(app::CoreRuntime& core, QObject* parent = nullptr);
    CoreBridgeEndpoint(const CoreBridgeEndpoint&) = delete;
    CoreBridgeEndpoint& operator=(const CoreBridgeEndpoint&) = delete;
    CoreBridgeEndpoint(CoreBridgeEndpoint&&) = delete;
    CoreBridgeEndpoint& operator=(CoreBridgeEndpoint&&) = delete;
    // Closes the connection on the core's loop (its calls are cancelled) and waits for that.
    ~CoreBridgeEndpoint() override;

  public slots:
    // One JSON-RPC text from the page.
    void send(const QString& text);

  signals:
    // One JSON-RPC text for the page.
    void message(const QString& text);

  private:
    struct Connection;

    app::CoreRuntime& core_;
    // Created, used and destroyed on the core's loop.
    std::shared_ptr<Connection> connection_;
};

}  // namespace corvexa::host
