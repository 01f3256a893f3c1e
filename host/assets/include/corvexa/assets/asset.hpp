#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace corvexa::assets {

// One embedded file: its absolute path in the UI ("/assets/index-abc.js"), its Brotli stream and
// the size of the file it decompresses to.
struct Asset {
    std::string_view path;
    std::span<const std::uint8_t> compressed;
    std::size_t original_size = 0;
    std::string_view content_type;
};

}  // namespace corvexa::assets
