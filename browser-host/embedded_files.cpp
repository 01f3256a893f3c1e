/*
 * Turns the embedded asset table into a file source for the dev server, or gives nothing when the
 * table has no start page. Each request is answered by serving its path from that table.
 */
#include "embedded_files.h"

#include <string>
#include <utility>

#include "corvexa/assets/embedded_table.hpp"
#include "corvexa/assets/serve.hpp"
#include "corvexa/assets/table.hpp"

namespace corvexa::web {

std::optional<bridge::FileSource> embedded_file_source() {
    if (!assets::has_start_page(assets::embedded_table())) {
        return std::nullopt;
    }
    return [](std::string_view path) {
        assets::Response response = assets::serve(assets::embedded_table(), path);
        return bridge::FileResponse{.status = response.status,
                                    .content_type = std::string(response.content_type),
                                    .body = std::move(response.body)};
    };
}

}  // namespace corvexa::web
