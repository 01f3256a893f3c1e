/*
 * Maps StoredFile and ChunkUpload records to the stored_files and chunk_uploads tables through the
 * Database wrapper's execute and prepare calls. Reads select a fixed column list and decode each
 * row by position, so the column lists and the indexes in file_of and upload_of have to change
 * together. Inserts add a created_at time, which both listing functions sort by. save_upload
 * rewrites only the progress fields of a chunked upload.
 */
#include "devserver/ops/storage_store.h"

#include "devserver/db.h"

namespace corvexa::devserver {
namespace {

// Column order is the index order file_of reads, from stored_name at 0 to sha256 at 7; adding or
// reordering a column means changing both.
constexpr std::string_view kFileColumns =
    "stored_name, owner_id, upload_id, day, original_name, mime, size, sha256";
// Index 3, convert, is read back as integer != 0; index 9, stored_name, may be NULL until the last
// chunk has come.
constexpr std::string_view kUploadColumns =
    "upload_id, owner_id, original_name, convert, mime, total_chunks, last_chunk, size, "
    "size_before_last, stored_name";

StoredFile file_of(const Statement& row) {
    return StoredFile{.stored_name = row.text(0),
                      .owner_id = row.integer(1),
                      .upload_id = row.text(2),
                      .day = row.text(3),
                      .original_name = row.text(4),
                      .mime = row.text(5),
                      .size = row.integer(6),
                      .sha256 = row.text(7)};
}

ChunkUpload upload_of(const Statement& row) {
    return ChunkUpload{
        .upload_id = row.text(0),
        .owner_id = row.integer(1),
        .original_name = row.text(2),
        .convert = row.integer(3) != 0,
        .mime = row.text(4),
        .total_chunks = row.integer(5),
        .last_chunk = row.integer(6),
        .size = row.integer(7),
        .size_before_last = row.integer(8),
        .stored_name = row.is_null(9) ? std::nullopt : std::optional<std::string>(row.text(9))};
}

}  // namespace

// Owner 7, upload "ab12" and stored name "u.png" give "/sfs/7/<day>/ab12/u.png"; find_stored_file
// looks a file up by the last segment alone.
std::string link_path(const StoredFile& file) {
    return "/sfs/" + std::to_string(file.owner_id) + "/" + file.day + "/" + file.upload_id + "/" +
           file.stored_name;
}

// created_at comes from the caller's clock and has no StoredFile field, so file_of cannot read it
// back.
void insert_stored_file(Database& db, const StoredFile& file, UnixSeconds now) {
    db.execute(
        "INSERT INTO stored_files (stored_name, owner_id, upload_id, day, original_name, mime, "
        "size, sha256, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        file.stored_name, file.owner_id, file.upload_id, file.day, file.original_name, file.mime,
        file.size, file.sha256, now);
}

std::optional<StoredFile> find_stored_file(Database& db, std::string_view stored_name) {
    auto row = db.prepare("SELECT " + std::string(kFileColumns) +
                          " FROM stored_files WHERE stored_name = ?");
    row.bind_all(stored_name);
    // With no row the result is nullopt; only the first matching row is read.
    if (!row.step()) {
        return std::nullopt;
    }
    return file_of(row);
}

void delete_stored_file(Database& db, std::string_view stored_name) {
    db.execute("DELETE FROM stored_files WHERE stored_name = ?", stored_name);
}

std::vector<StoredFile> all_stored_files(Database& db) {
    auto row = db.prepare("SELECT " + std::string(kFileColumns) +
                          " FROM stored_files ORDER BY created_at, rowid");
    std::vector<StoredFile> files;
    while (row.step()) {
        files.push_back(file_of(row));
    }
    return files;
}

// Writes every field, including owner, name, convert, mime and total_chunks, which save_upload
// never changes afterwards.
void insert_upload(Database& db, const ChunkUpload& upload, UnixSeconds now) {
    db.execute(
        "INSERT INTO chunk_uploads (upload_id, owner_id, original_name, convert, mime, "
        "total_chunks, last_chunk, size, size_before_last, stored_name, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        upload.upload_id, upload.owner_id, upload.original_name, upload.convert, upload.mime,
        upload.total_chunks, upload.last_chunk, upload.size, upload.size_before_last,
        upload.stored_name, now);
}

std::optional<ChunkUpload> find_upload(Database& db, std::string_view upload_id) {
    auto row = db.prepare("SELECT " + std::string(kUploadColumns) +
                          " FROM chunk_uploads WHERE upload_id = ?");
    row.bind_all(upload_id);
    if (!row.step()) {
        return std::nullopt;
    }
    return upload_of(row);
}

// Identity fields and total_chunks stay as inserted; only the chunk progress and the final stored
// name move.
void save_upload(Database& db, const ChunkUpload& upload) {
    db.execute(
        "UPDATE chunk_uploads SET last_chunk = ?, size = ?, size_before_last = ?, stored_name = ? "
        "WHERE upload_id = ?",
        upload.last_chunk, upload.size, upload.size_before_last, upload.stored_name,
        upload.upload_id);
}

std::vector<ChunkUpload> all_uploads(Database& db) {
    auto row = db.prepare("SELECT " + std::string(kUploadColumns) +
                          " FROM chunk_uploads ORDER BY created_at, rowid");
    std::vector<ChunkUpload> uploads;
    while (row.step()) {
        uploads.push_back(upload_of(row));
    }
    return uploads;
}

}  // namespace corvexa::devserver
