#include "devserver/image_size.h"

namespace corvexa::devserver {
namespace {

constexpr std::uint32_t kLargestSide = 100'000;

std::uint32_t byte_at(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

std::uint32_t big_endian_16(std::string_view bytes, std::size_t at) {
    return (byte_at(bytes, at) << 8U) | byte_at(bytes, at + 1);
}

std::uint32_t big_endian_32(std::string_view bytes, std::size_t at) {
    return (big_endian_16(bytes, at) << 16U) | big_endian_16(bytes, at + 2);
}

std::uint32_t little_endian_16(std::string_view bytes, std::size_t at) {
    return byte_at(bytes, at) | (byte_at(bytes, at + 1) << 8U);
}

std::optional<ImageSize> checked(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) {
        return std::nullopt;
    }
    return ImageSize{.width = width, .height = height};
}

// Signature, then the IHDR chunk: length, "IHDR", width and height (big-endian).
std::optional<ImageSize> png_size(std::string_view head) {
    constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
    constexpr std::size_t kHeaderEnd = 24;
    if (head.size() < kHeaderEnd || !head.starts_with(kSignature) || head.substr(12, 4) != "IHDR") {
        return std::nullopt;
    }
    return checked(big_endian_32(head, 16), big_endian_32(head, 20));
}

// "GIF87a" or "GIF89a", then the logical screen's width and height (little-endian).
std::optional<ImageSize> gif_size(std::string_view head) {
    constexpr std::size_t kHeaderEnd = 10;
    if (head.size() < kHeaderEnd || !(head.starts_with("GIF87a") || head.starts_with("GIF89a"))) {
        return std::nullopt;
    }
    return checked(little_endian_16(head, 6), little_endian_16(head, 8));
}

bool is_frame_marker(std::uint32_t marker) {
    // SOF0..SOF15, except DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Segments after SOI (FF D8): FF, marker, a 16-bit length that counts itself; the frame header
// holds precision, height and width.
std::optional<ImageSize> jpeg_size(std::string_view head) {
    if (head.size() < 4 || byte_at(head, 0) != 0xFF || byte_at(head, 1) != 0xD8) {
        return std::nullopt;
    }
    std::size_t at = 2;
    while (at + 4 <= head.size()) {
        if (byte_at(head, at) != 0xFF) {
            return std::nullopt;
        }
        const auto marker = byte_at(head, at + 1);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;  // markers without a length
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) {
            return std::nullopt;  // end of image, or scan data before any frame header
        }
        const auto length = big_endian_16(head, at + 2);
        if (length < 2) {
            return std::nullopt;
        }
        if (is_frame_marker(marker)) {
            if (length < 7 || at + 9 > head.size()) {
                return std::nullopt;
            }
            return checked(big_endian_16(head, at + 7), big_endian_16(head, at + 5));
        }
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageSize> image_size(std::string_view head) {
    if (head.size() > kImageHeaderBytes) {
        head = head.substr(0, kImageHeaderBytes);
    }
    if (auto size = png_size(head)) {
        return size;
    }
    if (auto size = gif_size(head)) {
        return size;
    }
    return jpeg_size(head);
}

}  // namespace corvexa::devserver
