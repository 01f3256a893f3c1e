// Connects a page to the core through QWebChannel: registers the endpoint as the object `core`
// and makes the QWebChannel client script available to the page before its own scripts run.
#pragma once

#include <QWebEnginePage>

#include "core_bridge_endpoint.h"

namespace corvexa::host {

// The channel and endpoint are owned by `page`.
void attach_core_channel(QWebEnginePage& page, app::CoreRuntime& core);

}  // namespace corvexa::host
