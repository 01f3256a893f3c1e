/*
 * Turns an Endpoint description and JSON arguments into an ApiRequest and sends it with send_api.
 * build_request fills the path's {name} placeholders and rejects unknown arguments and missing
 * required fields. It then moves fields into the query string (every field for a GET, only the
 * endpoint's query names otherwise) and puts the rest into a JSON or multipart body, as the kind's
 * traits say. An invalid call comes back as an Error with status 0, and nothing is sent.
 * response_list reads a list out of a response body.
 */
#include "net/endpoint.h"

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "net/api_context.h"
#include "net/percent_encoding.h"

namespace corvexa::net {
namespace {

using nlohmann::json;

// Status 0 and a null body, as no request was made; the message names the endpoint's path template
// and what was wrong.
Error invalid_call(std::string_view endpoint_path, std::string text) {
    return Error{
        .status = 0,
        .message = "invalid call of " + std::string(endpoint_path) + ": " + std::move(text),
        .body = nullptr};
}

// The text of a path argument, before encoding; nothing for anything but a non-empty text, a
// number or a boolean.
std::optional<std::string> path_text(const json& value) {
    // An empty text counts as missing so a placeholder never becomes an empty segment; 7 gives "7"
    // and true gives "true".
    if (value.is_string()) {
        auto text = value.get<std::string>();
        return text.empty() ? std::nullopt : std::optional(std::move(text));
    }
    if (value.is_boolean() || value.is_number()) {
        return value.dump();
    }
    return std::nullopt;
}

// A query or form value: texts as they are, numbers and booleans as JSON writes them.
std::string field_text(const json& value) {
    // E.g. "a b" stays "a b" and 2.5 becomes "2.5"; the caller does the percent encoding.
    return value.is_string() ? value.get<std::string>() : value.dump();
}

struct FilledPath {
    std::string path;
    // Names the path consumed; build_request accepts them as known arguments even when the
    // endpoint declares them nowhere else.
    std::set<std::string, std::less<>> used;
};

// Walks placeholder by placeholder: "/users/{id}/files" with {"id": 7} gives "/users/7/files" and
// used {"id"}. Text after the last "{" is appended whole, and a "{" with no "}" after it fails the
// call.
Result<FilledPath> fill_path(const Endpoint& endpoint, const json& args) {
    FilledPath filled;
    std::string_view rest = endpoint.path;
    while (!rest.empty()) {
        const auto open = rest.find('{');
        filled.path.append(rest.substr(0, open));
        if (open == std::string_view::npos) {
            break;
        }
        const auto close = rest.find('}', open);
        if (close == std::string_view::npos) {
            return invalid_call(endpoint.path, "unclosed path parameter");
        }
        const std::string name(rest.substr(open + 1, close - open - 1));
        const auto found = args.find(name);
        const auto text = found == args.end() ? std::nullopt : path_text(*found);
        if (!text) {
            return invalid_call(endpoint.path,
                                "path argument \"" + name + "\" is missing or not a scalar");
        }
        filled.path.append(percent_encode(*text));
        filled.used.insert(name);
        // Drops everything through the "}", so the next search starts after this placeholder.
        rest.remove_prefix(close + 1);
    }
    return filled;
}

}  // namespace

Result<ApiRequest> build_request(const Endpoint& endpoint, const json& args,
                                 const std::vector<MultipartFile>& files) {
    // A null args means no arguments; the static empty object is made once.
    static const json kNoArgs = json::object();
    const json& given = args.is_null() ? kNoArgs : args;
    if (!given.is_object()) {
        return invalid_call(endpoint.path, "arguments must be an object");
    }
    Result<FilledPath> filled = fill_path(endpoint, given);
    if (!filled.has_value()) {
        return filled.error();
    }
    const std::set<std::string, std::less<>>& used = filled.value().used;

    // A name filled into the path passes this check; if it is also declared required or optional,
    // it is copied into fields as well.
    for (const auto& [name, value] : given.items()) {
        if (!used.contains(name) && !endpoint.required.contains(name) &&
            !endpoint.optional.contains(name)) {
            return invalid_call(endpoint.path, "unknown argument \"" + name + "\"");
        }
    }
    json fields = json::object();
    for (const std::string_view name : endpoint.required) {
        const auto found = given.find(name);
        // A null counts as missing for a required field, while an optional null is just left out
        // below.
        if (found == given.end() || found->is_null()) {
            return invalid_call(endpoint.path,
                                "required field \"" + std::string(name) + "\" is missing");
        }
        fields[std::string(name)] = *found;
    }
    for (const std::string_view name : endpoint.optional) {
        const auto found = given.find(name);
        if (found != given.end() && !found->is_null()) {
            fields[std::string(name)] = *found;
        }
    }

    const ClientKindTraits traits = traits_of(endpoint.kind);
    ApiRequest request{.method = endpoint.method, .path = std::move(filled.value().path)};
    // Files need a kind whose traits say multipart and a method that has a body; a GET never has
    // one.
    if (!files.empty() && (!traits.multipart || endpoint.method == HttpMethod::Get)) {
        return invalid_call(endpoint.path, "file parts need a multipart kind and a body");
    }

    // Query fields in the order they are declared: required, then optional. GETs send every
    // field so, other methods those the endpoint names as query fields.
    const bool all_in_query = endpoint.method == HttpMethod::Get;
    char separator = '?';
    // Example: a GET with required "page" and optional "q", given page 2 and q "x y", appends
    // "?page=2&q=" followed by the encoded "x y". Each field put in the query is erased from
    // fields so it does not also go in the body; objects and arrays are refused here.
    for (const FieldNames* names : {&endpoint.required, &endpoint.optional}) {
        for (const std::string_view name : *names) {
            const auto found = fields.find(name);
            if (found == fields.end() || (!all_in_query && !endpoint.query.contains(name))) {
                continue;
            }
            if (found->is_structured()) {
                return invalid_call(endpoint.path,
                                    "query field \"" + std::string(name) + "\" is not a scalar");
            }
            request.path.push_back(separator);
            request.path.append(percent_encode(name))
                .append("=")
                .append(percent_encode(field_text(*found)));
            separator = '&';
            fields.erase(found);
        }
    }
    // A GET has sent every field in the query and never gets a body.
    if (all_in_query) {
        return request;
    }

    // Remaining fields become text parts, followed by the files; without multipart they are dumped
    // as a JSON object, "{}" when none remain.
    if (traits.multipart) {
        MultipartForm form;
        for (const auto& [name, value] : fields.items()) {
            form.add_field(name, field_text(value));
        }
        for (const MultipartFile& file : files) {
            form.add_file(file);
        }
        request.content_type = form.content_type();
        request.body = form.take_body();
    } else {
        request.body = fields.dump();
    }
    return request;
}

namespace {

// An invalid request ends here with its error, and send_api is never called.
Task<Result<json>> send_built(ApiContext& api, ClientKind kind, Result<ApiRequest> request,
                              CancellationScope scope) {
    if (!request.has_value()) {
        co_return request.error();
    }
    co_return co_await send_api(api, kind, std::move(request).value(), std::move(scope));
}

}  // namespace

Task<Result<json>> call(ApiContext& api, const Endpoint& endpoint, json args,
                        CancellationScope scope) {
    // build_request runs before call returns, so the task carries only the built request or its
    // error.
    return send_built(api, endpoint.kind, build_request(endpoint, args), std::move(scope));
}

Task<Result<json>> call(ApiContext& api, const Endpoint& endpoint, json args,
                        std::vector<MultipartFile> files, CancellationScope scope) {
    return send_built(api, endpoint.kind, build_request(endpoint, args, files), std::move(scope));
}

// [1,2] comes back as it is, {"data": [1,2]} gives [1,2], and any other body, including a "data"
// that is not an array, gives [].
json response_list(const json& body) {
    if (body.is_array()) {
        return body;
    }
    if (body.is_object()) {
        if (const auto data = body.find("data"); data != body.end() && data->is_array()) {
            return *data;
        }
    }
    return json::array();
}

}  // namespace corvexa::net
