#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "corvexa/assets/asset.hpp"

namespace corvexa::assets {

// Read-only view over a generated asset table: the assets in slot order of a minimal perfect
// hash over their paths, and the seed and displacements of that hash.
struct Table {
    std::uint64_t seed = 0;
    std::span<const std::uint32_t> displacements;
    std::span<const Asset> assets;
};

inline constexpr std::string_view start_page_path = "/index.html";

// The asset whose path is exactly `path`, or nullptr.
const Asset* find(const Table& table, std::string_view path) noexcept;

// True when the table holds the start page; the host refuses to start without it.
bool has_start_page(const Table& table) noexcept;

}  // namespace corvexa::assets
