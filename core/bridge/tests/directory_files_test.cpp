/*
 * Checks directory_file_source against the fixture's dist folder. Existing files are read from
 * disk with a type chosen by their extension, other plain paths fall back to index.html, and paths
 * that are malformed or could step outside the folder get an empty 404.
 */
#include <gtest/gtest.h>

#include "bridge/directory_files.h"
#include "ui_dist_fixture.h"

namespace corvexa::bridge {
namespace {

using test_support::app_js;
using test_support::index_html;

class DirectoryFilesTest : public test_support::UiDistFixture {};

struct Case {
    std::string_view path;
    int status;
    std::string_view content_type;
    std::string_view body;
};

constexpr std::string_view html = "text/html; charset=utf-8";
constexpr std::string_view javascript = "text/javascript; charset=utf-8";

TEST_F(DirectoryFilesTest, ServesFilesAndFallsBackToTheStartPage) {
    const FileSource files = directory_file_source(dist);
    // The query and fragment are dropped, %2E is decoded and repeated slashes are collapsed.
    // "/assets" names a folder, so it gets the start page.
    const Case cases[] = {
        {"/", 200, html, index_html},
        {"", 200, html, index_html},
        {"/index.html", 200, html, index_html},
        {"/chats/chat/42", 200, html, index_html},
        {"/assets", 200, html, index_html},
        {"/assets/app.js", 200, javascript, app_js},
        {"/assets/app.js?v=3#top", 200, javascript, app_js},
        {"/assets/app%2Ejs", 200, javascript, app_js},
        {"//assets//app.js", 200, javascript, app_js},
        {"/logo.PNG", 200, "image/png", "png bytes"},
        {"/notes.unknownext", 200, "application/octet-stream", "data"},
        // Never the file outside.
        {"//etc/passwd", 200, html, index_html},
    };
    for (const auto& [path, status, content_type, body] : cases) {
        const FileResponse response = files(path);
        EXPECT_EQ(response.status, status) << path;
        EXPECT_EQ(response.content_type, content_type) << path;
        EXPECT_EQ(response.body, body) << path;
    }
}

TEST_F(DirectoryFilesTest, RefusesPathsThatCouldLeaveTheFolder) {
    const FileSource files = directory_file_source(dist);
    // These get 404, not the start page. Dot segments are refused even when they stay inside the
    // folder, as are encoded slashes, backslashes, an encoded NUL, bad or cut-off percent escapes,
    // and a path with no leading slash.
    for (const std::string_view path :
         {"/../secret.txt", "/assets/../../secret.txt", "/assets/../index.html", "/./index.html",
          "/%2e%2e/secret.txt", "/..%2fsecret.txt", "/assets%2f..%2f..%2fsecret.txt",
          "/assets\\..\\..\\secret.txt", "/escape", "/a%00b", "/%zz", "/%2", "relative"}) {
        const FileResponse response = files(path);
        EXPECT_EQ(response.status, 404) << path;
        EXPECT_EQ(response.body, "") << path;
    }
}

TEST_F(DirectoryFilesTest, ReadsFilesAnewOnEveryRequest) {
    const FileSource files = directory_file_source(dist);
    // The file is changed after the source was made; the new content shows nothing is cached.
    write(dist / "assets" / "app.js", "rebuilt");
    EXPECT_EQ(files("/assets/app.js").body, "rebuilt");
}

TEST_F(DirectoryFilesTest, WithoutAStartPageUnknownPathsAreNotFound) {
    std::filesystem::remove(dist / "index.html");
    const FileSource files = directory_file_source(dist);
    // Without index.html the fallback becomes 404, while real files are still served.
    EXPECT_EQ(files("/").status, 404);
    EXPECT_EQ(files("/chats").status, 404);
    EXPECT_EQ(files("/assets/app.js").status, 200);
}

TEST_F(DirectoryFilesTest, MissingFolderIsRefusedAtOnce) {
    // The folder is checked when the source is created, not on the first request.
    EXPECT_THROW((void)directory_file_source(base / "missing"), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace corvexa::bridge
