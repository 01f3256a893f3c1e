/*
 * Builds a file name from a media address. It strips the query and fragment, the scheme and host,
 * and any trailing slashes, then takes the last path segment and percent-decodes it ("+" stays
 * "+"). Decoding comes before the character check, so an encoded "/" or "\" becomes "_" and cannot
 * name a folder. Leading dots and blanks and trailing dots and blanks are then trimmed. A long
 * name is shortened while keeping its extension, and an empty result gives the fallback.
 */
#include "message_actions/saved_file_name.h"

#include "net/percent_encoding.h"

namespace corvexa::message_actions {
namespace {

// A byte limit, not a character limit.
constexpr std::size_t kLongestName = 120;

// Control bytes, DEL and the characters reserved in file names.
bool forbidden(unsigned char c) {
    return c < 0x20 || c == 0x7f ||
           std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

// The first `size` bytes of `text`, not cutting a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t size) {
    if (text.size() <= size) {
        return text;
    }
    // `text[size]` is the first byte left out; while it is a UTF-8 continuation byte (10xxxxxx),
    // the cut moves back. For example, 100 "ж" (two bytes each) cut at 120 keeps 60 whole
    // characters.
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) {
        --size;
    }
    return text.substr(0, size);
}

}  // namespace

std::string saved_file_name(std::string_view address, std::string_view fallback) {
    std::string_view path = address;
    if (const auto end = path.find_first_of("?#"); end != std::string_view::npos) {
        path = path.substr(0, end);
    }
    // An address without "://" is treated as a path as a whole. With a scheme but no "/" after the
    // host, the path is empty and the fallback is used.
    if (const auto scheme = path.find("://"); scheme != std::string_view::npos) {
        path.remove_prefix(scheme + 3);
        const auto slash = path.find('/');
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    }
    while (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    const auto last = path.rfind('/');
    const std::string_view segment = last == std::string_view::npos ? path : path.substr(last + 1);
    std::string name = net::percent_decode(segment, net::PlusAs::Plus);
    for (char& c : name) {
        if (forbidden(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    const auto first = name.find_first_not_of(". ");
    name = first == std::string::npos ? std::string() : name.substr(first);
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        name.pop_back();
    }
    // For 200 "a" plus ".jpeg" (205 bytes), the dot is 5 bytes from the end, so the extension is
    // kept: 115 "a" plus ".jpeg" make 120 bytes. A dot more than 10 bytes from the end counts as
    // no extension.
    if (name.size() > kLongestName) {
        const auto dot = name.rfind('.');
        const std::string extension =
            dot != std::string::npos && name.size() - dot <= 10 ? name.substr(dot) : std::string();
        name = std::string(utf8_prefix(name, kLongestName - extension.size())) + extension;
    }
    return name.empty() ? std::string(fallback) : name;
}

}  // namespace corvexa::message_actions
