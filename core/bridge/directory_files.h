// Serving the built UI from a directory on disk (a `vite build --watch` output), read anew on
// every request.
#pragma once

#include <filesystem>

#include "bridge/file_source.h"

namespace corvexa::bridge {

// Files under `root` by their path. A path with a ".." or "." segment, a backslash, a NUL, bad
// percent-encoding, or one that leads outside `root` (through a symbolic link too) answers 404.
// Throws std::filesystem::filesystem_error when `root` does not exist.
[[nodiscard]] FileSource directory_file_source(const std::filesystem::path& root);

}  // namespace corvexa::bridge
