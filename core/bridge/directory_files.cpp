/*
 * Serves files from a directory, reading them again on each request. directory_file_source
 * canonicalises the root once and captures it in a FileSource that calls serve_from. serve_from
 * drops the query and fragment, then builds a relative path by percent-decoding the text and
 * checking each segment. It resolves that path with weakly_canonical and requires the result to
 * stay under the root, then reads the file or falls back to index.html. Every rejected path gets a
 * default FileResponse (404), and the content type comes from the file's lower-cased extension
 * looked up in content_type_rules.
 */
#include "bridge/directory_files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <utility>

namespace corvexa::bridge {
namespace {

namespace fs = std::filesystem;

// The fallback under the root, sent with 200 when a path names no regular file, so that the UI's
// own client-side routes still load the page.
constexpr std::string_view start_page = "index.html";

struct ContentTypeRule {
    std::string_view extension;
    std::string_view content_type;
};

// The types of what a Vite build emits; the embedded asset table uses the same ones.
constexpr std::array content_type_rules{
    ContentTypeRule{".html", "text/html; charset=utf-8"},
    ContentTypeRule{".js", "text/javascript; charset=utf-8"},
    ContentTypeRule{".mjs", "text/javascript; charset=utf-8"},
    ContentTypeRule{".css", "text/css"},
    ContentTypeRule{".json", "application/json"},
    ContentTypeRule{".map", "application/json"},
    ContentTypeRule{".webmanifest", "application/manifest+json"},
    ContentTypeRule{".svg", "image/svg+xml"},
    ContentTypeRule{".png", "image/png"},
    ContentTypeRule{".jpg", "image/jpeg"},
    ContentTypeRule{".jpeg", "image/jpeg"},
    ContentTypeRule{".gif", "image/gif"},
    ContentTypeRule{".webp", "image/webp"},
    ContentTypeRule{".ico", "image/x-icon"},
    ContentTypeRule{".webm", "video/webm"},
    ContentTypeRule{".mp4", "video/mp4"},
    ContentTypeRule{".mp3", "audio/mpeg"},
    ContentTypeRule{".wav", "audio/wav"},
    ContentTypeRule{".xml", "application/xml"},
    ContentTypeRule{".txt", "text/plain; charset=utf-8"},
    ContentTypeRule{".woff2", "font/woff2"},
    ContentTypeRule{".woff", "font/woff"},
    ContentTypeRule{".ttf", "font/ttf"},
    ContentTypeRule{".wasm", "application/wasm"},
};

// Only ASCII letters are lower-cased, so "logo.SVG" gives ".svg" and then image/svg+xml.
// extension() keeps the dot, as the table's keys do, and a file with no extension or an unknown
// one gets application/octet-stream.
std::string content_type_of(const fs::path& file) {
    std::string extension = file.extension().string();
    std::ranges::transform(extension, extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    const auto rule = std::ranges::find(content_type_rules, extension, &ContentTypeRule::extension);
    return std::string(rule == content_type_rules.end() ? "application/octet-stream"
                                                        : rule->content_type);
}

// Reads one hex digit in either case; nullopt lets percent_decoded reject the whole path.
std::optional<int> hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

// Turns each %XX into its raw byte and leaves '+' as it is. A malformed escape makes the whole
// path nullopt, which gives 404. Decoding runs before the segment checks, so "/%2e%2e/x" becomes
// "/../x" and is still refused, and "%2F" becomes a real separator.
std::optional<std::string> percent_decoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        // Both hex digits must exist: for "ab%4" (size 4, i = 2), 4 >= 4 rejects.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const auto high = hex_value(text[i + 1]);
        const auto low = hex_value(text[i + 2]);
        if (!high || !low) {
            return std::nullopt;
        }
        decoded.push_back(static_cast<char>(*high * 16 + *low));
        i += 2;
    }
    return decoded;
}

// The relative path a request names, or nullopt when it must not be looked up at all.
std::optional<fs::path> relative_path_of(std::string_view path) {
    const auto decoded = percent_decoded(path);
    // Checked on the decoded text, so %5C and %00 are caught too. The explicit length 2 keeps the
    // NUL inside the set of characters.
    if (!decoded || decoded->find_first_of(std::string_view("\\\0", 2)) != std::string::npos) {
        return std::nullopt;
    }
    fs::path relative;
    std::string_view rest = *decoded;
    // Empty segments are skipped, so "//a///b" gives "a/b" and "/" gives an empty path, which
    // names the root itself.
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (segment.empty()) {
            continue;
        }
        // Dot segments are refused rather than normalised, so no request can climb out by way of
        // "..".
        if (segment == "." || segment == "..") {
            return std::nullopt;
        }
        relative /= fs::path(segment);
    }
    return relative;
}

// Compares path components, not characters: root "/srv/ui" matches "/srv/ui/a.js" but not
// "/srv/ui2/a.js", because "ui" and "ui2" are different components.
bool is_within(const fs::path& root, const fs::path& candidate) {
    const auto [root_end, candidate_end] = std::ranges::mismatch(root, candidate);
    return root_end == root.end();
}

// Reads the whole file as binary. The result is nullopt if the file cannot be opened or the stream
// goes bad while it is copied.
std::optional<std::string> read_file(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    std::ostringstream content;
    content << stream.rdbuf();
    if (stream.bad()) {
        return std::nullopt;
    }
    return std::move(content).str();
}

// A file that exists but cannot be read answers 500 with an empty body instead of falling back to
// the start page.
FileResponse file_response(const fs::path& file) {
    auto body = read_file(file);
    if (!body) {
        return FileResponse{.status = 500, .content_type = {}, .body = {}};
    }
    return FileResponse{
        .status = 200, .content_type = content_type_of(file), .body = std::move(*body)};
}

FileResponse serve_from(const fs::path& root, std::string_view path) {
    const fs::path start_page_file = root / start_page;
    // With the query and fragment removed, "/app?x=1#top" is looked up as "/app".
    path = path.substr(0, path.find_first_of("?#"));
    if (path.empty()) {
        path = "/";
    }
    // A target that does not start with '/' (for example absolute-form) gets 404.
    if (path.front() != '/') {
        return FileResponse{};
    }
    const auto relative = relative_path_of(path);
    if (!relative) {
        return FileResponse{};
    }
    std::error_code error;
    // weakly_canonical resolves symbolic links in the part of the path that exists, so a link that
    // points out of the root fails is_within. The root was canonicalised the same way, so the two
    // compare component by component.
    const fs::path file = fs::weakly_canonical(root / *relative, error);
    if (error || !is_within(root, file)) {
        return FileResponse{};
    }
    // Directories, including the root for "/", are not regular files, so they fall through to the
    // start page; an error here counts as "not a file".
    if (fs::is_regular_file(file, error)) {
        return file_response(file);
    }
    if (fs::is_regular_file(start_page_file, error)) {
        return file_response(start_page_file);
    }
    return FileResponse{};
}

}  // namespace

// fs::canonical throws when root is missing, and it runs once, when the source is made, not on
// each request.
FileSource directory_file_source(const fs::path& root) {
    return [root = fs::canonical(root)](std::string_view path) { return serve_from(root, path); };
}

}  // namespace corvexa::bridge
