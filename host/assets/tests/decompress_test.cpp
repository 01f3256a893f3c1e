/*
 * Tests decompress and decompress_into against streams made by test::brotli_stream. It covers
 * round trips of empty, one-byte, text and binary inputs, rejection of corrupt streams and wrong
 * sizes, and single-bit damage at every byte. asset_over wraps a stream as an Asset by pointing
 * into the string, so each stream must outlive the asset built over it.
 */
#include "corvexa/assets/decompress.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "memory_table.hpp"

namespace corvexa::assets {
namespace {

// Path and content type play no part in decompression, so they are fixed.
Asset asset_over(const std::string& stream, std::size_t original_size) {
    return Asset{
        .path = "/x",
        .compressed = {reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()},
        .original_size = original_size,
        .content_type = {}};
}

// 2000 lines whose numbers stay below 1000, so many lines repeat.
std::string sample_text() {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += "line " + std::to_string(i * 7919 % 1000) + " of the sample\n";
    }
    return text;
}

TEST(Decompress, GivesTheOriginalBytes) {
    for (const std::string& original :
         {std::string{}, std::string("a"), sample_text(), std::string("\0\1\2\xff", 4)}) {
        const std::string stream = test::brotli_stream(original);
        const auto decompressed = decompress(asset_over(stream, original.size()));
        ASSERT_TRUE(decompressed.has_value()) << original.size();
        EXPECT_EQ(*decompressed, original);
    }
}

TEST(Decompress, CorruptStreamsGiveNothing) {
    const std::string original = sample_text();
    const std::string good = test::brotli_stream(original);
    // The stream must be long enough that halving it or dropping its last byte leaves a non-empty,
    // shorter prefix.
    ASSERT_GT(good.size(), 16U);

    struct Case {
        std::string name;
        std::string stream;
        std::size_t original_size;
    };
    std::string garbage(4096, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i) {
        // A fixed pattern, so any failure on it reproduces.
        garbage[i] = static_cast<char>((i * 2654435761U) >> 13U);
    }
    // The two wrong-size cases reuse the good stream, so only the size mismatch can make them
    // fail: one byte less runs out of output, one byte more leaves output unused.
    const std::vector<Case> cases{
        {"empty stream", "", original.size()},
        {"empty stream, empty file", "", 0},
        {"garbage", garbage, original.size()},
        {"truncated", good.substr(0, good.size() / 2), original.size()},
        {"last byte missing", good.substr(0, good.size() - 1), original.size()},
        {"trailing byte", good + "x", original.size()},
        {"longer than its original size", good, original.size() - 1},
        {"shorter than its original size", good, original.size() + 1},
        {"stream of an empty file, size claimed", test::brotli_stream(""), 10},
    };
    for (const Case& test : cases) {
        EXPECT_FALSE(decompress(asset_over(test.stream, test.original_size)).has_value())
            << test.name;
    }
}

TEST(Decompress, IntoABufferOfExactlyTheOriginalSizeOnly) {
    const std::string original = sample_text();
    const std::string stream = test::brotli_stream(original);
    const Asset asset = asset_over(stream, original.size());
    std::string exact(original.size(), '\0');
    ASSERT_TRUE(decompress_into(asset, exact));
    EXPECT_EQ(exact, original);
    // One byte short and one byte over both fail at the size check, before any decoding.
    for (const std::size_t size : {original.size() - 1, original.size() + 1}) {
        std::string other(size, '\0');
        EXPECT_FALSE(decompress_into(asset, other)) << size;
    }
}

// Brotli streams carry no checksum: a changed literal can still decode. What must hold for any
// damage is no crash, and either nothing or exactly original_size bytes.
TEST(Decompress, DamagedStreamsNeverOverrunOrCrash) {
    const std::string original = sample_text();
    const std::string good = test::brotli_stream(original);
    std::size_t rejected = 0;
    for (std::size_t i = 0; i < good.size(); ++i) {
        // Flips the lowest and then the highest bit of each byte, giving two damaged streams per
        // byte of the stream.
        for (const unsigned char mask : {0x01U, 0x80U}) {
            std::string damaged = good;
            damaged[i] = static_cast<char>(static_cast<unsigned char>(damaged[i]) ^ mask);
            const auto decompressed = decompress(asset_over(damaged, original.size()));
            if (decompressed) {
                // A damaged stream that still decodes must give exactly original_size bytes.
                EXPECT_EQ(decompressed->size(), original.size());
            } else {
                ++rejected;
            }
        }
    }
    // Requires at least one damaged stream to be rejected.
    EXPECT_GT(rejected, 0U);
}

}  // namespace
}  // namespace corvexa::assets
