// corvexa_asset_table_gen: turns the files of a directory into an embedded asset table.
//
// Every regular file becomes one entry keyed by its absolute path below the directory, holding
// the file's Brotli stream. The streams go into one blob file that an assembler source embeds
// with .incbin; a C++ source holds the entry table and the displacements of a minimal perfect
// hash over the keys. Streams are cached by content, so a run after a UI rebuild compresses only
// the files that changed, and each output is written only when its content changes.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "brotli_codec.hpp"
#include "compression_cache.hpp"
#include "corvexa/asset_table/perfect_hash.hpp"
#include "file_io.hpp"
#include "generated_sources.hpp"
#include "options.hpp"
#include "source_files.hpp"

namespace corvexa::asset_table {
namespace {

constexpr unsigned max_compression_threads = 2;

struct LoadedFile {
    SourceFile source;
    std::string original;
    std::string compressed;
    bool from_cache = false;
};

// Compresses the files that the cache did not have, on at most two threads.
void compress_missing(std::vector<LoadedFile>& files) {
    std::vector<LoadedFile*> missing;
    for (LoadedFile& file : files) {
        if (!file.from_cache) {
            missing.push_back(&file);
        }
    }
    // Largest first, so that the longest compression does not start last.
    std::ranges::stable_sort(missing, std::greater<>{},
                             [](const LoadedFile* file) { return file->original.size(); });
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        for (std::size_t i = next++; i < missing.size() && !failed; i = next++) {
            try {
                missing[i]->compressed = brotli_compress(missing[i]->original);
            } catch (const std::exception&) {
                failed = true;
            }
        }
    };
    const unsigned thread_count = std::min<std::size_t>(
        {max_compression_threads, std::max(1U, std::thread::hardware_concurrency()),
         std::max<std::size_t>(missing.size(), 1)});
    {
        std::vector<std::jthread> threads;
        for (unsigned i = 1; i < thread_count; ++i) {
            threads.emplace_back(work);
        }
        work();
    }
    if (failed) {
        throw std::runtime_error("Brotli encoder failed");
    }
}

int run(const Options& options) {
    std::vector<LoadedFile> files;
    CompressionCache cache(options.cache_dir);
    for (SourceFile& source : list_source_files(options.source_dir)) {
        LoadedFile file{.source = std::move(source), .original = {}, .compressed = {}};
        file.original = read_file(file.source.path);
        if (auto cached = cache.find(file.original)) {
            file.compressed = std::move(*cached);
            file.from_cache = true;
        }
        files.push_back(std::move(file));
    }
    compress_missing(files);
    std::size_t compressed_now = 0;
    for (const LoadedFile& file : files) {
        if (!file.from_cache) {
            cache.store(file.original, file.compressed);
            ++compressed_now;
        }
    }

    std::vector<std::string_view> keys;
    keys.reserve(files.size());
    for (const LoadedFile& file : files) {
        keys.push_back(file.source.key);
    }
    const auto hash = build_perfect_hash(keys);
    if (!hash) {
        throw std::runtime_error("no perfect hash found for the file names");
    }

    // The blob keeps the files in key order; the entry table is in slot order.
    std::string blob;
    std::vector<TableEntry> entries_by_key;
    for (const LoadedFile& file : files) {
        entries_by_key.push_back(TableEntry{.key = file.source.key,
                                            .blob_offset = blob.size(),
                                            .compressed_size = file.compressed.size(),
                                            .original_size = file.original.size()});
        blob += file.compressed;
    }
    std::vector<TableEntry> entries_by_slot;
    entries_by_slot.reserve(files.size());
    for (const std::size_t key : hash->key_of_slot) {
        entries_by_slot.push_back(entries_by_key[key]);
    }

    constexpr std::uint64_t blob_digest_seed = 0x626c6f62ULL;
    const bool blob_written = write_if_changed(options.blob, blob);
    const bool source_written = write_if_changed(
        options.source, render_table_source(options, entries_by_slot, *hash, blob.size()));
    const bool assembly_written = write_if_changed(
        options.assembly, render_assembly(options, blob.size(), hash_key(blob, blob_digest_seed)));
    cache.remove_unused();

    std::size_t original_total = 0;
    for (const LoadedFile& file : files) {
        original_total += file.original.size();
    }
    std::cout << "asset table: " << files.size() << " files, " << original_total << " -> "
              << blob.size() << " bytes, " << compressed_now << " compressed, "
              << files.size() - compressed_now << " from cache, "
              << (blob_written || source_written || assembly_written ? "updated" : "unchanged")
              << '\n';
    return 0;
}

}  // namespace
}  // namespace corvexa::asset_table

int main(int argc, char** argv) {
    try {
        const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
        return corvexa::asset_table::run(corvexa::asset_table::parse_options(arguments));
    } catch (const std::exception& error) {
        std::cerr << "corvexa_asset_table_gen: " << error.what() << '\n';
        return 1;
    }
}
