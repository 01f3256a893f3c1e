// QR sign-in on the devserver: the `qr-login` channel, on which a device that wants to sign in
// waits (no handshake; it is given a client_id at once), and handing that device the token set
// of a new session when a signed-in device posts its client_id (POST /auth/v1/login-qr/).
#pragma once

#include <string_view>

#include "devserver/responses.h"

namespace corvexa::devserver {

class ChannelRegistry;
struct State;

inline constexpr std::string_view kQrLoginChannel = "qr-login";

void add_qr_login_channel(ChannelRegistry& channels);

// Sends `tokens` to the device waiting with `client_id` (which is then used up); false when no
// device waits with it.
bool hand_tokens_to_waiting_device(State& state, std::string_view client_id, const Json& tokens);

}  // namespace corvexa::devserver
