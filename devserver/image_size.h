// The pixel size of a PNG, JPEG or GIF picture, read from its first bytes. The bytes are
// untrusted: every read is bounds-checked and a picture that does not parse has no size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvexa::devserver {

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const ImageSize&) const = default;
};

// How many leading bytes image_size() reads at most; a JPEG whose frame header comes later has
// no size.
inline constexpr std::size_t kImageHeaderBytes = 256 * 1024;

[[nodiscard]] std::optional<ImageSize> image_size(std::string_view head);

}  // namespace corvexa::devserver
