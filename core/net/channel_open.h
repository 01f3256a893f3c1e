// Opening a realtime channel by name:
//  1. the kind's token (the chosen token of the API client; none for publicSocket); a kind that
//     needs one and has none opens nothing: debug log "Access token is not available for
//     mainSocket()" (blogSocket(), timelineSocket()) and NoResult;
//  2. the kind's server (resolved, or built-in only for publicSocket) and the channel address;
//  3. a reconnecting socket, connecting at once;
//  4. after every open the kind's first frame, always with the token of step 1;
//  5. on every error: debug log "WebSocket error:" with the error, the remembered server is
//     forgotten and resolved again for later clients and channels (the socket keeps its address).
#pragma once

#include "base/cancellation.h"
#include "base/result.h"
#include "base/task.h"
#include "net/api_context.h"
#include "net/channel_catalogue.h"
#include "net/channel_socket.h"
#include "net/channel_transport.h"

namespace corvexa::net {

// What the channels of a client share. Lives on the loop, as long as its sockets.
struct ChannelContext {
    ApiContext& api;
    WebSocketConnector& connector;
    SocketTiming timing = real_socket_timing();
    // Set while an error's forget-and-resolve runs: errors meanwhile share it.
    bool re_resolving = false;
};

inline constexpr std::string_view kWebSocketErrorLog = "WebSocket error:";

// A socket for `request.name` that runs until it is closed or `owner` is cancelled. Error: an
// unknown channel name, or no server could be resolved.
Task<Result<ChannelSocket>> open_channel(ChannelContext& channels, ChannelRequest request,
                                         ChannelHandlers handlers, CancellationScope owner);

}  // namespace corvexa::net
