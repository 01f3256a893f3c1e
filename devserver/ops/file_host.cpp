// The storage service's public file host: GET and HEAD of /sfs/<owner>/<day>/<upload id>/<stored
// name> (any Host header), with single byte ranges (206 and Content-Range; 416 when no byte of
// the file is in the range). Files are streamed from disk, never read whole. The files are public
// (whoever has a link may fetch it) and no credentials are involved, so any page may read them
// (Access-Control-Allow-Origin: *), e.g. to draw a voice message's waveform.
#include <string>
#include <variant>

#include "devserver/byte_range.h"
#include "devserver/ops/services.h"
#include "devserver/ops/storage_store.h"
#include "devserver/router.h"
#include "devserver/state.h"

namespace corvexa::devserver {
namespace {

HttpResponse serve_stored_file(Call& call) {
    const auto file = find_stored_file(call.state.db, call.param("name"));
    if (!file || std::to_string(file->owner_id) != call.param("owner") ||
        file->day != call.param("day") || file->upload_id != call.param("upload")) {
        throw not_found();
    }
    const auto size = static_cast<std::uint64_t>(file->size);
    HttpResponse response{
        .status = 200,
        .content_type = file->mime,
        .headers = {{"Accept-Ranges", "bytes"},
                    {"X-Content-Type-Options", "nosniff"},
                    {"Access-Control-Allow-Origin", "*"}},
        .file = FileBody{
            .path = call.state.files.file_path(file->stored_name), .offset = 0, .length = size}};
    const auto range = resolve_range(call.request.range, size);
    if (std::holds_alternative<Unsatisfiable>(range)) {
        return HttpResponse{.status = 416,
                            .content_type = "text/plain",
                            .headers = {{"Content-Range", "bytes */" + std::to_string(size)}}};
    }
    if (const auto* part = std::get_if<ByteRange>(&range)) {
        response.status = 206;
        response.file->offset = part->first;
        response.file->length = part->last - part->first + 1;
        response.headers.emplace_back("Content-Range", "bytes " + std::to_string(part->first) +
                                                           "-" + std::to_string(part->last) + "/" +
                                                           std::to_string(size));
    }
    return response;
}

}  // namespace

void add_file_host_routes(Router& router) {
    const std::string path = "/sfs/{owner}/{day}/{upload}/{name}";
    router.add({
        {Method::get, path, Access::open, serve_stored_file},
        {Method::head, path, Access::open, serve_stored_file},
    });
}

}  // namespace corvexa::devserver
