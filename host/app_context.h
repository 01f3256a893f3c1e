// Everything the host needs before it opens a window: configuration and the asset table.
#pragma once

#include "app_config.h"
#include "corvexa/assets/embedded_table.hpp"
#include "corvexa/assets/serve.hpp"

namespace corvexa::host {

struct AppContext {
    const AppConfig* config = nullptr;
    const assets::Table* assets = nullptr;
};

// Builds the context and checks it; throws std::runtime_error when the host cannot serve the UI.
AppContext build_app_context();

}  // namespace corvexa::host
