#pragma once

#include <optional>
#include <string>

#include "corvexa/assets/asset.hpp"

namespace corvexa::assets {

// The original bytes of an asset; nullopt when its stream is corrupt, truncated, has trailing
// bytes or does not decompress to exactly original_size bytes.
std::optional<std::string> decompress(const Asset& asset);

}  // namespace corvexa::assets
