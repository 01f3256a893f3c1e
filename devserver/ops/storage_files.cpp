/*
 * Turns a received upload into a kept file, using random identifiers, a sanitised extension and
 * MIME type, and a stored name that carries a picture's height and width when image_size
 * recognises its first bytes. keep_bytes writes bytes to the upload's path and hands over to
 * keep_file. keep_file renames the file into the store, then measures and hashes it there, inserts
 * its row and logs it. Order matters here: size and digest are read from the moved file, and the
 * row is inserted only after the rename has succeeded. write_bytes is the one writer for whole
 * files and appended chunks.
 */
#include "devserver/ops/storage_files.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <stdexcept>

#include "devserver/db.h"
#include "devserver/file_digest.h"
#include "devserver/file_store.h"
#include "devserver/image_size.h"
#include "devserver/log.h"
#include "devserver/request_log.h"

namespace corvexa::devserver {
namespace {

// Lower-case digits indexed by a nibble from 0 to 15; both id generators emit the high nibble
// first, so byte 0xA3 gives "a3".
constexpr std::string_view kHex = "0123456789abcdef";

template <std::size_t N>
std::array<unsigned char, N> random_bytes() {
    std::array<unsigned char, N> bytes{};
    // RAND_bytes returns 1 only on success; any other result throws instead of handing back the
    // zero-filled array.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("no random bytes");
    }
    return bytes;
}

struct KnownType {
    std::string_view extension;
    std::string_view mime;
};

// Fallback types for stored_mime, looked up by exact extension; "JPG" would not match, but
// stored_extension already lower-cases its result.
constexpr std::array kKnownTypes{
    KnownType{"png", "image/png"},   KnownType{"jpg", "image/jpeg"},
    KnownType{"jpeg", "image/jpeg"}, KnownType{"gif", "image/gif"},
    KnownType{"bmp", "image/bmp"},   KnownType{"svg", "image/svg+xml"},
    KnownType{"webp", "image/webp"}, KnownType{"mp4", "video/mp4"},
    KnownType{"webm", "video/webm"}, KnownType{"mov", "video/quicktime"},
    KnownType{"wav", "audio/wav"},   KnownType{"mp3", "audio/mpeg"},
    KnownType{"ogg", "audio/ogg"},   KnownType{"pdf", "application/pdf"},
    KnownType{"txt", "text/plain"},
};

// Accepts a single type/subtype: one slash, neither side empty, at most 100 characters, and only
// lower-case letters, digits and . + -. "image/svg+xml" passes, while "image/", "a/b/c" and "
// text/plain" (leading space) fail.
bool plausible_mime(std::string_view text) {
    constexpr std::size_t kLongest = 100;
    const auto slash = text.find('/');
    return !text.empty() && text.size() <= kLongest && slash != std::string_view::npos &&
           slash > 0 && slash + 1 < text.size() &&
           text.find('/', slash + 1) == std::string_view::npos &&
           std::ranges::all_of(text, [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
                      c == '+' || c == '-';
           });
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Returns at most kImageHeaderBytes from the start of the file; a shorter file gives a shorter
// string, and a file that cannot be opened gives an empty one because gcount stays 0.
std::string read_head(const std::filesystem::path& path) {
    std::ifstream input(path, std::ios::binary);
    std::string head(kImageHeaderBytes, '\0');
    input.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(input.gcount(), 0)));
    return head;
}

}  // namespace

std::string new_upload_id() {
    std::string id;
    for (const unsigned char byte : random_bytes<16>()) {
        id.push_back(kHex[byte >> 4U]);
        id.push_back(kHex[byte & 0x0FU]);
    }
    return id;
}

std::string new_uuid() {
    auto bytes = random_bytes<16>();
    // Forces the version nibble of byte 6 to 4 and the top two bits of byte 8 to 10, the marks of
    // a random UUID.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0FU) | 0x40U);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3FU) | 0x80U);  // variant 1
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 hex grouping.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out.push_back('-');
        }
        out.push_back(kHex[bytes[i] >> 4U]);
        out.push_back(kHex[bytes[i] & 0x0FU]);
    }
    return out;
}

// Only the last path segment counts, split at either slash kind: "C:\x\photo.JPG" gives "jpg",
// "a.tar.gz" gives "gz" and ".bashrc" gives "bashrc", while "README" and "a." give "bin".
std::string stored_extension(std::string_view file_name) {
    constexpr std::size_t kLongest = 10;
    const auto slash = file_name.find_last_of("/\\");
    const auto base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
    const auto dot = base.rfind('.');
    if (dot == std::string_view::npos) {
        return "bin";
    }
    const auto extension = base.substr(dot + 1);
    if (extension.empty() || extension.size() > kLongest ||
        !std::ranges::all_of(extension,
                             [](unsigned char c) { return std::isalnum(c) != 0 && c < 0x80; })) {
        return "bin";
    }
    return lower(extension);
}

std::string stored_mime(std::string_view part_type, std::string_view extension) {
    // Drops parameters after ';', lower-cases, then trims trailing spaces, so "Image/PNG ;
    // charset=x" becomes "image/png"; leading spaces stay and make plausible_mime fail, so that
    // type falls back to the extension.
    auto type = lower(part_type.substr(0, part_type.find(';')));
    while (!type.empty() && type.back() == ' ') {
        type.pop_back();
    }
    // A generic octet-stream claim is treated like no claim, so a known extension can still supply
    // a more exact type.
    if (plausible_mime(type) && type != "application/octet-stream") {
        return type;
    }
    const auto* known = std::ranges::find(kKnownTypes, extension, &KnownType::extension);
    return known == kKnownTypes.end() ? "application/octet-stream" : std::string(known->mime);
}

StoredFile keep_file(Database& db, const FileStore& files, const ReceivedFile& file,
                     const std::filesystem::path& source) {
    // Converted uploads always get .mp4, whatever the client's name says, and the picture probe
    // below is skipped for them.
    const auto extension = file.convert ? std::string("mp4") : stored_extension(file.original_name);
    std::string stored_name = new_uuid();
    if (!file.convert) {
        if (const auto size = image_size(read_head(source))) {
            // A 640 by 480 picture sent as photo.png becomes "<uuid>.480.640.png"; a file that
            // image_size does not recognise is just "<uuid>.png".
            stored_name += "." + std::to_string(size->height) + "." + std::to_string(size->width);
        }
    }
    stored_name += "." + extension;
    const auto target = files.file_path(stored_name);
    // std::filesystem::rename throws on failure, so no row is written for a file that was not
    // moved.
    std::filesystem::rename(source, target);

    const auto now = std::chrono::system_clock::now();
    // Size and digest come from target after the move. day is the first ten characters of the UTC
    // timestamp and becomes part of the link. The client's mime is kept unless the file is
    // converted.
    StoredFile stored{.stored_name = stored_name,
                      .owner_id = file.owner_id,
                      .upload_id = file.upload_id,
                      .day = iso_utc(now).substr(0, 10),
                      .original_name = file.original_name,
                      .mime = file.convert ? std::string("video/mp4") : file.mime,
                      .size = static_cast<std::int64_t>(std::filesystem::file_size(target)),
                      .sha256 = sha256_of_file(target)};
    insert_stored_file(db, stored, unix_now());
    log_line("stored " + link_path(stored) + " " + std::to_string(stored.size) + " bytes sha256 " +
             stored.sha256);
    return stored;
}

StoredFile keep_bytes(Database& db, const FileStore& files, const ReceivedFile& file,
                      std::string_view bytes) {
    // The upload's path is truncated rather than appended to, then keep_file moves the file away
    // from it.
    const auto path = files.upload_path(file.upload_id);
    write_bytes(path, bytes, false);
    return keep_file(db, files, file, path);
}

std::string link_of(const FileStore& files, const StoredFile& file) {
    return files.public_base() + link_path(file);
}

void write_bytes(const std::filesystem::path& path, std::string_view bytes, bool append) {
    std::ofstream output(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    output.close();
    // Checked after close because close flushes the buffer; a failed open, write or flush all
    // leave the stream in a failed state.
    if (!output) {
        throw std::runtime_error("cannot write " + path.filename().string());
    }
}

}  // namespace corvexa::devserver
