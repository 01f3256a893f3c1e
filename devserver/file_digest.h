// SHA-256 of a file, read in slices.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvexa::devserver {

// Lower-case hex; throws std::runtime_error when the file cannot be read.
[[nodiscard]] std::string sha256_of_file(const std::filesystem::path& path);
// Lower-case hex of the bytes.
[[nodiscard]] std::string sha256_of(std::string_view bytes);

}  // namespace corvexa::devserver
