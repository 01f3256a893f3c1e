#include "devserver/ops/qr_login.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "devserver/channels.h"
#include "devserver/state.h"
#include "devserver/tokens.h"

namespace corvexa::devserver {
namespace {

// The waiting devices by the client_id each was given. Shared by the channel's handlers and
// found again through them by the sign-in route (the channel is the one owner of this state).
struct WaitingDevices {
    std::map<std::string, ChannelSession*, std::less<>> by_client_id;
};

// 32 hex characters: never a "$" (the QR text's separator) nor the word "refresh".
std::string new_client_id() {
    return token_hash(new_token()).substr(0, 32);
}

struct GiveClientId {
    std::shared_ptr<WaitingDevices> waiting;

    void operator()(ChannelSession& session) const {
        auto client_id = new_client_id();
        waiting->by_client_id[client_id] = &session;
        session.send(std::move(client_id));
    }
};

struct ForgetDevice {
    std::shared_ptr<WaitingDevices> waiting;

    void operator()(ChannelSession& session) const {
        std::erase_if(waiting->by_client_id,
                      [&session](const auto& entry) { return entry.second == &session; });
    }
};

}  // namespace

void add_qr_login_channel(ChannelRegistry& channels) {
    auto waiting = std::make_shared<WaitingDevices>();
    channels.add({.name = std::string(kQrLoginChannel),
                  .token_handshake = false,
                  .on_open = GiveClientId{waiting},
                  .on_close = ForgetDevice{waiting}});
}

bool hand_tokens_to_waiting_device(State& state, std::string_view client_id, const Json& tokens) {
    const Channel* channel = state.channels.find(kQrLoginChannel);
    const auto* give = channel == nullptr ? nullptr : channel->on_open.target<GiveClientId>();
    if (give == nullptr) {
        return false;
    }
    const auto found = give->waiting->by_client_id.find(client_id);
    if (found == give->waiting->by_client_id.end()) {
        return false;
    }
    // Only a session that is still open is sent to.
    const auto open = state.channels.sessions(kQrLoginChannel);
    if (std::ranges::find(open, found->second) == open.end()) {
        give->waiting->by_client_id.erase(found);
        return false;
    }
    // A client_id vouches for one sign-in.
    auto* session = found->second;
    give->waiting->by_client_id.erase(found);
    session->send(tokens);
    return true;
}

}  // namespace corvexa::devserver
