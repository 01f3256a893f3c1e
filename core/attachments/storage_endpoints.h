// REST rows of the file-storage server (storageAPI, below /api-sfs): the upload calls take the
// file as the multipart field "uploadfile"; the chunk calls name the chunk in the address query.
#pragma once

#include <array>

#include "net/endpoint_row.h"

namespace corvexa::attachments {

using net::ClientKind;
using net::Endpoint;
using net::HttpMethod;

// Answers {link}.
inline constexpr Endpoint kUploadFile{HttpMethod::Post, "/v1/app-media/upload",
                                      ClientKind::Storage};
// The same, the file converted to MP4.
inline constexpr Endpoint kConvertUploadFile{HttpMethod::Post, "/v1/app-media/convert/upload",
                                             ClientKind::Storage};
// Chunk `chunk_num` of `total_chunks`; `id`: the upload id chunk 0 answered. Answers {id} after
// chunk 0 and {link} after the last chunk.
inline constexpr Endpoint kUploadChunk{HttpMethod::Post,
                                       "/v1/app-media/upload-chunks/",
                                       ClientKind::Storage,
                                       {"filename", "chunk_num", "total_chunks"},
                                       {"id"},
                                       {"filename", "chunk_num", "total_chunks", "id"}};
inline constexpr Endpoint kConvertUploadChunk{HttpMethod::Post,
                                              "/v1/app-media/convert/upload-chunks/",
                                              ClientKind::Storage,
                                              {"filename", "chunk_num", "total_chunks"},
                                              {"id"},
                                              {"filename", "chunk_num", "total_chunks", "id"}};
// Replaces the stored file `file_name` (the eighth "/" segment of its link); answers {link}.
inline constexpr Endpoint kUpdateFile{
    HttpMethod::Put, "/v1/file/update", ClientKind::Storage, {"file_name"}, {}, {"file_name"}};

inline constexpr std::array kEndpoints{kUploadFile, kConvertUploadFile, kUploadChunk,
                                       kConvertUploadChunk, kUpdateFile};

}  // namespace corvexa::attachments
