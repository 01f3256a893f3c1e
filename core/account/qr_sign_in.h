// QR sign-in. The device that wants to sign in shows a QR code of its login QR text while its
// qr-login channel is open; a signed-in device scans it and asks the service to hand that device a
// token set, which arrives on the channel.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "net/api_context.h"

namespace corvexa::account {

inline constexpr std::string_view kQrLoginChannel = "qr-login";
inline constexpr std::string_view kQrAuthenticationSuccessful = "Authentication successful.";
// Scanned texts that begin so are digital-ID codes, not login QR texts.
inline constexpr std::string_view kDigitalIdPrefix = "U2FsdGVkX1";

// client_id, the device id and the session name, in this order, joined by "$".
[[nodiscard]] std::string login_qr_text(std::string_view client_id, std::string_view device_id,
                                        std::string_view session_name);

// A text frame of the qr-login channel.
struct QrFrame {
    enum class Kind {
        Ignored,   // "Authentication successful." (or a token frame that cannot be read)
        Tokens,    // a JSON object with refresh, access and enterprise_token
        ClientId,  // anything else: the client_id the QR text begins with
    };
    Kind kind = Kind::Ignored;
    nlohmann::json tokens;  // Tokens
    std::string client_id;  // ClientId
};

// The exact text "Authentication successful." is ignored; a frame containing "refresh" is the
// token set; any other frame is a client_id.
[[nodiscard]] QrFrame read_qr_frame(std::string_view text);

// The three fields of a scanned login QR text, sent as they were shown.
struct QrSignInRequest {
    std::string client_id;
    std::string device_id;
    std::string session_name;
};

enum class ScannedKind { DigitalId, SignInRequest, Other };

struct ScannedText {
    ScannedKind kind = ScannedKind::Other;
    // SignInRequest with all three fields present; nothing when one is empty (then nothing is
    // sent).
    std::optional<QrSignInRequest> request;
};

// A text beginning with kDigitalIdPrefix is a digital-ID code; one containing "$" is split at
// "$" into client_id, device id and session name.
[[nodiscard]] ScannedText read_scanned_text(std::string_view text);

// kQrSignIn with client_id, session_name and device_id.
Task<Result<Done>> send_qr_sign_in(net::ApiContext& api, QrSignInRequest request,
                                   CancellationScope scope);

}  // namespace corvexa::account
