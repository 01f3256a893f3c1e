// One UI connection's JSON-RPC endpoint, whatever carries its text (WebSocket, QWebChannel).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/asio.h"
#include "base/cancellation.h"
#include "bridge/method_registry.h"

namespace corvexa::bridge {

namespace detail {
struct DispatcherState;
}  // namespace detail

// Carries one message text to the UI. Called on the loop.
using SendText = std::function<void(std::string text)>;

// Reads requests, runs their handlers on the loop and sends back one response per request:
//  - a handler's value        -> {"jsonrpc":"2.0","id":..,"result":value}
//  - a handler's Error        -> error -32000, data {"status":..,"body":..}
//  - NoResult or a cancelled call -> error -32800 "no result", data {"noResult":true}
//  - a handler that throws    -> error -32603 (the detail goes to the error log)
//  - malformed messages       -> -32700 / -32600 / -32601 / -32602
// Notifications (no id) are run but never answered. `$/cancelRequest` {"id":..} cancels a call.
// Everything, construction and destruction included, happens on the loop.
class Dispatcher {
  public:
    // Calls get scopes that are children of the connection's scope, itself a child of `parent`
    // (cancelling `parent`, e.g. on shut-down, cancels every call). `registry` must outlive
    // the dispatcher.
    Dispatcher(asio::io_context::executor_type executor, const MethodRegistry& registry,
               SendText send, const CancellationScope& parent = CancellationScope());
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;
    Dispatcher(Dispatcher&&) = delete;
    Dispatcher& operator=(Dispatcher&&) = delete;
    // Closes.
    ~Dispatcher();

    // Handles one message text from the UI. Never throws for anything the UI sends.
    void receive(std::string_view text);

    // The connection is gone: cancels every running call and sends nothing from now on.
    void close();

    [[nodiscard]] std::size_t calls_in_flight() const;

  private:
    const MethodRegistry& registry_;
    std::shared_ptr<detail::DispatcherState> state_;
};

}  // namespace corvexa::bridge
