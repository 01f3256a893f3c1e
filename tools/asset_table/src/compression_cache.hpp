#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace corvexa::asset_table {

// Brotli streams of earlier runs, one file each, named by a digest of the original bytes and the
// encoder settings. A stream is taken from the cache only after it decoded back to the original,
// so a damaged or colliding entry costs a recompression, never a wrong table.
class CompressionCache {
  public:
    explicit CompressionCache(std::filesystem::path directory);

    std::optional<std::string> find(std::string_view original);
    void store(std::string_view original, std::string_view compressed);

    // Deletes the entries that this run neither found nor stored.
    void remove_unused() const;

  private:
    std::filesystem::path directory_;
    std::set<std::string, std::less<>> used_;
};

}  // namespace corvexa::asset_table
