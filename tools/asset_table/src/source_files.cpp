/*
 * Lists every regular file below a directory, keyed by its path relative to that directory, with a
 * leading slash and forward slashes.
 */
#include "source_files.hpp"

#include <algorithm>
#include <stdexcept>

namespace corvexa::asset_table {

std::vector<SourceFile> list_source_files(const std::filesystem::path& root) {
    if (!std::filesystem::is_directory(root)) {
        throw std::runtime_error("not a directory: " + root.string());
    }
    std::vector<SourceFile> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::filesystem::path relative = entry.path().lexically_relative(root);
        // For example, root/assets/app.js becomes "/assets/app.js".
        files.push_back(SourceFile{.key = "/" + relative.generic_string(), .path = entry.path()});
    }
    // Directory iteration order is unspecified, so sorting by key fixes the order of entries
    // across runs.
    std::ranges::sort(files, {}, &SourceFile::key);
    return files;
}

}  // namespace corvexa::asset_table
