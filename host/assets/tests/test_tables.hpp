#pragma once

#include <string_view>

#include "corvexa/assets/table.hpp"

namespace corvexa::assets::test {

// Directories the tables under test were generated from (set by the build).
inline constexpr std::string_view ui_dist_dir = CORVEXA_TEST_UI_DIST;
inline constexpr std::string_view fixture_dir = CORVEXA_TEST_FIXTURE_DIR;
inline constexpr std::string_view generator_program = CORVEXA_TEST_GENERATOR;

// Generated from the fixture directory by corvexa_add_asset_table().
const Table& fixture_table() noexcept;

}  // namespace corvexa::assets::test
