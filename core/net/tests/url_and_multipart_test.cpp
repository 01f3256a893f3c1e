/*
 * Table-driven checks of parse_url, is_loopback_name and MultipartForm. parse_url accepts only
 * absolute http and https addresses, lower-cases the scheme and host, fills in the default port,
 * drops the fragment and turns an empty path into "/". host_header leaves out a default port, and
 * origin keeps the brackets around an IPv6 host. The multipart test pins the exact body bytes,
 * including how file names and content types that contain quotes or CR/LF are written.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/multipart.h"
#include "net/url.h"

namespace corvexa::net {
namespace {

TEST(Url, SplitsAbsoluteHttpAddresses) {
    struct Case {
        std::string text;
        std::optional<Url> expected;
    };
    // The rejected cases are another scheme, no scheme, an empty host, user info, a port of 0,
    // above 65535 or with trailing text, and a space in the host or the path.
    const std::vector<Case> cases = {
        {"http://test-api-lb.localhost:8787", Url{false, "test-api-lb.localhost", 8787, "/"}},
        {"HTTPS://Api.Example.com/a/b/?q=1#frag", Url{true, "api.example.com", 443, "/a/b/?q=1"}},
        {"http://example.com?x=1", Url{false, "example.com", 80, "/?x=1"}},
        {"https://[::1]:8443/p", Url{true, "::1", 8443, "/p"}},
        {"ftp://example.com/", std::nullopt},
        {"example.com/path", std::nullopt},
        {"http://", std::nullopt},
        {"http://user:pw@example.com/", std::nullopt},
        {"http://example.com:0/", std::nullopt},
        {"http://example.com:99999/", std::nullopt},
        {"http://example.com:80x/", std::nullopt},
        {"http://exa mple.com/", std::nullopt},
        {"http://example.com/a b", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto url = parse_url(text);
        // ASSERT stops a mismatched case before `expected` is dereferenced below.
        ASSERT_EQ(url.has_value(), expected.has_value()) << text;
        if (url) {
            EXPECT_EQ(url->tls, expected->tls) << text;
            EXPECT_EQ(url->host, expected->host) << text;
            EXPECT_EQ(url->port, expected->port) << text;
            EXPECT_EQ(url->target, expected->target) << text;
        }
    }
    // 443 is the https default, so it is left out; 8080 is kept.
    EXPECT_EQ(parse_url("https://a.example:443/")->host_header(), "a.example");
    EXPECT_EQ(parse_url("http://a.example:8080/")->host_header(), "a.example:8080");
    EXPECT_EQ(parse_url("https://[::1]:8443/")->origin(), "https://[::1]:8443");
}

TEST(Url, LocalhostNamesAreLoopback) {
    // Accepted here: localhost in any case, a .localhost suffix and a trailing dot. Rejected:
    // localhost as a prefix or bare substring, and the numeric 127.0.0.2.
    for (const char* host : {"localhost", "LOCALHOST", "test-api-lb.localhost", "a.b.localhost."}) {
        EXPECT_TRUE(is_loopback_name(host)) << host;
    }
    for (const char* host : {"localhost.example.com", "notlocalhost", "127.0.0.2", "example.com"}) {
        EXPECT_FALSE(is_loopback_name(host)) << host;
    }
}

TEST(Multipart, WritesFieldsAndFilePartsBetweenBoundaries) {
    MultipartForm form("XyZ");
    form.add_field("chat_id", "42");
    // The quote and CR/LF in the file name come out percent-encoded, and an empty content_type
    // becomes application/octet-stream.
    form.add_file(
        {.field = "file", .file_name = "a\"b\r\n.txt", .content_type = "", .bytes = "hi\r\n"});
    // CR/LF in the content type are removed rather than encoded, so no extra header line appears;
    // the bytes contain a NUL, hence the explicit length of 5.
    form.add_file({.field = "thumb",
                   .file_name = "t.png",
                   .content_type = "image/png\r\nX-Evil: 1",
                   .bytes = std::string("\x89PNG\0", 5)});
    EXPECT_EQ(form.content_type(), "multipart/form-data; boundary=XyZ");
    // Each part's bytes are followed by CRLF even when they already end in CRLF, and the final
    // boundary ends with --.
    EXPECT_EQ(form.take_body(),
              "--XyZ\r\n"
              "Content-Disposition: form-data; name=\"chat_id\"\r\n"
              "\r\n"
              "42\r\n"
              "--XyZ\r\n"
              "Content-Disposition: form-data; name=\"file\"; filename=\"a%22b%0D%0A.txt\"\r\n"
              "Content-Type: application/octet-stream\r\n"
              "\r\n"
              "hi\r\n\r\n"
              "--XyZ\r\n"
              "Content-Disposition: form-data; name=\"thumb\"; filename=\"t.png\"\r\n"
              "Content-Type: image/pngX-Evil: 1\r\n"
              "\r\n" +
                  std::string("\x89PNG\0", 5) +
                  "\r\n"
                  "--XyZ--\r\n");
}

// Default-constructed forms pick their own boundary, so two made in a row differ.
TEST(Multipart, FreshFormsHaveDifferentBoundaries) {
    EXPECT_NE(MultipartForm().content_type(), MultipartForm().content_type());
}

}  // namespace
}  // namespace corvexa::net
