// Connects a page to the core through QWebChannel: registers the endpoint as the object `core`
// and the page's events as the object `page`, and makes the QWebChannel client script available
// to the page before its own scripts run.
#pragma once

#include <QWebEnginePage>

#include "core_bridge_endpoint.h"
#include "page_events.h"

namespace corvexa::host {

// The channel, the endpoint and the page events are owned by `page`.
PageEvents& attach_core_channel(QWebEnginePage& page, app::CoreRuntime& core);

}  // namespace corvexa::host
