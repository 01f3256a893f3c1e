/*
 * Checks content_type_for against a list of paths and expected types, one expectation per case,
 * with the path as the failure message.
 */
#include "corvexa/assets/content_type.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace corvexa::assets {
namespace {

TEST(ContentType, ByExtensionCaseInsensitively) {
    struct Case {
        std::string_view path;
        std::string_view content_type;
    };
    // Covers every rule, mixed-case extensions, a multi-dot name where only the last extension
    // counts, and paths with no extension: none at all, a dotted directory, a trailing dot, "/",
    // the empty path and an extension that only starts like a known one.
    constexpr Case cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/INDEX.HTML", "text/html; charset=utf-8"},
        {"/assets/index-abc.js", "text/javascript; charset=utf-8"},
        {"/assets/worker.mjs", "text/javascript; charset=utf-8"},
        {"/assets/index-abc.Js", "text/javascript; charset=utf-8"},
        {"/assets/index-abc.css", "text/css"},
        {"/nn/vocabulary.json", "application/json"},
        {"/assets/index-abc.js.map", "application/json"},
        {"/favicon/site.webmanifest", "application/manifest+json"},
        {"/favicon/icon.svg", "image/svg+xml"},
        {"/img/a.png", "image/png"},
        {"/img/a.jpg", "image/jpeg"},
        {"/img/a.JPEG", "image/jpeg"},
        {"/img/a.gif", "image/gif"},
        {"/img/a.webp", "image/webp"},
        {"/favicon.ico", "image/x-icon"},
        {"/media/ring.webm", "video/webm"},
        {"/media/intro.mp4", "video/mp4"},
        {"/media/ring.mp3", "audio/mpeg"},
        {"/media/ring.wav", "audio/wav"},
        {"/browserconfig.xml", "application/xml"},
        {"/robots.txt", "text/plain; charset=utf-8"},
        {"/fonts/a.woff2", "font/woff2"},
        {"/fonts/a.woff", "font/woff"},
        {"/fonts/a.ttf", "font/ttf"},
        {"/nn/model.wasm", "application/wasm"},
        {"/archive.tar.gz", "application/octet-stream"},
        {"/LICENSE", "application/octet-stream"},
        {"/dir.json/file", "application/octet-stream"},
        {"/file.", "application/octet-stream"},
        {"/", "application/octet-stream"},
        {"", "application/octet-stream"},
        {"/page.htmlx", "application/octet-stream"},
    };
    for (const Case& test : cases) {
        // EXPECT rather than ASSERT, so one failing case does not hide the rest.
        EXPECT_EQ(content_type_for(test.path), test.content_type) << test.path;
    }
}

}  // namespace
}  // namespace corvexa::assets
