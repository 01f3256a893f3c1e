/*
 * Looks a path up in a single probe of the table's perfect hash and confirms it by comparing the
 * stored path.
 */
#include "corvexa/assets/table.hpp"

#include "corvexa/asset_table/perfect_hash.hpp"

namespace corvexa::assets {

const Asset* find(const Table& table, std::string_view path) noexcept {
    if (table.assets.empty() || table.displacements.empty()) {
        return nullptr;
    }
    const std::size_t slot =
        asset_table::slot_for(path, table.seed, table.displacements, table.assets.size());
    const Asset& candidate = table.assets[slot];
    // The hash gives some slot for any key, so a path not in the table is rejected only by this
    // comparison.
    return candidate.path == path ? &candidate : nullptr;
}

bool has_start_page(const Table& table) noexcept {
    return find(table, start_page_path) != nullptr;
}

}  // namespace corvexa::assets
