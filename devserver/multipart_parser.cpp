/*
 * Parses a multipart/form-data upload in two calls. multipart_boundary reads the boundary
 * parameter from the Content-Type, and parse_multipart then cuts the body at each "CRLF--boundary"
 * separator. Each piece goes through parse_part, which splits its headers from its bytes at the
 * first blank line and keeps the name, the file name and the Content-Type. Every FormPart::bytes
 * is a view into the body given to parse_multipart, so that body must outlive the parts. Any
 * malformed piece makes the whole parse return nothing, not a partial list.
 */
#include "devserver/multipart_parser.h"

#include <algorithm>
#include <cctype>

namespace corvexa::devserver {
namespace {

// parse_multipart refuses a body as soon as a 33rd part begins, so at most 32 parts come back.
constexpr std::size_t kMostParts = 32;
// Compared with the offset of the blank line, so a header block that ends after 8192 bytes refuses
// the part.
constexpr std::size_t kLongestPartHeader = 8 * 1024;
// multipart_boundary refuses an empty boundary or one longer than this.
constexpr std::size_t kLongestBoundary = 70;  // RFC 2046

// Each char goes to tolower as an unsigned char, because a negative char value would be undefined
// for tolower; only the C-locale ASCII letters change.
std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Strips only spaces and tabs; CR and LF stay.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The value of `name=` among the ";"-separated parameters after the first ";": a token, or a
// quoted string (a ";" inside it is part of the value, backslash escapes are undone).
std::optional<std::string> parameter(std::string_view header, std::string_view name) {
    const auto size = header.size();
    // The scan starts at the first ';', so the media type or "form-data" before it is never read
    // as a key; with no ';' at all, find gives npos and the loop does not run.
    std::size_t i = header.find(';');
    while (i < size && header[i] == ';') {
        ++i;
        const auto key_start = i;
        // A key runs up to '=' or ';'. A bare key such as "; filename" gets an empty value and, if
        // it is the one asked for, "" is returned.
        while (i < size && header[i] != '=' && header[i] != ';') {
            ++i;
        }
        // Keys are compared in lower case, so callers must pass `name` in lower case.
        const auto key = lower(trim(header.substr(key_start, i - key_start)));
        std::string value;
        if (i < size && header[i] == '=') {
            ++i;
            while (i < size && (header[i] == ' ' || header[i] == '\t')) {
                ++i;
            }
            if (i < size && header[i] == '"') {
                ++i;
                bool closed = false;
                while (i < size) {
                    char c = header[i++];
                    if (c == '"') {
                        closed = true;
                        break;
                    }
                    // The char after a backslash is taken literally. For example, "a\"b" yields
                    // a"b.
                    if (c == '\\' && i < size) {
                        c = header[i++];
                    }
                    value.push_back(c);
                }
                // An unterminated quote fails the whole lookup, even for a different name that
                // comes later.
                if (!closed) {
                    return std::nullopt;
                }
                // Anything after the closing quote, up to the next ';', is dropped.
                while (i < size && header[i] != ';') {
                    ++i;
                }
            } else {
                const auto value_start = i;
                while (i < size && header[i] != ';') {
                    ++i;
                }
                value = std::string(trim(header.substr(value_start, i - value_start)));
            }
        }
        // The first match wins. For `form-data; name="a;b"; filename=x`, asking for "name" returns
        // "a;b", and later duplicates are never read.
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<FormPart> parse_part(std::string_view part) {
    // The header block ends at the first blank line. A part that starts with the blank line has no
    // headers and so no disposition.
    const auto header_end = part.find("\r\n\r\n");
    if (header_end == std::string_view::npos || header_end > kLongestPartHeader) {
        return std::nullopt;
    }
    FormPart out;
    bool has_disposition = false;
    std::string_view headers = part.substr(0, header_end);
    while (!headers.empty()) {
        const auto line_end = headers.find("\r\n");
        const auto line = headers.substr(0, line_end);
        // The last header line has no CRLF of its own, because header_end cuts it off. That branch
        // empties `headers` to end the loop.
        headers =
            line_end == std::string_view::npos ? std::string_view() : headers.substr(line_end + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            // Any non-empty header line without a colon refuses the part.
            return std::nullopt;
        }
        const auto field = lower(trim(line.substr(0, colon)));
        const auto value = trim(line.substr(colon + 1));
        // Field names are matched without regard to case. A repeated Content-Disposition
        // overwrites the earlier name and file name.
        if (field == "content-disposition") {
            if (!lower(value).starts_with("form-data")) {
                return std::nullopt;
            }
            auto name = parameter(value, "name");
            if (!name) {
                return std::nullopt;
            }
            out.name = std::move(*name);
            out.file_name = parameter(value, "filename");
            has_disposition = true;
        } else if (field == "content-type") {
            // Kept as received; a later Content-Type replaces an earlier one.
            out.content_type = std::string(value);
        }
    }
    if (!has_disposition) {
        return std::nullopt;
    }
    // The bytes run from after the blank line up to the CRLF that precedes the next delimiter.
    // That CRLF belongs to the separator, not the part.
    out.bytes = part.substr(header_end + 4);
    return out;
}

}  // namespace

std::optional<std::string> multipart_boundary(std::string_view content_type) {
    // Only the type check is lowercased; the boundary is read from the original text, so its case
    // is kept.
    if (!lower(trim(content_type)).starts_with("multipart/form-data")) {
        return std::nullopt;
    }
    auto boundary = parameter(content_type, "boundary");
    if (!boundary || boundary->empty() || boundary->size() > kLongestBoundary) {
        return std::nullopt;
    }
    return boundary;
}

std::optional<std::vector<FormPart>> parse_multipart(std::string_view body,
                                                     std::string_view boundary) {
    const std::string delimiter = "--" + std::string(boundary);
    const std::string separator = "\r\n" + delimiter;
    // The body must open with the delimiter itself; no preamble is accepted.
    if (!body.starts_with(delimiter)) {
        return std::nullopt;
    }
    std::vector<FormPart> parts;
    std::size_t at = delimiter.size();
    while (true) {
        const auto after = body.substr(at);
        // "--" right after a delimiter closes the body, and anything after it is ignored. A body
        // that closes at once yields an empty list.
        if (after.starts_with("--")) {
            return parts;  // the closing delimiter
        }
        // After a delimiter, only CRLF may start a part; no padding is skipped.
        if (!after.starts_with("\r\n") || parts.size() == kMostParts) {
            return std::nullopt;
        }
        const auto start = at + 2;
        // The search starts after the CRLF, so a part ends at the next "CRLF--boundary". What
        // follows that delimiter is checked on the next pass.
        const auto end = body.find(separator, start);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        auto part = parse_part(body.substr(start, end - start));
        if (!part) {
            return std::nullopt;
        }
        parts.push_back(std::move(*part));
        // Moves `at` to just past the separator, so the next pass sees "--" or CRLF.
        at = end + separator.size();
    }
}

}  // namespace corvexa::devserver
