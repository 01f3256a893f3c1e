/*
 * Builds small demo media files in memory without any image or audio library: four palette PNG
 * pictures and a two-note WAV tone. Each picture is a function from pixel coordinates to a Colour
 * index into the shared 16-entry palette. palette_png calls that function for every pixel, puts a
 * filter byte before each row and compresses the rows with a hand-written zlib encoder. The
 * encoder emits one fixed-Huffman deflate block and turns runs of equal bytes into distance-1
 * copies. PNG chunk lengths and CRC-32s are computed here as well, and demo_tone_wav writes a
 * 16-bit mono PCM file with its RIFF header.
 */
#include "devserver/demo_media.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <numbers>
#include <string_view>
#include <vector>

namespace corvexa::devserver {
namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// One palette for every picture.
enum Colour : std::uint8_t {
    sky,
    sky_low,
    sun,
    snow,
    rock,
    rock_dark,
    grass,
    sea,
    sea_dark,
    sand,
    wood,
    navy,
    gold,
    cream,
    red,
    green,
};
// Entries follow the order of the Colour enumerators, because a pixel's value is its enumerator
// used as the palette index.
constexpr std::array<Rgb, 16> kPalette{{
    {135, 196, 235},
    {189, 222, 240},
    {255, 204, 77},
    {245, 247, 250},
    {112, 120, 134},
    {76, 82, 96},
    {96, 160, 80},
    {40, 110, 170},
    {24, 72, 128},
    {236, 212, 160},
    {120, 78, 48},
    {32, 44, 88},
    {212, 170, 64},
    {248, 240, 222},
    {190, 60, 56},
    {48, 120, 88},
}};

// --- PNG ---------------------------------------------------------------------------------------

std::uint32_t crc32(std::string_view bytes) {
    // Bitwise CRC-32 over the reflected polynomial 0xEDB88320, as PNG chunks use. 0U - (crc & 1U)
    // is all ones when the low bit is set and zero otherwise, so the polynomial is applied without
    // a branch.
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    return ~crc;
}

std::uint32_t adler32(std::string_view bytes) {
    constexpr std::uint32_t kModulus = 65521;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char c : bytes) {
        // Both sums are reduced below 65521 after every byte, so neither can overflow 32 bits.
        a = (a + static_cast<unsigned char>(c)) % kModulus;
        b = (b + a) % kModulus;
    }
    return (b << 16U) | a;
}

void put_big_endian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> static_cast<unsigned>(shift)) & 0xFFU));
    }
}

// Bits as deflate packs them: from the least significant bit of each byte.
class BitWriter {
  public:
    void bits(std::uint32_t value, int count) {  // least significant bit first
        for (int i = 0; i < count; ++i) {
            bit((value >> static_cast<unsigned>(i)) & 1U);
        }
    }
    void code(std::uint32_t value, int count) {  // Huffman codes: most significant bit first
        for (int i = count - 1; i >= 0; --i) {
            bit((value >> static_cast<unsigned>(i)) & 1U);
        }
    }
    // A partial last byte is flushed with its unused high bits left at zero; these come after the
    // end-of-block code.
    std::string finish() {
        if (filled_ > 0) {
            out_.push_back(static_cast<char>(current_));
        }
        return std::move(out_);
    }

  private:
    void bit(std::uint32_t value) {
        // filled_ counts the bits already in current_, so each new bit lands just above them,
        // least significant first.
        current_ |= value << filled_;
        if (++filled_ == 8) {
            out_.push_back(static_cast<char>(current_));
            current_ = 0;
            filled_ = 0;
        }
    }
    std::string out_;
    std::uint32_t current_ = 0;
    unsigned filled_ = 0;
};

// A symbol of the fixed literal/length code (RFC 1951, 3.2.6).
void fixed_symbol(BitWriter& out, std::uint32_t symbol) {
    if (symbol <= 143) {
        // Example: literal 65 becomes code 0x71 in 8 bits, and symbol 256 (end of block) becomes
        // seven zero bits.
        out.code(0x30 + symbol, 8);
    } else if (symbol <= 255) {
        out.code(0x190 + symbol - 144, 9);
    } else if (symbol <= 279) {
        out.code(symbol - 256, 7);
    } else {
        out.code(0xC0 + symbol - 280, 8);
    }
}

// A copy of the previous byte `length` (3..258) times: a length code and distance 1.
void repeat_previous(BitWriter& out, std::uint32_t length) {
    constexpr std::array<std::uint32_t, 29> kBase{3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr std::array<int, 29> kExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    std::size_t index = kBase.size() - 1;
    // Finds the largest base not above length. Length 10 lands on base 10 (symbol 264, no extra
    // bits), and length 12 on base 11 (symbol 265, one extra bit holding 1).
    while (kBase[index] > length) {
        --index;
    }
    fixed_symbol(out, 257 + static_cast<std::uint32_t>(index));
    // Extra bits go least significant bit first, unlike the Huffman code before them.
    out.bits(length - kBase[index], kExtra[index]);
    out.code(0, 5);  // distance code 0: distance 1
}

// zlib stream of one fixed-code deflate block that encodes runs of a repeated byte as copies.
std::string zlib_run_length(std::string_view data) {
    constexpr std::size_t kLongestCopy = 258;
    BitWriter out;
    // The block header is BFINAL 1 followed by BTYPE 1, both written least significant bit first.
    out.bits(1, 1);  // final block
    out.bits(1, 2);  // fixed codes
    for (std::size_t i = 0; i < data.size();) {
        const auto byte = static_cast<unsigned char>(data[i]);
        fixed_symbol(out, byte);
        // run counts the further bytes equal to the literal just written, capped at 258, the
        // longest deflate copy.
        std::size_t run = 0;
        while (i + 1 + run < data.size() && run < kLongestCopy &&
               static_cast<unsigned char>(data[i + 1 + run]) == byte) {
            ++run;
        }
        // Copies shorter than 3 are not allowed, so a short run is dropped and its bytes become
        // literals on later passes. Example: "AAAAB" gives literal A, a copy of 3 and literal B;
        // "AAB" gives three literals.
        if (run >= 3) {
            repeat_previous(out, static_cast<std::uint32_t>(run));
        } else {
            run = 0;
        }
        i += 1 + run;
    }
    fixed_symbol(out, 256);  // end of block
    // The zlib header comes before the deflate data, and the big-endian Adler-32 of the
    // uncompressed rows follows it.
    std::string stream{"\x78\x01", 2};
    stream += out.finish();
    put_big_endian(stream, adler32(data));
    return stream;
}

void put_chunk(std::string& png, std::string_view type, std::string_view data) {
    put_big_endian(png, static_cast<std::uint32_t>(data.size()));
    std::string typed(type);
    typed += data;
    // The CRC covers the chunk type and data but not the length field.
    png += typed;
    put_big_endian(png, crc32(typed));
}

template <class Paint>
std::string palette_png(std::uint32_t width, std::uint32_t height, Paint paint) {
    std::string header;
    put_big_endian(header, width);
    put_big_endian(header, height);
    header += std::string("\x08\x03\x00\x00\x00", 5);  // 8-bit palette indices
    std::string palette;
    for (const Rgb& colour : kPalette) {
        palette +=
            {static_cast<char>(colour.r), static_cast<char>(colour.g), static_cast<char>(colour.b)};
    }
    std::string rows;
    // Each row is one filter byte followed by width palette indices, e.g. 161 × 240 bytes for the
    // book cover.
    rows.reserve(static_cast<std::size_t>(height) * (width + 1));
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back('\0');  // no filter
        for (std::uint32_t x = 0; x < width; ++x) {
            // paint must return a value below 16, the number of palette entries written to PLTE.
            rows.push_back(static_cast<char>(paint(static_cast<int>(x), static_cast<int>(y))));
        }
    }
    std::string png{"\x89PNG\r\n\x1a\n", 8};
    put_chunk(png, "IHDR", header);
    put_chunk(png, "PLTE", palette);
    put_chunk(png, "IDAT", zlib_run_length(rows));
    put_chunk(png, "IEND", {});
    return png;
}

// --- Pictures ----------------------------------------------------------------------------------

bool in_circle(int x, int y, int cx, int cy, int r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

Colour book_cover(int x, int y) {
    // An 8-pixel navy border on the 160 × 240 cover.
    if (x < 8 || x >= 152 || y < 8 || y >= 232) {
        return navy;
    }
    if (y >= 40 && y < 76) {
        return (y == 44 || y == 71) ? gold : cream;  // the title band
    }
    // A ring: pixels within radius 40 but outside radius 34 of (80, 150) are cream, and the inner
    // disc is gold.
    if (in_circle(x, y, 80, 150, 40)) {
        return in_circle(x, y, 80, 150, 34) ? gold : cream;
    }
    if (y >= 206 && y < 212 && x >= 40 && x < 120) {
        return gold;  // the author's line
    }
    // The strip just inside the left border stays navy as a spine; the rest of the cover is red.
    return x < 14 ? navy : red;
}

Colour bookshop_window(int x, int y) {
    const bool frame =
        x < 10 || x >= 230 || y < 10 || y >= 150 || (x >= 115 && x < 125) || (y >= 76 && y < 84);
    if (frame) {
        return wood;
    }
    const bool shelf = (y >= 68 && y < 76) || (y >= 142 && y < 150);
    if (shelf) {
        return wood;
    }
    // Book spines of different widths and heights on each shelf.
    constexpr std::array<Colour, 6> kSpines{red, navy, green, gold, cream, rock};
    // Spines are 9 pixels wide, and their tops vary with (spine * 7) % 16. Example: spine 3 on the
    // upper shelf starts at row 24 + 5 = 29, and the rows above it show sky_low.
    const int spine = (x - 10) / 9;
    const int top = (y < 76 ? 24 : 98) + (spine * 7) % 16;
    if (y < top) {
        return sky_low;
    }
    return kSpines[static_cast<std::size_t>(spine) % kSpines.size()];
}

// Two peaks with snow caps in front of the sky, the sun above the right one.
Colour mountain_page(int x, int y) {
    if (y >= 130) {
        return grass;
    }
    // The left peak is tested first, so it hides the right one where they overlap, and both are
    // tested before the sun, so the peaks cover it. Example: at x = 110 the left slope starts at
    // row 60.
    if (y >= 40 + std::abs(x - 80) * 2 / 3) {  // the left peak, apex (80, 40)
        return y < 62 ? snow : rock;
    }
    if (y >= 50 + std::abs(x - 170) * 3 / 4) {  // the right peak, apex (170, 50)
        return y < 68 ? snow : rock_dark;
    }
    if (in_circle(x, y, 204, 28, 14)) {
        return sun;
    }
    return y < 60 ? sky : sky_low;
}

Colour seaside_page(int x, int y) {
    if (y < 90) {
        if (in_circle(x, y, 120, 90, 30)) {
            return sun;
        }
        return y < 30 ? sky : (y < 60 ? sky_low : cream);
    }
    if (y < 130) {
        // Light on the water in short dashes.
        const bool glint = std::abs(x - 120) < 40 - (y - 90) / 2 && (x / 6 + y / 4) % 3 == 0;
        return glint ? sun : (y < 110 ? sea : sea_dark);
    }
    return sand;
}

}  // namespace

std::string demo_png(DemoPicture picture) {
    switch (picture) {
        case DemoPicture::book_cover:
            return palette_png(160, 240, book_cover);
        case DemoPicture::bookshop_window:
            return palette_png(240, 160, bookshop_window);
        case DemoPicture::mountain_page:
            return palette_png(240, 160, mountain_page);
        case DemoPicture::seaside_page:
            return palette_png(240, 160, seaside_page);
    }
    // Reached only for a value outside the enumerators, which gets an empty string.
    return {};
}

std::string demo_tone_wav() {
    constexpr std::uint32_t kRate = 8000;
    constexpr std::array<double, 2> kNotes{440.0, 659.25};  // A4, then E5
    // 0.6 s per note: 4800 samples each, 9600 in all, 19200 data bytes.
    constexpr std::uint32_t kNoteSamples = kRate * 6 / 10;
    constexpr std::uint32_t kSamples = kNoteSamples * kNotes.size();
    constexpr std::uint32_t kDataBytes = kSamples * 2;

    std::string wav;
    const auto put_le = [&wav](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            wav.push_back(static_cast<char>((value >> (8U * static_cast<unsigned>(i))) & 0xFFU));
        }
    };
    wav += "RIFF";
    // The RIFF size counts everything after its own field: the 36 header bytes that follow plus
    // the sample data.
    put_le(36 + kDataBytes, 4);
    wav += "WAVEfmt ";
    put_le(16, 4);
    put_le(1, 2);  // PCM
    put_le(1, 2);  // mono
    put_le(kRate, 4);
    // Byte rate and then block align, both for 2-byte mono samples.
    put_le(kRate * 2, 4);
    put_le(2, 2);
    put_le(16, 2);
    wav += "data";
    put_le(kDataBytes, 4);
    for (std::uint32_t i = 0; i < kSamples; ++i) {
        const auto note = i / kNoteSamples;
        const auto within = i % kNoteSamples;
        // A short fade at each end of a note, so it starts and stops without a click.
        const double fade = std::min({1.0, within / 400.0, (kNoteSamples - within) / 400.0});
        // The phase uses i rather than within, so the second note's sine keeps the same time base.
        // The factor 0.4 keeps the peak well below full scale.
        const double value = 0.4 * fade * std::sin(2 * std::numbers::pi * kNotes[note] * i / kRate);
        // The cast through int16_t to uint16_t keeps the two's-complement bit pattern, which
        // put_le writes little-endian.
        put_le(static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767)), 2);
    }
    return wav;
}

}  // namespace corvexa::devserver
