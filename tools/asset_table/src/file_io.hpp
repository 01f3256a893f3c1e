#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvexa::asset_table {

// The whole file; throws std::runtime_error when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Replaces the file through a temporary file and a rename, so readers never see half a file.
void write_file_atomically(const std::filesystem::path& path, std::string_view content);

// Writes the file only when its content differs, so that its time stamp (and everything built
// from it) stays put otherwise. Returns true when it wrote.
bool write_if_changed(const std::filesystem::path& path, std::string_view content);

}  // namespace corvexa::asset_table
