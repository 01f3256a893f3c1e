// The storage service (/api-sfs): single-file and chunked uploads, their "convert" variants, and
// replacing a stored file. Every call needs an access token and sends the file as the multipart
// field "uploadfile" with a file name.
//
// Chunked uploads: chunk 0 opens an upload and answers its id; later chunks name that id and
// come in order. The last accepted chunk may come again (a client resuming after a restart sends
// it once more): it replaces the earlier copy instead of being appended twice. The last chunk
// answers the link; sending it again after that answers the same link.
//
// Convert: the file is kept as an MP4 variant (stored name ending in ".mp4", served as
// video/mp4). The devserver does not transcode: the bytes are kept as they came.
#include <charconv>
#include <filesystem>
#include <string>

#include "devserver/log.h"
#include "devserver/multipart_parser.h"
#include "devserver/ops/services.h"
#include "devserver/ops/storage_files.h"
#include "devserver/ops/storage_store.h"
#include "devserver/router.h"
#include "devserver/state.h"

namespace corvexa::devserver {
namespace {

constexpr std::int64_t kChunkSize = 2 * 1024 * 1024;
constexpr std::int64_t kLargestChunk = kChunkSize + 64 * 1024;  // a little slack for any client
constexpr std::int64_t kLargestUpload = 1024LL * 1024 * 1024;
constexpr std::int64_t kMostChunks = 65'536;

const std::string kBase = "/api-sfs/v1";

struct UploadedFile {
    std::string file_name;
    std::string content_type;
    std::string_view bytes;  // a view into the request body
};

ApiError too_large(std::string_view text) {
    return ApiError(413, non_field_error(text, "file_too_large"));
}

// The "uploadfile" part, which must carry a file name.
UploadedFile uploaded_file(const Call& call) {
    const auto boundary = multipart_boundary(call.request.content_type);
    if (!boundary) {
        throw bad_request("uploadfile", "Send the file as multipart/form-data.");
    }
    const auto parts = parse_multipart(call.request.body, *boundary);
    if (!parts) {
        throw bad_request("uploadfile", "The multipart body is malformed.");
    }
    for (const auto& part : *parts) {
        if (part.name == "uploadfile") {
            if (!part.file_name || part.file_name->empty()) {
                throw bad_request("uploadfile", "The file needs a file name.");
            }
            return {*part.file_name, part.content_type, part.bytes};
        }
    }
    throw bad_request("uploadfile", "This field is required.");
}

std::int64_t query_integer(const Call& call, std::string_view name, std::int64_t lowest,
                           std::int64_t highest) {
    const auto text = call.query(name);
    if (!text || text->empty()) {
        throw bad_request(name, "This field is required.");
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc{} || end != text->data() + text->size() || value < lowest ||
        value > highest) {
        throw bad_request(name, "A valid integer is required.");
    }
    return value;
}

HttpResponse upload_whole(Call& call, bool convert) {
    const auto file = uploaded_file(call);
    const auto stored = keep_bytes(
        call.state.db, call.state.files,
        ReceivedFile{.owner_id = call.signed_in().id,
                     .upload_id = new_upload_id(),
                     .original_name = file.file_name,
                     .mime = stored_mime(file.content_type, stored_extension(file.file_name)),
                     .convert = convert},
        file.bytes);
    return ok({{"link", link_of(call.state.files, stored)}});
}

HttpResponse upload_file(Call& call) {
    return upload_whole(call, false);
}

HttpResponse upload_converted_file(Call& call) {
    return upload_whole(call, true);
}

// "upload <id> chunk k/n", k being chunk_num as sent.
void log_chunk(const ChunkUpload& upload, std::int64_t chunk, std::string_view note = {}) {
    log_line("upload " + upload.upload_id + " chunk " + std::to_string(chunk) + "/" +
             std::to_string(upload.total_chunks) +
             (note.empty() ? "" : " (" + std::string(note) + ")"));
}

ChunkUpload open_upload(Call& call, const UploadedFile& file, std::int64_t total, bool convert) {
    ChunkUpload upload{.upload_id = new_upload_id(),
                       .owner_id = call.signed_in().id,
                       .original_name = file.file_name,
                       .convert = convert,
                       .mime = stored_mime(file.content_type, stored_extension(file.file_name)),
                       .total_chunks = total,
                       .last_chunk = 0,
                       .size = static_cast<std::int64_t>(file.bytes.size()),
                       .size_before_last = 0};
    write_bytes(call.state.files.upload_path(upload.upload_id), file.bytes, false);
    insert_upload(call.state.db, upload, unix_now());
    log_chunk(upload, 0);
    return upload;
}

// The caller's own upload of that id; another's is refused as if it did not exist.
ChunkUpload own_upload(Call& call, const std::string& upload_id, std::int64_t total) {
    auto upload = find_upload(call.state.db, upload_id);
    if (!upload || upload->owner_id != call.signed_in().id) {
        throw bad_request("id", "No upload has this id.");
    }
    if (upload->total_chunks != total) {
        throw bad_request("total_chunks", "The upload was opened with " +
                                              std::to_string(upload->total_chunks) + " chunks.");
    }
    return std::move(*upload);
}

// Appends chunk `chunk`, or, when one of the last two accepted chunks comes again, goes back to
// it: the file is cut where that chunk began and continues from there. A client resumes at the
// last chunk it saw accepted, which is one before the last the server accepted when it stopped
// in between.
void add_chunk(Call& call, ChunkUpload& upload, std::int64_t chunk, std::string_view bytes) {
    const auto path = call.state.files.upload_path(upload.upload_id);
    const auto length = static_cast<std::int64_t>(bytes.size());
    if (chunk <= upload.last_chunk) {
        // The last accepted chunk began at size_before_last. The ones before it are full slices
        // of one size (only the final chunk may be shorter), so chunk k began at k slices.
        std::int64_t start = upload.size_before_last;
        if (chunk + 1 < upload.last_chunk) {
            throw bad_request("chunk_num", "Expected chunk " +
                                               std::to_string(upload.last_chunk + 1) +
                                               " (or one of the last two again).");
        }
        if (chunk < upload.last_chunk) {
            if (upload.size_before_last % upload.last_chunk != 0) {
                throw bad_request("chunk_num",
                                  "Expected chunk " + std::to_string(upload.last_chunk + 1) + ".");
            }
            start = chunk * (upload.size_before_last / upload.last_chunk);
        }
        if (start + length > kLargestUpload) {
            throw too_large("An upload holds at most 1 GiB.");
        }
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(start));
        write_bytes(path, bytes, true);
        upload.size_before_last = start;
        upload.size = start + length;
        upload.last_chunk = chunk;
        log_chunk(upload, chunk, "again, the upload goes on from here");
        return;
    }
    if (chunk != upload.last_chunk + 1) {
        throw bad_request("chunk_num", "Expected chunk " + std::to_string(upload.last_chunk + 1) +
                                           " (or one of the last two again).");
    }
    if (upload.size + length > kLargestUpload) {
        throw too_large("An upload holds at most 1 GiB.");
    }
    write_bytes(path, bytes, true);
    upload.size_before_last = upload.size;
    upload.size += length;
    upload.last_chunk = chunk;
    log_chunk(upload, chunk);
}

HttpResponse upload_chunk(Call& call, bool convert) {
    const auto file = uploaded_file(call);
    if (!call.query("filename").has_value()) {
        throw bad_request("filename", "This field is required.");
    }
    const auto total = query_integer(call, "total_chunks", 1, kMostChunks);
    const auto chunk = query_integer(call, "chunk_num", 0, total - 1);
    if (static_cast<std::int64_t>(file.bytes.size()) > kLargestChunk) {
        throw too_large("A chunk holds at most 2 MiB.");
    }
    const auto id = call.query("id").value_or("");

    ChunkUpload upload;
    if (id.empty()) {
        if (chunk != 0) {
            throw bad_request("id", "This field is required.");
        }
        upload = open_upload(call, file, total, convert);
    } else {
        upload = own_upload(call, id, total);
        if (upload.stored_name) {
            // Done already: the client did not get (or keep) the answer. The same link again.
            log_chunk(upload, chunk, "upload already complete");
            if (chunk != total - 1) {
                return ok({{"id", upload.upload_id}});
            }
            const auto stored = find_stored_file(call.state.db, *upload.stored_name);
            if (!stored) {
                throw bad_request("id", "The file of this upload was replaced.");
            }
            return ok({{"id", upload.upload_id}, {"link", link_of(call.state.files, *stored)}});
        }
        add_chunk(call, upload, chunk, file.bytes);
    }

    Json answer{{"id", upload.upload_id}};
    if (chunk == total - 1) {
        const auto stored = keep_file(call.state.db, call.state.files,
                                      ReceivedFile{.owner_id = upload.owner_id,
                                                   .upload_id = upload.upload_id,
                                                   .original_name = upload.original_name,
                                                   .mime = upload.mime,
                                                   .convert = upload.convert},
                                      call.state.files.upload_path(upload.upload_id));
        upload.stored_name = stored.stored_name;
        answer["link"] = link_of(call.state.files, stored);
    }
    save_upload(call.state.db, upload);
    return ok(answer);
}

HttpResponse upload_file_chunk(Call& call) {
    return upload_chunk(call, false);
}

HttpResponse upload_converted_chunk(Call& call) {
    return upload_chunk(call, true);
}

// Replaces a file of the caller's (named by the last segment of its link) by the one sent: the
// new file gets a stored name and link of its own, the old one is removed.
HttpResponse update_file(Call& call) {
    const auto name = call.query("file_name").value_or("");
    if (name.empty()) {
        throw bad_request("file_name", "This field is required.");
    }
    const auto old = find_stored_file(call.state.db, name);
    if (!old) {
        throw not_found();
    }
    if (old->owner_id != call.signed_in().id) {
        throw ApiError(403, detail_error("You do not have permission to perform this action.",
                                         "permission_denied"));
    }
    const auto file = uploaded_file(call);
    const auto stored = keep_bytes(
        call.state.db, call.state.files,
        ReceivedFile{.owner_id = old->owner_id,
                     .upload_id = new_upload_id(),
                     .original_name = file.file_name,
                     .mime = stored_mime(file.content_type, stored_extension(file.file_name))},
        file.bytes);
    delete_stored_file(call.state.db, old->stored_name);
    std::error_code ignored;
    std::filesystem::remove(call.state.files.file_path(old->stored_name), ignored);
    log_line("replaced " + link_path(*old) + " by " + link_path(stored));
    return ok({{"link", link_of(call.state.files, stored)}});
}

Json stored_file_json(const State& state, const StoredFile& file) {
    return {{"link", link_of(state.files, file)},
            {"stored_name", file.stored_name},
            {"name", file.original_name},
            {"owner_id", file.owner_id},
            {"mime", file.mime},
            {"size", file.size},
            {"sha256", file.sha256}};
}

// Development control: what the storage keeps, for tests.
HttpResponse list_stored_files(Call& call) {
    Json list = Json::array();
    for (const auto& file : all_stored_files(call.state.db)) {
        list.push_back(stored_file_json(call.state, file));
    }
    return ok(list);
}

HttpResponse list_uploads(Call& call) {
    Json list = Json::array();
    for (const auto& upload : all_uploads(call.state.db)) {
        list.push_back({{"id", upload.upload_id},
                        {"owner_id", upload.owner_id},
                        {"name", upload.original_name},
                        {"convert", upload.convert},
                        {"total_chunks", upload.total_chunks},
                        {"last_chunk", upload.last_chunk},
                        {"size", upload.size},
                        {"complete", upload.stored_name.has_value()}});
    }
    return ok(list);
}

}  // namespace

void add_storage_routes(Router& router) {
    router.add({
        {Method::post, kBase + "/app-media/upload", Access::bearer, upload_file},
        {Method::post, kBase + "/app-media/upload-chunks/", Access::bearer, upload_file_chunk},
        {Method::post, kBase + "/app-media/convert/upload", Access::bearer, upload_converted_file},
        {Method::post, kBase + "/app-media/convert/upload-chunks/", Access::bearer,
         upload_converted_chunk},
        {Method::put, kBase + "/file/update", Access::bearer, update_file},
    });
}

void add_storage_dev_routes(Router& router) {
    router.add({
        {Method::get, "/dev/storage/files", Access::local, list_stored_files},
        {Method::get, "/dev/storage/uploads", Access::local, list_uploads},
    });
}

}  // namespace corvexa::devserver
