/*
 * Converts bytes to lower-case hex, two digits per byte with the high nibble first (0xA7 gives
 * "a7"), and parses hex back, accepting either case.
 */
#include "crypto/hex.h"

#include <string_view>

namespace corvexa::crypto {
namespace {

constexpr std::string_view kDigits = "0123456789abcdef";

// Returns 0 to 15 for a hex digit in either case and -1 for anything else, which from_hex treats
// as invalid.
constexpr int digit_value(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string to_hex(ByteView bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text.push_back(kDigits[byte >> 4U]);
        text.push_back(kDigits[byte & 0x0FU]);
    }
    return text;
}

std::optional<Bytes> from_hex(std::string_view text) {
    // Odd lengths are refused before any work; an empty text gives an empty byte vector.
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    Bytes bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit_value(text[i]);
        const int low = digit_value(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // For example "Ab" gives (10 << 4) | 11 = 171.
        bytes.push_back(static_cast<std::uint8_t>((high << 4) | low));
    }
    return bytes;
}

}  // namespace corvexa::crypto
