// What the realtime bridge methods share: the channels' connector and context, the counters
// record, the root's counters channel, the periodic reload and the screens' channels. Lives on
// the loop, held by the methods that use it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/cancellation.h"
#include "counters/counters_reload.h"
#include "net/api_context.h"
#include "net/channel_open.h"

namespace corvexa::counters {

struct ScreenChannel {
    net::ChannelSocket socket;
    std::string screen;
    std::string name;
    // The scope of the call that opened it: the channel closes when it is cancelled (the page's
    // bridge connection ended). Kept so that cancellation still reaches the channel.
    CancellationScope owner;
    CancelRegistration forget_when_owner_ends;
};

struct Realtime {
    explicit Realtime(net::ApiContext& api)
        : connector(api.http.tls()), channels{.api = api, .connector = connector} {}
    Realtime(const Realtime&) = delete;
    Realtime& operator=(const Realtime&) = delete;
    Realtime(Realtime&&) = delete;
    Realtime& operator=(Realtime&&) = delete;
    ~Realtime() = default;

    net::WebSocketConnector connector;  // with the HTTP client's TLS context
    net::ChannelContext channels;

    CountersState counters;
    // The root's counters channel, and the scope of the call that opened it.
    std::optional<net::ChannelSocket> counters_channel;
    std::optional<CancellationScope> counters_owner;
    CancelRegistration counters_owner_gone;
    bool counters_opening = false;
    // Reloads asked for by the counters channel's frames: one in flight, at most one more
    // waiting; frames arriving meanwhile fold into the waiting one.
    bool frame_reload_running = false;
    bool frame_reload_waiting = false;
    // The periodic reload, while it runs, and the scope of the call that started it.
    std::optional<CancellationScope> periodic;
    std::optional<CancellationScope> periodic_owner;

    std::map<std::int64_t, ScreenChannel> screen_channels;
    std::int64_t next_handle = 1;
};

}  // namespace corvexa::counters
