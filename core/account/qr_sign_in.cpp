/*
 * Builds and reads the texts of QR sign-in and sends the sign-in request. login_qr_text joins the
 * three fields with "$", and read_scanned_text splits a scanned text at every "$" back into those
 * fields. read_qr_frame sorts the channel's text frames into ignored, token and client_id frames,
 * and send_qr_sign_in passes a scanned request to kQrSignIn.
 */
#include "account/qr_sign_in.h"
#include "base/bounded_json.h"

#include <vector>

#include "account/account_endpoints.h"
#include "net/channel_catalogue.h"
#include "net/endpoint.h"

namespace corvexa::account {

using nlohmann::json;

std::string login_qr_text(std::string_view client_id, std::string_view device_id,
                          std::string_view session_name) {
    std::string text(client_id);
    text.append("$").append(device_id).append("$").append(session_name);
    return text;
}

QrFrame read_qr_frame(std::string_view text) {
    // Control frames are dropped along with the exact success text.
    if (text == kQrAuthenticationSuccessful || net::is_control_frame(text)) {
        return {};
    }
    // Any frame containing "refresh" anywhere is taken as the token set; if it does not parse to a
    // JSON object it is ignored, not taken for a client_id.
    if (text.find("refresh") != std::string_view::npos) {
        json tokens = parse_untrusted_json_or_discarded(text);
        if (!tokens.is_object()) {
            return {};
        }
        return {.kind = QrFrame::Kind::Tokens, .tokens = std::move(tokens), .client_id = {}};
    }
    return {.kind = QrFrame::Kind::ClientId, .tokens = nullptr, .client_id = std::string(text)};
}

ScannedText read_scanned_text(std::string_view text) {
    if (text.starts_with(kDigitalIdPrefix)) {
        return {.kind = ScannedKind::DigitalId, .request = std::nullopt};
    }
    // Without a "$" the text keeps the default kind Other.
    if (text.find('$') == std::string_view::npos) {
        return {};
    }
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find('$', start);
        // The last piece runs to the end, because with end at npos the length end - start covers
        // the rest. Example: "a$b$c$d" gives four fields and resize(3) drops "d"; "a$b" gives two
        // and resize adds an empty third, which fails the check below.
        fields.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    fields.resize(3);
    if (fields[0].empty() || fields[1].empty() || fields[2].empty()) {
        // Still a SignInRequest, so the caller can tell a login QR text from other texts, but with
        // nothing to send.
        return {.kind = ScannedKind::SignInRequest, .request = std::nullopt};
    }
    return {.kind = ScannedKind::SignInRequest,
            .request = QrSignInRequest{.client_id = std::move(fields[0]),
                                       .device_id = std::move(fields[1]),
                                       .session_name = std::move(fields[2])}};
}

Task<Result<Done>> send_qr_sign_in(net::ApiContext& api, QrSignInRequest request,
                                   CancellationScope scope) {
    json args{{"client_id", std::move(request.client_id)},
              {"session_name", std::move(request.session_name)},
              {"device_id", std::move(request.device_id)}};
    Result<json> answer = co_await net::call(api, kQrSignIn, std::move(args), std::move(scope));
    if (answer.is_error()) {
        co_return answer.error();
    }
    // The answer's body is not read; only error and no result are told apart from success.
    if (answer.is_no_result()) {
        co_return NoResult{};
    }
    co_return Done{};
}

}  // namespace corvexa::account
