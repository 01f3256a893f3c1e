#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvexa::asset_table {

struct SourceFile {
    std::string key;  // absolute path in the table, '/' separated: "/assets/index-abc.js"
    std::filesystem::path path;
};

// Every regular file under root (recursively), sorted by key. Directory symlinks are not
// followed; a symlink to a regular file counts as that file.
std::vector<SourceFile> list_source_files(const std::filesystem::path& root);

}  // namespace corvexa::asset_table
