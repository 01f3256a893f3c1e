// For builds without the asset table: the UI must come from --ui-dist.
#include "embedded_files.h"

namespace corvexa::web {

std::optional<bridge::FileSource> embedded_file_source() {
    return std::nullopt;
}

}  // namespace corvexa::web
