/*
 * Builds the host's context from the fixed configuration and the embedded asset table, refusing
 * any table without a start page.
 */
#include "app_context.h"

#include <stdexcept>

namespace corvexa::host {

AppContext build_app_context() {
    const assets::Table& table = assets::embedded_table();
    if (!assets::has_start_page(table)) {
        throw std::runtime_error("the embedded asset table has no start page");
    }
    return AppContext{.config = &kAppConfig, .assets = &table};
}

}  // namespace corvexa::host
