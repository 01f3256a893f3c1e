// How the storage service names and keeps a received file: a stored name made by the server
// (a picture's pixel size in it, read from its first bytes), the extension and MIME type taken
// from what the client said after sanitising, the file moved into the store, its SHA-256 logged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "devserver/ops/storage_store.h"

namespace corvexa::devserver {

class Database;
class FileStore;

// 32 hex characters.
[[nodiscard]] std::string new_upload_id();
// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx" (random).
[[nodiscard]] std::string new_uuid();

// The extension after the last "." of a client's file name (its last path segment), lower case;
// "bin" when there is none or it is not 1 to 10 ASCII letters and digits.
[[nodiscard]] std::string stored_extension(std::string_view file_name);
// The part's type when it is a plausible "type/subtype", else one known for the extension, else
// application/octet-stream.
[[nodiscard]] std::string stored_mime(std::string_view part_type, std::string_view extension);

struct ReceivedFile {
    std::int64_t owner_id = 0;
    std::string upload_id;
    std::string original_name;
    std::string mime;
    bool convert = false;  // kept as an MP4 variant (".mp4", video/mp4); no transcoding happens
};

// Moves `source` (a file under the store's folder) to its stored name, records it and logs
// "stored <link path> <size> bytes sha256 <hex>".
StoredFile keep_file(Database& db, const FileStore& files, const ReceivedFile& file,
                     const std::filesystem::path& source);
// The same for bytes at hand (written under `file.upload_id` first).
StoredFile keep_bytes(Database& db, const FileStore& files, const ReceivedFile& file,
                      std::string_view bytes);

// The file's link: the store's public base and its link path.
[[nodiscard]] std::string link_of(const FileStore& files, const StoredFile& file);

// Writes (or appends) bytes; throws std::runtime_error when that fails.
void write_bytes(const std::filesystem::path& path, std::string_view bytes, bool append);

}  // namespace corvexa::devserver
