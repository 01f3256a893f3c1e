/*
 * Tests AES-256-GCM in two layers. First, the low-level encrypt and decrypt are checked against
 * published known answers, one run per vector in a parameterised suite. Then the sealed form,
 * which puts a fresh nonce in front and carries the tag, is checked for round trips. That part
 * also checks that any change to the nonce, ciphertext, tag, associated data or key makes opening
 * fail, and so does every truncation.
 */
#include "crypto/aes_gcm.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "crypto/hex.h"
#include "crypto/random.h"
#include "hex_bytes.h"

namespace corvexa::crypto {
namespace {

using testing::hex_bytes;

// Every field is hex text, and an empty string stands for empty bytes, as in the first vector
// where plaintext, associated data and ciphertext are all empty.
struct KnownAnswer {
    const char* name;
    const char* key;
    const char* nonce;
    const char* plaintext;
    const char* associated_data;
    const char* ciphertext;
    const char* tag;
};

// AES-256 cases 13, 14 and 16 of the GCM submission to NIST (McGrew and Viega), also in the
// NIST CAVS GCM vectors.
const std::vector<KnownAnswer> kKnownAnswers = {
    {"EmptyPlaintext", "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {"OneZeroBlock", "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "00000000000000000000000000000000", "",
     "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
    {"WithAssociatedData", "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
     "cafebabefacedbaddecaf888",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
     "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
     "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
};

class AesGcmKnownAnswer : public ::testing::TestWithParam<KnownAnswer> {};

TEST_P(AesGcmKnownAnswer, EncryptsAndDecryptsTheVector) {
    const KnownAnswer& vector = GetParam();
    const Bytes key = hex_bytes(vector.key);
    const Bytes nonce = hex_bytes(vector.nonce);
    const Bytes plaintext = hex_bytes(vector.plaintext);
    const Bytes associated_data = hex_bytes(vector.associated_data);

    const GcmCiphertext encrypted =
        aes256_gcm_encrypt(Aes256Key(key.data(), kAes256KeySize),
                           GcmNonce(nonce.data(), kGcmNonceSize), plaintext, associated_data);
    // The result is compared as hex text, so the expected strings must be in the lower case that
    // to_hex writes.
    EXPECT_EQ(to_hex(encrypted.ciphertext), vector.ciphertext);
    EXPECT_EQ(to_hex(encrypted.tag), vector.tag);

    const auto decrypted = aes256_gcm_decrypt(Aes256Key(key.data(), kAes256KeySize),
                                              GcmNonce(nonce.data(), kGcmNonceSize),
                                              encrypted.ciphertext, encrypted.tag, associated_data);
    ASSERT_TRUE(decrypted.has_value());
    EXPECT_EQ(*decrypted, plaintext);
}

// Each vector's name becomes the test-name suffix, so names must consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(NistVectors, AesGcmKnownAnswer, ::testing::ValuesIn(kKnownAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

class AesGcmSeal : public ::testing::Test {
  protected:
    // Each test gets a new random key, because the fixture is built again for every test.
    Bytes key_ = random_bytes(kAes256KeySize);
    Aes256Key key() const { return Aes256Key(key_.data(), kAes256KeySize); }
};

TEST_F(AesGcmSeal, RoundTripsAndUsesAFreshNonceEachTime) {
    const ByteView plaintext = as_bytes("a value worth keeping");
    const Bytes first = aes256_gcm_seal(key(), plaintext, as_bytes("aad"));
    const Bytes second = aes256_gcm_seal(key(), plaintext, as_bytes("aad"));

    // kGcmSealOverhead is the fixed cost of sealing: the output length minus the plaintext length.
    EXPECT_EQ(first.size(), plaintext.size() + kGcmSealOverhead);
    // The first kGcmNonceSize bytes are the nonce, and two seals must not repeat it.
    EXPECT_NE(Bytes(first.begin(), first.begin() + kGcmNonceSize),
              Bytes(second.begin(), second.begin() + kGcmNonceSize));
    EXPECT_NE(first, second);
    for (const Bytes& sealed : {first, second}) {
        const auto opened = aes256_gcm_open(key(), sealed, as_bytes("aad"));
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(as_text(*opened), "a value worth keeping");
    }
}

TEST_F(AesGcmSeal, EmptyPlaintextRoundTrips) {
    const Bytes sealed = aes256_gcm_seal(key(), {}, as_bytes("aad"));
    const auto opened = aes256_gcm_open(key(), sealed, as_bytes("aad"));
    ASSERT_TRUE(opened.has_value());
    EXPECT_TRUE(opened->empty());
}

TEST_F(AesGcmSeal, AnyChangeMakesOpenFail) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded NUL; a plain literal turned into a string would stop at it.
    const std::string associated_data = "record\0key"s;
    const Bytes sealed = aes256_gcm_seal(key(), as_bytes("secret text"), as_bytes(associated_data));
    const Bytes other_key = random_bytes(kAes256KeySize);

    struct Tamper {
        const char* name;
        std::optional<std::size_t> flipped_byte;  // index into the sealed buffer
        std::string associated_data;
        bool use_other_key = false;
    };
    // "secret text" is 11 bytes, so index kGcmNonceSize + 2 lands inside the ciphertext, while the
    // last byte of the buffer is treated as part of the tag.
    const std::vector<Tamper> cases = {
        {"flipped nonce byte", 0, associated_data},
        {"flipped ciphertext byte", kGcmNonceSize + 2, associated_data},
        {"flipped tag byte", sealed.size() - 1, associated_data},
        {"other associated data", std::nullopt, "record\0kez"s},
        {"associated data without the separator", std::nullopt, "recordkey"},
        {"no associated data", std::nullopt, ""},
        {"other key", std::nullopt, associated_data, true},
    };
    for (const Tamper& tamper : cases) {
        Bytes changed = sealed;
        if (tamper.flipped_byte) {
            changed[*tamper.flipped_byte] ^= 0x01U;
        }
        const Aes256Key used_key =
            tamper.use_other_key ? Aes256Key(other_key.data(), kAes256KeySize) : key();
        EXPECT_FALSE(aes256_gcm_open(used_key, changed, as_bytes(tamper.associated_data)))
            << tamper.name;
    }
    // The untouched buffer still opens, which shows the failures above come from the changes
    // alone.
    EXPECT_TRUE(aes256_gcm_open(key(), sealed, as_bytes(associated_data)));
}

TEST_F(AesGcmSeal, TruncatedInputFailsWithoutReadingPastIt) {
    const Bytes sealed = aes256_gcm_seal(key(), as_bytes("x"), {});
    // Tries every length from 0 to one short of the whole, including lengths shorter than the
    // nonce alone.
    for (std::size_t size = 0; size < sealed.size(); ++size) {
        EXPECT_FALSE(aes256_gcm_open(key(), ByteView(sealed.data(), size), {})) << size;
    }
}

}  // namespace
}  // namespace corvexa::crypto
