/*
 * Converts between raw bytes and %XX escapes. percent_encode lets only the bytes kept_as_is
 * accepts through and writes every other byte as "%" plus two uppercase hex digits. percent_decode
 * reverses that: it turns each escape with two valid hex digits into one byte, copies any broken
 * escape literally, and turns "+" into a space when asked.
 */
#include "net/percent_encoding.h"

namespace corvexa::net {
namespace {

bool kept_as_is(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '~';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string percent_decode(std::string_view value, PlusAs plus) {
    std::string decoded;
    decoded.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // Both hex digits must lie inside the value, so "%4" at the end, or "%zz" anywhere, falls
        // through and is copied unchanged.
        if (c == '%' && i + 2 < value.size()) {
            const int high = hex_value(value[i + 1]);
            const int low = hex_value(value[i + 2]);
            if (high >= 0 && low >= 0) {
                // For "%2f", high is 2 and low is 15, so 2 * 16 + 15 = 47, the slash; then i += 2
                // skips both digits.
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(c == '+' && plus == PlusAs::Space ? ' ' : c);
    }
    return decoded;
}

std::string percent_encode(std::string_view value) {
    static constexpr std::string_view kHexDigits = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(value.size() * 3);
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (kept_as_is(byte)) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            // A slash, 0x2F, becomes "%2F": byte >> 4 is 2, and byte & 0x0f is 15, which indexes
            // 'F'.
            encoded.push_back(kHexDigits[byte >> 4]);
            encoded.push_back(kHexDigits[byte & 0x0f]);
        }
    }
    return encoded;
}

}  // namespace corvexa::net
