#include "messages/linkify.h"

#include <algorithm>
#include <cctype>

namespace corvexa::messages {
namespace {

bool starts_with_ci(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

// The length of the scheme part ("http://" or "https://") at the start of `text`, or 0.
std::size_t scheme_length(std::string_view text) {
    for (const std::string_view scheme :
         {std::string_view("https://"), std::string_view("http://")}) {
        if (starts_with_ci(text, scheme)) {
            return scheme.size();
        }
    }
    return 0;
}

// Characters that end an address: white space, markup and quotes (so that an address can never
// carry a quote into the attribute it becomes).
bool ends_address(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f || c == '<' || c == '>' || c == '"' || c == '\'' || c == '`';
}

bool is_trailing_punctuation(char c) {
    return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == ')';
}

bool word_character(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The length of the address at `text`'s start, 0 when there is none (a scheme with no host).
std::size_t address_length(std::string_view text) {
    const std::size_t scheme = scheme_length(text);
    if (scheme == 0) {
        return 0;
    }
    std::size_t end = scheme;
    while (end < text.size() && !ends_address(text[end])) {
        ++end;
    }
    // "&nbsp;" and other entities are text, not part of an address.
    const std::size_t entity = text.substr(scheme, end - scheme).find('&');
    if (entity != std::string_view::npos) {
        const std::string_view rest = text.substr(scheme + entity);
        if (rest.starts_with("&nbsp;") || rest.starts_with("&lt;") || rest.starts_with("&gt;") ||
            rest.starts_with("&quot;") || rest.starts_with("&#")) {
            end = scheme + entity;
        }
    }
    while (end > scheme && is_trailing_punctuation(text[end - 1])) {
        --end;
    }
    return end > scheme ? end : 0;
}

// Whether the tag starting at `tag` ("<...>") opens or closes an <a> element.
int anchor_depth_change(std::string_view tag) {
    const auto is_anchor = [](std::string_view name) {
        return name.size() >= 1 && (name[0] == 'a' || name[0] == 'A') &&
               (name.size() == 1 || ends_address(name[1]) || name[1] == '/');
    };
    if (tag.starts_with("</")) {
        return is_anchor(tag.substr(2)) ? -1 : 0;
    }
    return is_anchor(tag.substr(1)) ? 1 : 0;
}

}  // namespace

std::string linkify(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    int anchors = 0;
    std::size_t at = 0;
    while (at < html.size()) {
        const char c = html[at];
        if (c == '<') {
            const std::size_t close = html.find('>', at);
            const std::size_t end = close == std::string_view::npos ? html.size() : close + 1;
            const std::string_view tag = html.substr(at, end - at);
            anchors = std::max(0, anchors + anchor_depth_change(tag));
            out.append(tag);
            at = end;
            continue;
        }
        const bool boundary = at == 0 || !word_character(html[at - 1]);
        const std::size_t length = anchors == 0 && boundary && (c == 'h' || c == 'H')
                                       ? address_length(html.substr(at))
                                       : 0;
        if (length == 0) {
            out.push_back(c);
            ++at;
            continue;
        }
        const std::string_view address = html.substr(at, length);
        out.append("<a href=\"")
            .append(address)
            .append("\" target=\"_blank\" rel=\"noopener noreferrer\">")
            .append(address)
            .append("</a>");
        at += length;
    }
    return out;
}

}  // namespace corvexa::messages
