#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "corvexa/asset_table/perfect_hash.hpp"
#include "options.hpp"

namespace corvexa::asset_table {

// One row of the generated entry table.
struct TableEntry {
    std::string_view key;
    std::size_t blob_offset = 0;
    std::size_t compressed_size = 0;
    std::size_t original_size = 0;
};

// C++ source that defines `<namespace>::<function>()`, returning the table view over the blob.
// `entries_by_slot` are in slot order of `hash`.
std::string render_table_source(const Options& options, std::span<const TableEntry> entries_by_slot,
                                const PerfectHash& hash, std::size_t blob_size);

// Assembler source that puts the blob file into .rodata between `<symbol>_start` and
// `<symbol>_end`. It names the blob's digest, so its text changes whenever the blob does.
std::string render_assembly(const Options& options, std::size_t blob_size,
                            std::uint64_t blob_digest);

}  // namespace corvexa::asset_table
