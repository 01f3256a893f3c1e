// The calls of the file-storage server: the single-file upload (a file, or a link fetched and
// sent as a file), one chunk of a chunked upload, and replacing a stored file. The convert
// variants keep the file as MP4. Failures follow the storage client's rules (net/api_client.h).
#pragma once

#include <cstdint>
#include <string>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "net/api_context.h"

namespace corvexa::attachments {

// A file in memory, as it is sent.
struct FilePart {
    std::string name;
    std::string mime_type;
    std::string bytes;
};

// POST /v1/app-media/upload (or convert/upload): the file goes up as "name.subtype". The link,
// or "" when the answer holds none.
Task<Result<std::string>> upload_file(net::ApiContext& api, FilePart file, bool convert,
                                      CancellationScope scope);

// Fetches `link` and uploads what it answers as a file called "corvexa" with the answer's MIME
// type. A link that does not answer 2xx fails without uploading.
Task<Result<std::string>> upload_from_link(net::ApiContext& api, std::string link,
                                           CancellationScope scope);

struct ChunkPost {
    std::string file_name;  // the picked file's name (sent as the part's name and `filename`)
    std::string mime_type;
    std::int64_t index = 0;
    std::int64_t total = 0;
    std::string upload_id;  // empty before chunk 0 was accepted
    bool convert = false;
    std::string bytes;
};

// What a chunk's answer gave: the upload id (after chunk 0) and the link (after the last).
struct ChunkAnswer {
    std::string upload_id;
    std::string link;
};

Task<Result<ChunkAnswer>> upload_chunk(net::ApiContext& api, ChunkPost chunk,
                                       CancellationScope scope);

// PUT /v1/file/update: `file` replaces the stored file its link names (the eighth "/" segment).
// The replacing file's link.
Task<Result<std::string>> replace_file(net::ApiContext& api, std::string current_link,
                                       FilePart file, CancellationScope scope);

}  // namespace corvexa::attachments
