/*
 * Sends files to the storage server and turns its JSON answers into links and upload ids. Every
 * call builds its part with part_of, so each file goes as the multipart field "uploadfile" under a
 * name passed through sendable_file_name. Each call sends one endpoint row through net::call and
 * hands a failed answer on through failure(). answer_text picks the wanted field from the answer
 * or its "data" object. upload_from_link fetches the link itself and then goes through
 * upload_file.
 */
#include "attachments/storage_client.h"

#include "attachments/attachment_rules.h"
#include "attachments/storage_endpoints.h"
#include "base/failure.h"
#include "net/endpoint.h"

namespace corvexa::attachments {
namespace {

using nlohmann::json;

// A text or a number of an answer, as text; the answer's "data" is looked in too.
std::string answer_text(const json& body, const char* name) {
    // The top-level object is searched before "data", and the first field found that is text or an
    // integer wins, so {"link": 5} gives "5". Fields of other types are passed over, and "" comes
    // back when neither object holds a usable one.
    for (const json* holder :
         {&body, body.is_object() && body.contains("data") ? &body["data"] : nullptr}) {
        if (holder == nullptr || !holder->is_object()) {
            continue;
        }
        const auto found = holder->find(name);
        if (found == holder->end()) {
            continue;
        }
        if (found->is_string()) {
            return found->get<std::string>();
        }
        if (found->is_number_integer()) {
            return std::to_string(found->get<std::int64_t>());
        }
    }
    return {};
}

// Only this cleaning is shared: upload_file adds the subtype before calling, while upload_chunk
// and replace_file pass the name as given.
net::MultipartFile part_of(std::string name, std::string mime_type, std::string bytes) {
    return net::MultipartFile{.field = "uploadfile",
                              .file_name = sendable_file_name(name),
                              .content_type = std::move(mime_type),
                              .bytes = std::move(bytes)};
}

}  // namespace

Task<Result<std::string>> upload_file(net::ApiContext& api, FilePart file, bool convert,
                                      CancellationScope scope) {
    std::vector<net::MultipartFile> parts;
    // The name first: the arguments below move the type away.
    std::string sent_name = upload_file_name(file.name, file.mime_type);
    parts.push_back(
        part_of(std::move(sent_name), std::move(file.mime_type), std::move(file.bytes)));
    const Endpoint& endpoint = convert ? kConvertUploadFile : kUploadFile;
    json args = json::object();
    Result<json> answer =
        co_await net::call(api, endpoint, std::move(args), std::move(parts), std::move(scope));
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    // A success whose answer has no usable link yields "", not an error.
    co_return answer_text(answer.value(), "link");
}

Task<Result<std::string>> upload_from_link(net::ApiContext& api, std::string link,
                                           CancellationScope scope) {
    // Named, not a temporary inside the co_await: g++ 12 would destroy it twice.
    net::HttpRequest request{.method = net::HttpMethod::Get, .url = std::move(link)};
    const net::HttpResult fetched = co_await api.http.send(std::move(request), scope);
    // Cancellation becomes an empty result (NoResult), not an Error.
    if (std::holds_alternative<net::HttpCancelled>(fetched)) {
        co_return NoResult{};
    }
    // A transport failure reports status 0, with the transport's message after "Network Error: ".
    if (const auto* failed = std::get_if<net::TransportError>(&fetched)) {
        co_return Error{
            .status = 0, .message = "Network Error: " + failed->message, .body = nullptr};
    }
    const auto& response = std::get<net::HttpResponse>(fetched);
    // Any status outside 200..299, redirects included, fails here before anything is uploaded.
    if (response.status < 200 || response.status >= 300) {
        co_return Error{
            .status = response.status, .message = "The file could not be fetched", .body = nullptr};
    }
    // Without a Content-Type header the type is application/octet-stream. upload_file then builds
    // the name from "corvexa" and the subtype, so image/jpeg gives "corvexa.jpeg".
    std::string mime_type(
        net::find_header(response.headers, "Content-Type").value_or("application/octet-stream"));
    FilePart file{.name = "corvexa", .mime_type = std::move(mime_type), .bytes = response.body};
    co_return co_await upload_file(api, std::move(file), false, std::move(scope));
}

Task<Result<ChunkAnswer>> upload_chunk(net::ApiContext& api, ChunkPost chunk,
                                       CancellationScope scope) {
    json args{
        {"filename", chunk.file_name}, {"chunk_num", chunk.index}, {"total_chunks", chunk.total}};
    // The id goes only once an upload id is known, so chunk 0 is sent without one.
    if (!chunk.upload_id.empty()) {
        args["id"] = chunk.upload_id;
    }
    std::vector<net::MultipartFile> parts;
    parts.push_back(part_of(chunk.file_name, chunk.mime_type, std::move(chunk.bytes)));
    Result<json> answer =
        co_await net::call(api, chunk.convert ? kConvertUploadChunk : kUploadChunk, std::move(args),
                           std::move(parts), std::move(scope));
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    // Either field is "" when the answer lacks it, as after a middle chunk.
    co_return ChunkAnswer{.upload_id = answer_text(answer.value(), "id"),
                          .link = answer_text(answer.value(), "link")};
}

Task<Result<std::string>> replace_file(net::ApiContext& api, std::string current_link,
                                       FilePart file, CancellationScope scope) {
    const std::string stored_name = update_file_name(current_link);
    // A link with fewer than eight "/" segments has no stored name and fails here without a
    // request.
    if (stored_name.empty()) {
        co_return Error{.status = 0, .message = "invalid params: link", .body = nullptr};
    }
    std::vector<net::MultipartFile> parts;
    parts.push_back(part_of(file.name, std::move(file.mime_type), std::move(file.bytes)));
    json args{{"file_name", stored_name}};
    Result<json> answer =
        co_await net::call(api, kUpdateFile, std::move(args), std::move(parts), std::move(scope));
    if (!answer.has_value()) {
        co_return failure(answer);
    }
    co_return answer_text(answer.value(), "link");
}

}  // namespace corvexa::attachments
