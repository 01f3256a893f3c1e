/*
 * Classifies MIME types into the four kinds image, video, audio and file, and works out upload
 * chunk counts, increasing base36 ids and file names for uploading, sending and voice recordings.
 * It also reads a display size or name parts out of links. The anonymous helpers do the shared
 * byte work: ASCII lowercasing for the MIME checks, splitting for the link readers, digit parsing
 * for sizes and two-digit padding for the recording name. No function keeps state except
 * UniqueIds::next, whose last value makes each id it returns larger than the one before.
 */
#include "attachments/attachment_rules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace corvexa::attachments {
namespace {

// Only ASCII A-Z are changed. Other bytes, including those of multibyte characters, pass through,
// so the result does not depend on the locale.
std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return out;
}

// Every separator makes a cut, so "a..b" gives an empty middle part, a trailing separator gives a
// trailing empty part and an empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// A positive whole number of at most six digits (larger is no picture size).
std::optional<std::int64_t> pixels(std::string_view text) {
    // Digits after a sign or anything after the number are rejected, and so are zero and
    // negatives, so "0" and "-5" give nullopt.
    if (text.empty() || text.size() > 6) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

std::string two_digits(int value) {
    // Only the last two digits are written: 7 gives "07" and 123 gives "23".
    return std::string{static_cast<char>('0' + value / 10 % 10),
                       static_cast<char>('0' + value % 10)};
}

}  // namespace

// Images must match one of five exact types after lowercasing, so "image/webp" is a file. Video
// and audio match anywhere in the text, and video is checked first.
std::string kind_of_mime(std::string_view mime_type) {
    const std::string type = lower(mime_type);
    constexpr std::array<std::string_view, 5> kImages = {"image/jpeg", "image/png", "image/gif",
                                                         "image/bmp", "image/svg+xml"};
    if (std::ranges::find(kImages, type) != kImages.end()) {
        return "image";
    }
    if (type.find("video") != std::string::npos) {
        return "video";
    }
    if (type.find("audio") != std::string::npos) {
        return "audio";
    }
    return "file";
}

// Any other kind name, including an empty one, becomes "file".
std::string known_kind(std::string_view type) {
    if (type == "image" || type == "video" || type == "audio") {
        return std::string(type);
    }
    return "file";
}

std::int64_t chunk_count(std::int64_t size) {
    // The count rounds up and is zero for empty or negative sizes. A size of kChunkBytes + 1 gives
    // 2 chunks.
    return size <= 0 ? 0 : (size + kChunkBytes - 1) / kChunkBytes;
}

// Digits are built from the lowest one up and then reversed. 1000 is 27 * 36 + 28, which gives
// "rs". Zero and negatives give "0".
std::string base36(std::int64_t value) {
    constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (value <= 0) {
        return "0";
    }
    std::string out;
    while (value > 0) {
        out.push_back(kDigits[static_cast<std::size_t>(value % 36)]);
        value /= 36;
    }
    std::ranges::reverse(out);
    return out;
}

std::string UniqueIds::next(std::int64_t now_milliseconds) {
    // If the clock repeats or goes back, the previous value plus one is used. Two calls at 1000
    // give "rs" and then "rt", so ids never repeat within one instance.
    last_ = now_milliseconds > last_ ? now_milliseconds : last_ + 1;
    return base36(last_);
}

bool is_attachment_id(std::string_view id) {
    // This accepts any output of base36, since the largest int64 in base36 has 13 digits. Capital
    // letters and any other characters are refused.
    return !id.empty() && id.size() <= 16 && std::ranges::all_of(id, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
    });
}

// The subtype stops at ';' and loses trailing spaces, so "text/plain; charset=utf-8" gives
// "plain". Leading spaces are kept, and a type without '/' gives an empty string.
std::string mime_subtype(std::string_view mime_type) {
    const std::size_t slash = mime_type.find('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    std::string_view subtype = mime_type.substr(slash + 1);
    subtype = subtype.substr(0, subtype.find(';'));
    while (!subtype.empty() && subtype.back() == ' ') {
        subtype.remove_suffix(1);
    }
    return std::string(subtype);
}

// For example, "photo" with "image/jpeg" gives "photo.jpeg". A type without a subtype leaves the
// name unchanged.
std::string upload_file_name(std::string_view name, std::string_view mime_type) {
    const std::string subtype = mime_subtype(mime_type);
    std::string out(name);
    if (!subtype.empty()) {
        out += '.';
        out += subtype;
    }
    return out;
}

// Everything up to the last '/' or '\' is dropped, then control bytes, DEL and double quotes are
// removed.
std::string sendable_file_name(std::string_view name) {
    const std::size_t cut = name.find_last_of("/\\");
    if (cut != std::string_view::npos) {
        name = name.substr(cut + 1);
    }
    std::string out;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '"') {
            continue;
        }
        out.push_back(c);
    }
    if (out.size() > 200) {
        std::size_t end = 200;
        // The byte at the cut is checked because a continuation byte there means a character
        // starts before it. Backing up to its lead byte and cutting there removes the whole
        // character.
        while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) {
            --end;  // never cut a UTF-8 sequence
        }
        out.resize(end);
    }
    // Names that come out empty or only point at a directory become "file".
    if (out.empty() || out == "." || out == "..") {
        return "file";
    }
    return out;
}

std::string voice_file_name(const std::tm& local_time) {
    constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The month index is clamped, so an out-of-range tm_mon still picks a name instead of reading
    // past the table.
    const auto month = static_cast<std::size_t>(std::clamp(local_time.tm_mon, 0, 11));
    // The pattern is rec_Mon_DD_YYYY_HH_MM_SS.wav: tm_mon 2 gives "Mar", the hour 7 gives "07",
    // and the year is written in full.
    return "rec_" + std::string(kMonths[month]) + "_" + two_digits(local_time.tm_mday) + "_" +
           std::to_string(local_time.tm_year + 1900) + "_" + two_digits(local_time.tm_hour) + "_" +
           two_digits(local_time.tm_min) + "_" + two_digits(local_time.tm_sec) + ".wav";
}

std::optional<DisplaySize> display_size(std::string_view link) {
    // The height is read from the fourth dot-separated part and the width from the fifth, so at
    // least five parts are needed.
    const std::vector<std::string_view> parts = split(link, '.');
    if (parts.size() <= 4) {
        return std::nullopt;
    }
    const auto height = pixels(parts[3]);
    const auto width = pixels(parts[4]);
    if (!height || !width) {
        return std::nullopt;
    }
    // Wider pictures are scaled to width 353 and keep their proportions. For 600 high by 800 wide,
    // the height becomes lround(353 * 600 / 800) = 265.
    if (*width > 393) {
        const double scaled = 353.0 * static_cast<double>(*height) / static_cast<double>(*width);
        return DisplaySize{.width = 353, .height = static_cast<std::int64_t>(std::lround(scaled))};
    }
    return DisplaySize{.width = *width, .height = *height};
}

std::string last_segment(std::string_view link) {
    // The query and fragment are cut first, so "/a/b.png?v=1#t" gives "b.png". A link without '/'
    // is returned whole.
    link = link.substr(0, link.find_first_of("?#"));
    const std::size_t slash = link.rfind('/');
    return std::string(slash == std::string_view::npos ? link : link.substr(slash + 1));
}

std::string update_file_name(std::string_view link) {
    const std::vector<std::string_view> parts = split(link, '/');
    return parts.size() > 7 ? std::string(parts[7]) : std::string();
}

// The check ignores case, so "VIDEO/MP4" needs no conversion, while any other video type, such as
// "video/webm", does.
bool needs_convert(std::string_view mime_type) {
    const std::string type = lower(mime_type);
    return kind_of_mime(type) == "video" && type != "video/mp4";
}

}  // namespace corvexa::attachments
