/*
 * Tests AES-256-CBC with PKCS#7 padding against a published vector and against ciphertexts that
 * cannot be valid. It then tests the two text forms built on it: the raw-key form, a hex vector
 * followed by Base64 ciphertext, and the passphrase form, a 32-character prefix followed by
 * OpenSSL's salted Base64 output. Last comes the UTF-8 check, which the decrypting forms apply to
 * their plaintext.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/aes_cbc.h"
#include "crypto/base64.h"
#include "crypto/hex.h"
#include "crypto/random.h"
#include "crypto/text_forms.h"
#include "hex_bytes.h"

namespace corvexa::crypto {
namespace {

using testing::hex_bytes;

// Both helpers read exactly the key size or the block size from the buffer, so it must hold at
// least that many bytes.
Aes256Key key_of(const Bytes& bytes) {
    return Aes256Key(bytes.data(), kAes256KeySize);
}

CbcVector vector_of(const Bytes& bytes) {
    return CbcVector(bytes.data(), kAesBlockSize);
}

// NIST SP 800-38A, F.2.5 and F.2.6 (CBC-AES256): the four blocks, then PKCS#7 adds a fifth.
TEST(AesCbc, MatchesTheNistVectorsAndPadsAWholeBlock) {
    const Bytes key = hex_bytes("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const Bytes vector = hex_bytes("000102030405060708090a0b0c0d0e0f");
    const Bytes plaintext = hex_bytes(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const Bytes expected = hex_bytes(
        "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
        "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");

    const Bytes ciphertext = aes256_cbc_encrypt(key_of(key), vector_of(vector), plaintext);
    // 64 bytes of plaintext fill four blocks exactly, so PKCS#7 appends a whole block of padding
    // and 80 bytes come out. Only the first 64 are compared with the vector.
    ASSERT_EQ(ciphertext.size(), plaintext.size() + kAesBlockSize);
    EXPECT_EQ(Bytes(ciphertext.begin(), ciphertext.begin() + 64), expected);
    EXPECT_EQ(aes256_cbc_decrypt(key_of(key), vector_of(vector), ciphertext), plaintext);
}

TEST(AesCbc, RefusesCiphertextsThatCannotBeValid) {
    const Bytes key = random_bytes(kAes256KeySize);
    const Bytes vector = random_bytes(kAesBlockSize);
    const Bytes good = aes256_cbc_encrypt(key_of(key), vector_of(vector), as_bytes("some text"));
    // An empty ciphertext and one of 15 bytes hold no whole block, so neither can carry valid
    // padding.
    EXPECT_FALSE(aes256_cbc_decrypt(key_of(key), vector_of(vector), Bytes{}));
    EXPECT_FALSE(aes256_cbc_decrypt(key_of(key), vector_of(vector),
                                    ByteView(good).first(kAesBlockSize - 1)));
    // Flipping the last byte of the previous block (here the vector) changes the padding byte.
    Bytes other_vector = vector;
    // With 9 bytes of text the padding byte is 16 − 9 = 7. XOR with 0x20 turns it into 0x27, which
    // is more than a block, so unpadding fails.
    other_vector.back() ^= 0x20U;
    EXPECT_FALSE(aes256_cbc_decrypt(key_of(key), vector_of(other_vector), good));
}

TEST(RawKeyForm, IsHexVectorThenBase64AndRoundTrips) {
    const Bytes key = random_bytes(kAes256KeySize);
    const std::string text = R"({"text":"Grüße, 世界 👋"})";
    const std::string first = encrypt_raw_key_form(key_of(key), text);
    const std::string second = encrypt_raw_key_form(key_of(key), text);

    EXPECT_NE(first, second);  // a fresh vector every time
    // Even empty text encrypts to one 16-byte block, which Base64 writes as 24 characters, so no
    // valid form is shorter than this.
    ASSERT_GE(first.size(), kVectorHexSize + 24);
    // The Base64 part may itself start with characters that are hex digits.
    EXPECT_EQ(first.substr(0, kVectorHexSize).find_first_not_of("0123456789abcdef"),
              std::string::npos);
    // Splits the form by hand to show it is exactly the hex vector followed by the Base64
    // ciphertext under the same key.
    const auto vector = from_hex(first.substr(0, kVectorHexSize));
    const auto ciphertext = base64_decode(first.substr(kVectorHexSize));
    ASSERT_TRUE(vector && ciphertext);
    EXPECT_EQ(aes256_cbc_decrypt(key_of(key), vector_of(*vector), *ciphertext),
              Bytes(text.begin(), text.end()));
    EXPECT_EQ(decrypt_raw_key_form(key_of(key), first), text);
    EXPECT_EQ(decrypt_raw_key_form(key_of(key), second), text);
    // Empty text round-trips as empty text, not as a failure.
    EXPECT_EQ(decrypt_raw_key_form(key_of(key), encrypt_raw_key_form(key_of(key), "")), "");
}

TEST(RawKeyForm, FailsForMalformedTextAWrongKeyAndNonUtf8Plaintext) {
    // A fixed key and vector make this form reproducible, so the malformed cases below are built
    // from known text.
    const Bytes key = hex_bytes("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const Bytes vector = hex_bytes("0f0e0d0c0b0a09080706050403020100");
    const std::string good =
        to_hex(vector) +
        base64_encode(aes256_cbc_encrypt(key_of(key), vector_of(vector), as_bytes("hello")));
    ASSERT_EQ(decrypt_raw_key_form(key_of(key), good), "hello");

    // For the last case, "hello" pads to 16 bytes. Dropping the last 4 Base64 characters removes 3
    // bytes, leaving 15, which is not a whole block.
    const std::vector<std::string> malformed = {
        "",
        good.substr(0, kVectorHexSize),              // vector only
        "zz" + good.substr(2),                       // vector not hex
        good.substr(0, kVectorHexSize) + "not*b64",  // ciphertext not Base64
        good.substr(0, good.size() - 4),             // not a whole block
    };
    for (const std::string& text : malformed) {
        EXPECT_FALSE(decrypt_raw_key_form(key_of(key), text)) << text;
    }
    // This wrong key happens to give invalid padding for this ciphertext.
    const Bytes wrong =
        hex_bytes("ff0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    EXPECT_FALSE(decrypt_raw_key_form(key_of(wrong), good));

    const std::string not_utf8 =
        to_hex(vector) +
        base64_encode(aes256_cbc_encrypt(key_of(key), vector_of(vector), Bytes{0xC3, 0x28}));
    // The bytes 0xC3 0x28 decrypt with valid padding but are not UTF-8, so the form refuses them.
    EXPECT_FALSE(decrypt_raw_key_form(key_of(key), not_utf8));
}

// It is 32 characters long, the same length as the wrong passphrase used below, so only the
// content differs.
constexpr std::string_view kPassphrase = "0123456789abcdefghijABCDEFGHIJ_-";

// `openssl enc -aes-256-cbc -md md5 -S 0102030405060708 -pass pass:<kPassphrase> -a` of
// {"a":"Grüße"}, with the salted header.
constexpr std::string_view kOpenSslSalted = "U2FsdGVkX18BAgMEBQYHCOHw1QsENdBOW49jRp+CyOo=";

TEST(PassphraseForm, DecryptsOpenSslsSaltedFormatAfterAnyPrefix) {
    // Whatever the 32 prefix characters are, decryption starts after them.
    for (const std::string_view prefix :
         {"00000000000000000000000000000000", "a1b2c3d4e5f60718293a4b5c6d7e8f90"}) {
        EXPECT_EQ(decrypt_passphrase_form(kPassphrase, std::string(prefix).append(kOpenSslSalted)),
                  R"({"a":"Grüße"})");
    }
    // The same salted text under another passphrase must give nothing.
    EXPECT_FALSE(decrypt_passphrase_form("another passphrase of 32 chars..",
                                         std::string(32, '0').append(kOpenSslSalted)));
}

TEST(PassphraseForm, WritesARandomPrefixAndAFreshSaltEveryTime) {
    const std::string text = "the contact list";
    const std::string first = encrypt_passphrase_form(kPassphrase, text);
    const std::string second = encrypt_passphrase_form(kPassphrase, text);
    // Two encryptions of the same text must not share their random prefix.
    EXPECT_NE(first.substr(0, kVectorHexSize), second.substr(0, kVectorHexSize));
    // The Base64 part may itself start with characters that are hex digits.
    EXPECT_EQ(first.substr(0, kVectorHexSize).find_first_not_of("0123456789abcdef"),
              std::string::npos);

    const auto salted = base64_decode(first.substr(kVectorHexSize));
    const auto other = base64_decode(second.substr(kVectorHexSize));
    ASSERT_TRUE(salted && other);
    // The decoded payload starts with the magic, followed by an 8-byte salt at bytes 8 to 15,
    // which differs between the two encryptions.
    EXPECT_EQ(as_text(ByteView(*salted).first(kSaltedMagic.size())), kSaltedMagic);
    EXPECT_NE(Bytes(salted->begin() + 8, salted->begin() + 16),
              Bytes(other->begin() + 8, other->begin() + 16));
    EXPECT_EQ(decrypt_passphrase_form(kPassphrase, first), text);
    EXPECT_EQ(decrypt_passphrase_form(kPassphrase, second), text);
}

TEST(PassphraseForm, FailsForMalformedText) {
    const std::string prefix(kVectorHexSize, '0');
    // The fourth case has the magic and a salt but no ciphertext, and the fifth has the same
    // layout under a different 8-byte magic.
    const std::vector<std::string> malformed = {
        "",
        prefix,
        prefix + "not base64!",
        prefix + base64_encode(as_bytes("Salted__12345678")),  // no ciphertext
        prefix + base64_encode(as_bytes("Peppered12345678abcdefghijklmnop")),
        std::string(kOpenSslSalted),  // no prefix: the first 32 characters are skipped
    };
    for (const std::string& text : malformed) {
        EXPECT_FALSE(decrypt_passphrase_form(kPassphrase, text)) << text;
    }
}

TEST(Utf8, AcceptsWellFormedTextOnly) {
    struct Case {
        std::string_view text;
        bool valid;
    };
    // Overlong forms, surrogates and code points past U+10FFFF are refused even though their bytes
    // fit the lead-and-continuation pattern.
    const Case cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"\xc3\xa9", true},                   // é
        {"\xe2\x82\xac", true},               // €
        {"\xf0\x9f\x91\x8b", true},           // 👋
        {"\xc3", false},                      // cut short
        {"\xe2\x82", false},                  //
        {"\xc3\x28", false},                  // bad continuation
        {"\xc0\xaf", false},                  // overlong
        {"\xe0\x80\xaf", false},              // overlong
        {"\xed\xa0\x80", false},              // surrogate
        {"\xf4\x90\x80\x80", false},          // past U+10FFFF
        {"\xff", false},                      //
        {"\x80", false},                      // lone continuation
        {std::string_view("a\0b", 3), true},  // NUL is a character
    };
    // Failures print the input as hex, because most cases are not printable.
    for (const Case& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.text), c.valid) << to_hex(as_bytes(c.text));
    }
}

}  // namespace
}  // namespace corvexa::crypto
