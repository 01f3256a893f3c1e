/*
 * Compiles a route path such as "/users/{id}/posts" into literal and parameter segments and
 * matches request paths against it. Matching splits on '/', requires the same segment count,
 * compares literals byte for byte and percent-decodes parameter values. more_specific_than and
 * same_shape compare two compiled patterns position by position, by segment kind and literal text.
 */
#include "devserver/path_pattern.h"

#include <algorithm>
#include <stdexcept>

namespace corvexa::devserver {
namespace {

// "/a/b/" gives "a", "b", "" so that the trailing slash takes part in matching.
std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> segments;
    // Drops the leading '/', which both callers have checked; "/" alone gives one empty segment.
    path.remove_prefix(1);
    while (true) {
        const auto slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) {
            return segments;
        }
        path.remove_prefix(slash + 1);
    }
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded.push_back(text[i]);
            continue;
        }
        // A '%' needs two characters after it, so "%4" or a final "%" fails, as do non-hex digits
        // such as "%zz".
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hex_value(text[i + 1]);
        const int low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // Decoding happens after splitting, so "%2F" yields a '/' inside one value instead of
        // starting a new segment.
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return decoded;
}

PathPattern::PathPattern(std::string_view pattern) : text_(pattern) {
    if (pattern.empty() || pattern.front() != '/') {
        throw std::invalid_argument("a route path begins with '/': " + text_);
    }
    for (const auto segment : split_path(pattern)) {
        const bool opens = segment.starts_with('{');
        const bool closes = segment.ends_with('}');
        // "{}", "{x" and "x}" are rejected, so every parameter name has at least one character.
        if (opens != closes || (opens && segment.size() < 3)) {
            throw std::invalid_argument("malformed parameter in route path " + text_);
        }
        if (!opens) {
            segments_.push_back(Segment{.text = std::string(segment)});
            continue;
        }
        Segment parameter{.text = std::string(segment.substr(1, segment.size() - 2)),
                          .parameter = true};
        // A repeated parameter throws, so each name appears at most once in the PathParams that
        // match returns.
        if (std::ranges::find(segments_, parameter) != segments_.end()) {
            throw std::invalid_argument("parameter named twice in route path " + text_);
        }
        segments_.push_back(std::move(parameter));
    }
}

std::optional<PathParams> PathPattern::match(std::string_view path) const {
    if (path.empty() || path.front() != '/') {
        return std::nullopt;
    }
    const auto parts = split_path(path);
    // Counts must match exactly, so "/a/b/" does not match "/a/b": the trailing slash adds an
    // empty segment.
    if (parts.size() != segments_.size()) {
        return std::nullopt;
    }
    PathParams params;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& segment = segments_[i];
        if (!segment.parameter) {
            // Literals are compared undecoded, so the path "/a%62" does not match the pattern
            // "/ab".
            if (parts[i] != segment.text) {
                return std::nullopt;
            }
            continue;
        }
        auto value = percent_decode(parts[i]);
        // An empty or badly escaped value means no match rather than an error.
        if (!value || value->empty()) {
            return std::nullopt;
        }
        params.emplace_back(segment.text, std::move(*value));
    }
    return params;
}

bool PathPattern::more_specific_than(const PathPattern& other) const {
    const auto count = std::min(segments_.size(), other.segments_.size());
    for (std::size_t i = 0; i < count; ++i) {
        // The first position where one pattern has a literal and the other a parameter decides, so
        // "/a/{x}" beats "/{y}/b"; if the kinds are equal throughout, the result is false both
        // ways.
        if (segments_[i].parameter != other.segments_[i].parameter) {
            return !segments_[i].parameter;
        }
    }
    return false;
}

bool PathPattern::same_shape(const PathPattern& other) const {
    return std::ranges::equal(segments_, other.segments_, [](const auto& a, const auto& b) {
        // Parameter names are ignored, so "/u/{id}" and "/u/{name}" have the same shape; patterns
        // of different lengths never do.
        return a.parameter == b.parameter && (a.parameter || a.text == b.text);
    });
}

}  // namespace corvexa::devserver
