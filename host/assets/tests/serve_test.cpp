/*
 * Tests serve() on fixture, memory, empty and embedded tables. original_of decompresses the asset
 * at a path and returns placeholder text when the path is missing or its stream cannot be decoded,
 * so a failing case shows up as a readable mismatch. The cases cover routing with a start page:
 * query strings and fragments are ignored, and unknown paths fall back to /index.html. They also
 * cover 404 without a start page or in an empty table, 500 with an empty body for an undecodable
 * stream, and the content types of the UI build's JSON and manifest files.
 */
#include "corvexa/assets/serve.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "corvexa/assets/decompress.hpp"
#include "corvexa/assets/embedded_table.hpp"
#include "memory_table.hpp"
#include "test_tables.hpp"

namespace corvexa::assets {
namespace {

std::string original_of(const Table& table, std::string_view path) {
    const Asset* asset = find(table, path);
    if (asset == nullptr) {
        return "<missing " + std::string(path) + ">";
    }
    return decompress(*asset).value_or("<corrupt>");
}

TEST(Serve, FixtureRoutes) {
    const Table& table = test::fixture_table();
    const std::string start_page = original_of(table, "/index.html");
    ASSERT_NE(start_page.find("<div id=\"app\">"), std::string::npos);

    struct Case {
        std::string_view request;
        std::string_view served_path;
        std::string_view content_type;
    };
    // Each row gives the request, the path whose decompressed content must be the body, and the
    // expected content type; paths the table lacks, even asset-like ones such as
    // "/assets/missing-chunk.js", get the start page.
    constexpr Case cases[] = {
        {"/", "/index.html", "text/html; charset=utf-8"},
        {"", "/index.html", "text/html; charset=utf-8"},
        {"/index.html", "/index.html", "text/html; charset=utf-8"},
        {"/?lang=de", "/index.html", "text/html; charset=utf-8"},
        {"/#/chats", "/index.html", "text/html; charset=utf-8"},
        {"/chats/chat/42", "/index.html", "text/html; charset=utf-8"},
        {"/chats/chat/42?tab=files#bottom", "/index.html", "text/html; charset=utf-8"},
        {"/settings/", "/index.html", "text/html; charset=utf-8"},
        {"/assets/missing-chunk.js", "/index.html", "text/html; charset=utf-8"},
        {"/nn/vocabulary.json", "/nn/vocabulary.json", "application/json"},
        {"/nn/vocabulary.json?v=3", "/nn/vocabulary.json", "application/json"},
        {"/nn/vocabulary.json#top", "/nn/vocabulary.json", "application/json"},
        {"/assets/index-3f9a1c.js", "/assets/index-3f9a1c.js", "text/javascript; charset=utf-8"},
        {"/assets/index-3f9a1c.css?x", "/assets/index-3f9a1c.css", "text/css"},
        {"/favicon/site.webmanifest", "/favicon/site.webmanifest", "application/manifest+json"},
        {"/favicon/icon.svg", "/favicon/icon.svg", "image/svg+xml"},
        {"/fonts/Sans Regular.woff2", "/fonts/Sans Regular.woff2", "font/woff2"},
        {"/empty.txt", "/empty.txt", "text/plain; charset=utf-8"},
    };
    for (const Case& test : cases) {
        const Response response = serve(table, test.request);
        EXPECT_EQ(response.status, 200) << test.request;
        EXPECT_EQ(response.content_type, test.content_type) << test.request;
        EXPECT_EQ(response.body, original_of(table, test.served_path)) << test.request;
    }
}

TEST(Serve, WithoutStartPageUnknownPathsAre404) {
    // One file and no /index.html, so "/" and unknown paths have no start page to fall back on;
    // "/app.j" shows that a prefix of a key does not match.
    const test::MemoryTable table{{{.path = "/app.js", .content = "run()"}}};
    for (const std::string_view request : {"/", "", "/index.html", "/chats/chat/42", "/app.j"}) {
        const Response response = serve(table.table(), request);
        EXPECT_EQ(response.status, 404) << request;
        EXPECT_TRUE(response.body.empty()) << request;
    }
    // The query is dropped before the lookup even when there is no start page.
    const Response found = serve(table.table(), "/app.js?v=1");
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(found.body, "run()");
}

TEST(Serve, EmptyTableIs404) {
    const Response response = serve(Table{}, "/");
    EXPECT_EQ(response.status, 404);
    EXPECT_TRUE(response.body.empty());
}

TEST(Serve, CorruptStreamIsServerErrorWithEmptyBody) {
    // "junk" replaces the Brotli stream; "/chats" falls back to this undecodable start page, which
    // must give 500.
    const test::MemoryTable table{{{.path = "/index.html", .content = "<p>", .stream = "junk"}}};
    const Response response = serve(table.table(), "/chats");
    EXPECT_EQ(response.status, 500);
    EXPECT_TRUE(response.body.empty());
}

// The real UI build: its manifests and JSON files keep their types; its routes load the start page.
TEST(Serve, EmbeddedDistJsonAndRoutes) {
    const Table& table = embedded_table();
    ASSERT_TRUE(has_start_page(table));
    const Response route = serve(table, "/chats/chat/42");
    EXPECT_EQ(route.status, 200);
    EXPECT_EQ(route.content_type, "text/html; charset=utf-8");
    EXPECT_EQ(route.body, original_of(table, "/index.html"));
    // A query on the root gives the same start page.
    EXPECT_EQ(serve(table, "/?x=1").body, route.body);

    for (const Asset& asset : table.assets) {
        // With no '.', rfind returns npos and npos + 1 wraps to 0, so the whole path is taken as
        // the extension and the asset is skipped.
        const std::string_view extension =
            std::string_view(asset.path).substr(asset.path.rfind('.') + 1);
        if (extension != "json" && extension != "webmanifest") {
            continue;
        }
        // A query is appended so that the type and body must come from the path without it.
        const Response response = serve(table, std::string(asset.path) + "?cache=1");
        EXPECT_EQ(response.status, 200) << asset.path;
        EXPECT_EQ(response.content_type,
                  extension == "json" ? "application/json" : "application/manifest+json")
            << asset.path;
        EXPECT_EQ(response.body, original_of(table, asset.path)) << asset.path;
    }
}

}  // namespace
}  // namespace corvexa::assets
