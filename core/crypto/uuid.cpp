/*
 * Generates random version-4 UUID text and checks text against the canonical dashed layout. Both
 * functions share kDashPositions, which are offsets in the finished 36-character string.
 */
#include "crypto/uuid.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include "crypto/hex.h"
#include "crypto/random.h"

namespace corvexa::crypto {
namespace {

constexpr std::array<std::size_t, 4> kDashPositions = {8, 13, 18, 23};
constexpr std::size_t kUuidTextSize = 36;

}  // namespace

std::string make_uuid_v4() {
    std::array<std::uint8_t, 16> bytes{};
    fill_random(bytes);
    // Keeps the low nibble and forces the high nibble to 4; byte 8 below keeps six bits and forces
    // its top two to 10.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0FU) | 0x40U);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3FU) | 0x80U);  // RFC 4122 variant
    std::string text = to_hex(bytes);
    // Ascending inserts work because each position counts in the finished string. After the dash
    // at 8, the next four hex characters fill 9 to 12, which leaves 13 for the next dash.
    for (const std::size_t position : kDashPositions) {
        text.insert(position, 1, '-');
    }
    return text;
}

bool is_uuid_text(std::string_view text) {
    if (text.size() != kUuidTextSize) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash_expected =
            std::find(kDashPositions.begin(), kDashPositions.end(), i) != kDashPositions.end();
        const bool is_dash = text[i] == '-';
        // Every position must hold a dash exactly where one is expected and a hex digit elsewhere.
        // Upper-case hex passes, and the version and variant digits are not checked.
        if (dash_expected != is_dash ||
            (!is_dash && std::isxdigit(static_cast<unsigned char>(text[i])) == 0)) {
            return false;
        }
    }
    return true;
}

}  // namespace corvexa::crypto
