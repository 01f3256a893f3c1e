/*
 * Tests the small primitives: SHA-256 against known digests, hex conversion both ways, random
 * bytes, the wiping byte vector, and UUID generation and recognition.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "crypto/hex.h"
#include "crypto/random.h"
#include "crypto/secure_bytes.h"
#include "crypto/sha256.h"
#include "crypto/uuid.h"

namespace corvexa::crypto {
namespace {

TEST(Sha256, KnownAnswers) {
    struct Case {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    // The digest is compared as lower-case hex text.
    for (const Case& c : cases) {
        EXPECT_EQ(to_hex(sha256(as_bytes(c.input))), c.digest) << c.input;
    }
}

TEST(Hex, RoundTripsAndRejectsMalformedText) {
    EXPECT_EQ(to_hex(Bytes{0x00, 0x0f, 0xa5, 0xff}), "000fa5ff");
    // from_hex accepts upper and lower case, while to_hex writes lower case.
    EXPECT_EQ(from_hex("000FA5ff"), (Bytes{0x00, 0x0f, 0xa5, 0xff}));
    // Odd length and non-hex digits both give nothing.
    EXPECT_FALSE(from_hex("abc"));
    EXPECT_FALSE(from_hex("zz"));
}

TEST(Random, FillsDistinctBuffers) {
    const Bytes first = random_bytes(32);
    const Bytes second = random_bytes(32);
    EXPECT_EQ(first.size(), 32U);
    // Two 32-byte random outputs are expected to differ; equal ones would point to a stuck
    // generator.
    EXPECT_NE(first, second);
    // Asking for zero bytes gives an empty buffer rather than an error.
    EXPECT_TRUE(random_bytes(0).empty());
}

TEST(SecureBytes, BehavesAsAByteVector) {
    SecureBytes key(32, 0xAB);
    key.resize(1000, 0x01);  // moves to a new block; the old one is wiped on release
    EXPECT_EQ(key[0], 0xAB);
    EXPECT_EQ(key[999], 0x01);
}

TEST(UuidV4, HasVersionAndVariantBitsAndIsUnique) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string uuid = make_uuid_v4();
        ASSERT_TRUE(is_uuid_text(uuid)) << uuid;
        // Index 14 holds the version digit, and index 19 holds the variant digit, which must be 8,
        // 9, a or b.
        EXPECT_EQ(uuid[14], '4') << uuid;
        EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << uuid;
        EXPECT_EQ(uuid.find_first_of("ABCDEF"), std::string::npos) << uuid;
        seen.insert(uuid);
    }
    // 200 insertions leaving 200 entries means no UUID repeated.
    EXPECT_EQ(seen.size(), 200U);
}

TEST(UuidText, RecognisesTheCanonicalFormOnly) {
    EXPECT_TRUE(is_uuid_text("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
    // Upper case and versions other than 4 are accepted. The refused cases break the 8-4-4-4-12
    // layout with dashes, or contain a non-hex digit.
    EXPECT_TRUE(is_uuid_text("1B4E28BA-2FA1-41D2-883F-0016D3CCA427"));
    EXPECT_FALSE(is_uuid_text("1b4e28ba2fa111d2883f0016d3cca427"));
    EXPECT_FALSE(is_uuid_text("1b4e28ba-2fa1-11d2-883f-0016d3cca42"));
    EXPECT_FALSE(is_uuid_text("1b4e28ba-2fa1-11d2-883f_0016d3cca427"));
    EXPECT_FALSE(is_uuid_text("1b4e28ba-2fa1-11d2-883f-0016d3cca42g"));
    EXPECT_FALSE(is_uuid_text(""));
}

}  // namespace
}  // namespace corvexa::crypto
