/*
 * Maps a file path to a Content-Type by its extension, through a fixed table of lower-case
 * extensions matched case-insensitively in ASCII. Everything here is constexpr and noexcept.
 * content_type_for takes the extension from the last path segment, compares it with each rule in
 * order and returns the first match, or application/octet-stream when nothing matches or there is
 * no extension.
 */
#pragma once

#include <array>
#include <string_view>

namespace corvexa::assets {

struct ContentTypeRule {
    // Must be lower case, since matching lowers only the path's side.
    std::string_view extension;  // lower case, without the dot
    std::string_view content_type;
};

inline constexpr std::string_view default_content_type = "application/octet-stream";

// Rules are tried in order, but each extension appears once, so every extension maps to exactly
// one type.
inline constexpr std::array content_type_rules{
    ContentTypeRule{"html", "text/html; charset=utf-8"},
    ContentTypeRule{"js", "text/javascript; charset=utf-8"},
    ContentTypeRule{"mjs", "text/javascript; charset=utf-8"},
    ContentTypeRule{"css", "text/css"},
    ContentTypeRule{"json", "application/json"},
    ContentTypeRule{"map", "application/json"},
    ContentTypeRule{"webmanifest", "application/manifest+json"},
    ContentTypeRule{"svg", "image/svg+xml"},
    ContentTypeRule{"png", "image/png"},
    ContentTypeRule{"jpg", "image/jpeg"},
    ContentTypeRule{"jpeg", "image/jpeg"},
    ContentTypeRule{"gif", "image/gif"},
    ContentTypeRule{"webp", "image/webp"},
    ContentTypeRule{"ico", "image/x-icon"},
    ContentTypeRule{"webm", "video/webm"},
    ContentTypeRule{"mp4", "video/mp4"},
    ContentTypeRule{"mp3", "audio/mpeg"},
    ContentTypeRule{"wav", "audio/wav"},
    ContentTypeRule{"xml", "application/xml"},
    ContentTypeRule{"txt", "text/plain; charset=utf-8"},
    ContentTypeRule{"woff2", "font/woff2"},
    ContentTypeRule{"woff", "font/woff"},
    ContentTypeRule{"ttf", "font/ttf"},
    ContentTypeRule{"wasm", "application/wasm"},
};

namespace detail {

constexpr char to_lower_ascii(char letter) noexcept {
    // Only A to Z change; every other byte, non-ASCII ones included, passes through.
    return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
}

constexpr bool equals_lower_ascii(std::string_view text, std::string_view lower) noexcept {
    // Unequal lengths fail at once, so "htmlx" never matches "html".
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (to_lower_ascii(text[i]) != lower[i]) {
            return false;
        }
    }
    return true;
}

// What follows the last '.' of the last path segment; empty when that segment has no '.'.
constexpr std::string_view extension_of(std::string_view path) noexcept {
    // The name starts after the last '/', or at 0 when the path has none.
    const std::size_t name_start =
        path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1;
    const std::size_t dot = path.rfind('.');
    // A dot before the name start belongs to a directory: "/dir.json/file" has no extension.
    if (dot == std::string_view::npos || dot < name_start) {
        return {};
    }
    // A trailing dot gives an empty extension, and "a.js.map" gives only "map".
    return path.substr(dot + 1);
}

}  // namespace detail

// Content type of a file by the extension of its path, case-insensitively.
constexpr std::string_view content_type_for(std::string_view path) noexcept {
    const std::string_view extension = detail::extension_of(path);
    for (const auto& rule : content_type_rules) {
        // An empty extension matches no rule, since no rule's extension is empty.
        if (detail::equals_lower_ascii(extension, rule.extension)) {
            return rule.content_type;
        }
    }
    return default_content_type;
}

}  // namespace corvexa::assets
