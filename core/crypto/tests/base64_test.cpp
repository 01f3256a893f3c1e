/*
 * Tests the standard and URL-safe Base64 codecs against the RFC 4648 vectors and against malformed
 * input. Standard output is padded and URL-safe output is not, and the two decoders differ in the
 * whitespace, padding and alphabet they accept.
 */
#include "crypto/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace corvexa::crypto {
namespace {

// Copies the text's bytes into Bytes so they compare directly with decoder output.
Bytes bytes_of(std::string_view text) {
    const ByteView view = as_bytes(text);
    return {view.begin(), view.end()};
}

TEST(Base64, EncodesAndDecodesTheRfc4648Vectors) {
    struct Case {
        std::string_view plain;
        std::string_view standard;
        std::string_view url;
    };
    const Case cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg"},
        {"fooba", "Zm9vYmE=", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        {"\xfb\xff\xbf", "+/+/", "-_-_"},
    };
    // The last case makes every output symbol one of the two that differ between the alphabets, so
    // it tells them apart.
    for (const Case& c : cases) {
        EXPECT_EQ(base64_encode(as_bytes(c.plain)), c.standard) << c.plain;
        EXPECT_EQ(base64url_encode(as_bytes(c.plain)), c.url) << c.plain;
        EXPECT_EQ(base64_decode(c.standard), bytes_of(c.plain)) << c.standard;
        EXPECT_EQ(base64url_decode(c.url), bytes_of(c.plain)) << c.url;
    }
}

TEST(Base64, StandardDecodingSkipsLineBreaksButNothingElse) {
    EXPECT_EQ(base64_decode("Zm9v\nYmFy\r\n"), bytes_of("foobar"));
    EXPECT_EQ(base64_decode(" Zm9vYg==\n"), bytes_of("foob"));
    const std::string_view malformed[] = {
        "Zg",        // padding missing
        "Zg=",       // padding short
        "Zm9v=",     // padding after a whole group
        "Zg==Zg==",  // data after padding
        "Zg===",     // too much padding
        "Z",         // a lone symbol
        "Zm9-",      // URL-safe symbol
        "Zm9_",      //
        "Zm9\x80",   // not ASCII
        "Zm9v.",     //
    };
    for (const std::string_view text : malformed) {
        EXPECT_FALSE(base64_decode(text)) << text;
    }
}

TEST(Base64, UrlDecodingAcceptsPaddingAndRefusesTheStandardAlphabet) {
    EXPECT_EQ(base64url_decode("Zg=="), bytes_of("f"));
    // The secret variant decodes into SecureBytes and also accepts unpadded text.
    EXPECT_EQ(base64url_decode_secret("Zm8"), SecureBytes({'f', 'o'}));
    // URL-safe decoding accepts full padding but refuses short padding, a lone symbol, a space, a
    // line break and standard-alphabet symbols.
    for (const std::string_view text : {"+/+/", "Zg=", "Z", "Zm 9v", "Zm9v\n"}) {
        EXPECT_FALSE(base64url_decode(text)) << text;
    }
}

}  // namespace
}  // namespace corvexa::crypto
