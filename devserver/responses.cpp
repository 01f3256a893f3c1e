/*
 * Builds the JSON bodies for successful and failed answers, and the ApiError exception that
 * carries an error's status and body up to the code that turns it into a response.
 */
#include "devserver/responses.h"

#include <utility>

namespace corvexa::devserver {

HttpResponse json_response(int status, const Json& body) {
    // The body is turned into text here with dump(); the status is whatever the caller passes.
    return HttpResponse{.status = status, .body = body.dump()};
}

Json detail_error(std::string_view text, std::string_view code) {
    return Json{{"detail", text}, {"ERR_CODE", code}};
}

Json non_field_error(std::string_view text, std::string_view code) {
    Json body{{"non_field_errors", Json::array({text})}};
    // An empty code leaves ERR_CODE out of the body altogether, so it is never sent as an empty
    // string.
    if (!code.empty()) {
        body["ERR_CODE"] = code;
    }
    return body;
}

Json field_error(std::string_view field, std::string_view text) {
    return Json{{field, Json::array({text})}};
}

Json token_not_valid() {
    return detail_error("Token is invalid or expired.", "token_not_valid");
}

// The exception message holds only the status number; the JSON body is kept whole in body_ for the
// response.
ApiError::ApiError(int status, Json body)
    : std::runtime_error("error answer " + std::to_string(status)),
      status_(status),
      body_(std::move(body)) {}

ApiError not_found() {
    return {404, detail_error("Not found.", "not_found")};
}

ApiError bad_request(std::string_view field, std::string_view text) {
    return {400, field_error(field, text)};
}

ApiError bad_request(std::string_view non_field_text) {
    return {400, non_field_error(non_field_text)};
}

}  // namespace corvexa::devserver
