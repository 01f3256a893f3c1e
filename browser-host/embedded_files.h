// The web UI built into this program, when the build has one.
#pragma once

#include <optional>

#include "bridge/file_source.h"

namespace corvexa::web {

// The embedded asset table as a file source; nullopt when this build embeds no UI.
[[nodiscard]] std::optional<bridge::FileSource> embedded_file_source();

}  // namespace corvexa::web
