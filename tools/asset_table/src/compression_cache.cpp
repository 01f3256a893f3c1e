/*
 * Keeps Brotli streams on disk, one file per distinct original content, and records which entries
 * this run used. find decodes a cached stream before returning it, and store writes through an
 * atomic rename. Both record the entry name in used_, so remove_unused, called after all lookups
 * and stores, deletes only stale entries.
 */
#include "compression_cache.hpp"

#include <system_error>
#include <utility>

#include "brotli_codec.hpp"
#include "corvexa/asset_table/perfect_hash.hpp"
#include "file_io.hpp"
#include "hex_digits.hpp"

namespace corvexa::asset_table {
namespace {

constexpr std::string_view entry_suffix = ".br";

// Two seeded 64-bit hashes give 32 hex digits, followed by the size and the encoder settings, e.g.
// "<32 hex>-1200-q11w24.br" for 1200 bytes. New settings yield new names, so streams made with old
// settings become unused.
std::string entry_name(std::string_view original) {
    constexpr std::uint64_t first_seed = 0x636f727665786131ULL;
    constexpr std::uint64_t second_seed = 0x636f727665786132ULL;
    return hex_digits(hash_key(original, first_seed)) +
           hex_digits(hash_key(original, second_seed)) + "-" + std::to_string(original.size()) +
           "-q" + std::to_string(brotli_quality) + "w" + std::to_string(brotli_window_bits) +
           std::string(entry_suffix);
}

}  // namespace

CompressionCache::CompressionCache(std::filesystem::path directory)
    : directory_(std::move(directory)) {
    std::filesystem::create_directories(directory_);
}

std::optional<std::string> CompressionCache::find(std::string_view original) {
    const std::string name = entry_name(original);
    const std::filesystem::path path = directory_ / name;
    std::error_code error;
    // The error_code overload turns a missing or inaccessible entry into a cache miss instead of
    // an exception.
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::string compressed = read_file(path);
    if (!brotli_decodes_to(compressed, original)) {
        return std::nullopt;
    }
    used_.insert(name);
    return compressed;
}

void CompressionCache::store(std::string_view original, std::string_view compressed) {
    std::string name = entry_name(original);
    write_file_atomically(directory_ / name, compressed);
    used_.insert(std::move(name));
}

void CompressionCache::remove_unused() const {
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
        const std::string name = entry.path().filename().string();
        // Temporary files from write_file_atomically end in ".tmp" plus a process id, not ".br",
        // so this loop leaves them in place.
        if (entry.is_regular_file() && name.ends_with(entry_suffix) && !used_.contains(name)) {
            std::filesystem::remove(entry.path());
        }
    }
}

}  // namespace corvexa::asset_table
