#include "base/clipped_text.h"

namespace corvexa {
namespace {

bool is_continuation_byte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

}  // namespace

std::string clipped_text(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) {
        return std::string(text);
    }
    std::size_t end = max_bytes;
    // Back up to the first byte of the character that would be split.
    while (end > 0 && is_continuation_byte(text[end])) {
        --end;
    }
    std::string clipped(text.substr(0, end));
    clipped += "\u2026";
    return clipped;
}

}  // namespace corvexa
