#pragma once

#include <optional>
#include <span>
#include <string>

#include "corvexa/assets/asset.hpp"

namespace corvexa::assets {

// The original bytes of an asset; nullopt when its stream is corrupt, truncated, has trailing
// bytes or does not decompress to exactly original_size bytes.
std::optional<std::string> decompress(const Asset& asset);

// The same, straight into `output`, which holds exactly original_size bytes (a reply's own
// buffer, so that the bytes are not copied again). False when the stream is bad as above or
// `output` has another size; `output` then holds no meaningful bytes.
bool decompress_into(const Asset& asset, std::span<char> output);

}  // namespace corvexa::assets
