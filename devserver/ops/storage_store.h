// The storage service's tables: the stored files (the last segment of a link names the file, and
// its file on disk) and the chunked uploads, in progress or done.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/clock.h"

namespace corvexa::devserver {

class Database;

struct StoredFile {
    std::string stored_name;  // "<uuid>.<height>.<width>.<ext>" for pictures, else "<uuid>.<ext>"
    std::int64_t owner_id = 0;
    std::string upload_id;
    std::string day;            // "yyyy-mm-dd", UTC, of the upload
    std::string original_name;  // as the client named it; shown, never used as a path
    std::string mime;
    std::int64_t size = 0;
    std::string sha256;
};

struct ChunkUpload {
    std::string upload_id;
    std::int64_t owner_id = 0;
    std::string original_name;
    bool convert = false;
    std::string mime;  // of chunk 0's part
    std::int64_t total_chunks = 0;
    std::int64_t last_chunk = 0;             // the last chunk_num accepted
    std::int64_t size = 0;                   // bytes received so far
    std::int64_t size_before_last = 0;       // bytes before the last accepted chunk
    std::optional<std::string> stored_name;  // once the last chunk came
};

// "/sfs/<owner>/<day>/<upload id>/<stored name>"
[[nodiscard]] std::string link_path(const StoredFile& file);

void insert_stored_file(Database& db, const StoredFile& file, UnixSeconds now);
[[nodiscard]] std::optional<StoredFile> find_stored_file(Database& db,
                                                         std::string_view stored_name);
void delete_stored_file(Database& db, std::string_view stored_name);
// Oldest first.
[[nodiscard]] std::vector<StoredFile> all_stored_files(Database& db);

void insert_upload(Database& db, const ChunkUpload& upload, UnixSeconds now);
[[nodiscard]] std::optional<ChunkUpload> find_upload(Database& db, std::string_view upload_id);
// Writes last_chunk, size, size_before_last and stored_name.
void save_upload(Database& db, const ChunkUpload& upload);
// Oldest first.
[[nodiscard]] std::vector<ChunkUpload> all_uploads(Database& db);

}  // namespace corvexa::devserver
