// The host's end of the bridge: the page's QWebChannel object `core`. Texts from the page go to
// a bridge dispatcher on the core's loop; answers and updates come back to the Qt thread and
// leave through the `message` signal. Each page load is a bridge session of its own: the page
// calls `beginPage` first, which ends the previous page's session (its calls, and the channels,
// periodic reloads and screens it opened in the core) and starts a new one.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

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
    // A page (first load, reload or full navigation) starts using the bridge.
    void beginPage();
    // One JSON-RPC text from the page.
    void send(const QString& text);

  signals:
    // One JSON-RPC text for the page.
    void message(const QString& text);

  private:
    struct Connection;
    static void start_session(Connection& connection, app::CoreRuntime& core,
                              const std::function<void(const std::string&)>& to_page);

    app::CoreRuntime& core_;
    // Created, used and destroyed on the core's loop.
    std::shared_ptr<Connection> connection_;
    // Carries a text to the page (from the loop to the Qt thread).
    std::function<void(const std::string&)> to_page_;
};

}  // namespace corvexa::host
