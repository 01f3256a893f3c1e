#pragma once

#include <string>
#include <string_view>

namespace corvexa::asset_table {

// Settings of every stream in the table: the best quality, and the largest window (16 MiB), so
// that bundles larger than the default 4 MiB window still find their distant repeats.
inline constexpr int brotli_quality = 11;
inline constexpr int brotli_window_bits = 24;

// The Brotli stream of `original`; throws std::runtime_error when the encoder fails.
std::string brotli_compress(std::string_view original);

// True when `compressed` is one complete Brotli stream that decodes to exactly `original`.
bool brotli_decodes_to(std::string_view compressed, std::string_view original);

}  // namespace corvexa::asset_table
