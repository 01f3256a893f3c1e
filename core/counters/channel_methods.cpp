// channels.*: raw realtime channels for development tools (channels.contract.json declares them).
// A channel opened here passes every frame as the update {"type": "channel", "screen", "channel",
// "handle", "data"} (data: the frame's JSON, or its text when it is not JSON), except the server's
// control frames ("Authentication successful.", "Token is invalid or expired." and "[]"), which are
// dropped on every channel: never parsed, never passed on. qr-login is refused: its frames carry
// tokens. The channel lives until channels.close, or until the page's bridge connection ends.
#include <memory>

#include "base/bounded_json.h"
#include "bridge/typed_method.h"
#include "contract/channels.h"
#include "counters/realtime_methods.h"
#include "net/channel_catalogue.h"

namespace corvexa::counters {
namespace {

using counters::Realtime;
using nlohmann::json;
using RealtimePtr = std::shared_ptr<Realtime>;
using bridge::invalid_param;
namespace raw = contract::channels;

net::ChannelHandlers screen_handlers(net::ApiContext& api, std::string screen, std::string name,
                                     std::int64_t handle) {
    return {.on_message = [&api, screen = std::move(screen), name = std::move(name),
                           handle](const std::string& text) {
        if (net::is_control_frame(text)) {
            return;
        }
        // A frame that is not JSON, or nests too deep to be read safely, goes on as its text.
        json data = parse_untrusted_json_or_discarded(text);
        if (data.is_discarded()) {
            data = text;
        }
        api.publish_update(contract::channels::ChannelUpdate{
            .screen = screen, .channel = name, .handle = handle, .data = std::move(data)});
    }};
}

auto open(net::ApiContext& api, RealtimePtr realtime) {
    return [&api, realtime](raw::ChannelsOpen::Params params,
                            CancellationScope scope) -> Task<Result<raw::ChannelsOpen::Result>> {
        const std::string name = std::move(params.name);
        if (!net::socket_kind_of(name) || name == "qr-login") {
            co_return invalid_param("name");
        }
        const std::string screen = std::move(params.screen);
        if (screen.empty()) {
            co_return invalid_param("screen");
        }
        const std::int64_t handle = realtime->next_handle++;
        net::ChannelRequest request{
            .name = name,
            .blog_id = std::move(params.blog_id),
            .tags_list = params.tags_list.value_or(std::vector<std::string>{})};
        net::ChannelHandlers handlers = screen_handlers(api, screen, name, handle);
        Result<net::ChannelSocket> opened = co_await net::open_channel(
            realtime->channels, std::move(request), std::move(handlers), scope);
        if (opened.is_error()) {
            co_return opened.error();
        }
        if (!opened.has_value() || scope.cancelled()) {
            co_return NoResult{};
        }
        auto forget = scope.on_cancel([weak = std::weak_ptr<Realtime>(realtime), handle] {
            if (const auto held = weak.lock()) {
                held->screen_channels.erase(handle);
            }
        });
        realtime->screen_channels.emplace(
            handle, counters::ScreenChannel{.socket = std::move(opened).value(),
                                            .screen = screen,
                                            .name = name,
                                            .owner = scope,
                                            .forget_when_owner_ends = std::move(forget)});
        co_return raw::ChannelsOpen::Result{.handle = handle};
    };
}

auto close(RealtimePtr realtime) {
    return [realtime](raw::ChannelsClose::Params params,
                      CancellationScope) -> Task<Result<raw::ChannelsClose::Result>> {
        const auto found = realtime->screen_channels.find(params.handle);
        if (found == realtime->screen_channels.end()) {
            co_return raw::ChannelsClose::Result{.closed = false};
        }
        found->second.socket.close();
        realtime->screen_channels.erase(found);
        co_return raw::ChannelsClose::Result{.closed = true};
    };
}

auto send(RealtimePtr realtime) {
    return [realtime](raw::ChannelsSend::Params params, CancellationScope) -> Task<Result<Done>> {
        const auto found = realtime->screen_channels.find(params.handle);
        if (found == realtime->screen_channels.end()) {
            co_return Error{
                .status = 0, .message = "no open channel has this handle", .body = nullptr};
        }
        const json& data = params.data;
        found->second.socket.send(data.is_string() ? data.get<std::string>() : data.dump());
        co_return Done{};
    };
}

}  // namespace

void add_raw_channel_methods(bridge::MethodRegistry& registry, net::ApiContext& api) {
    auto realtime = std::make_shared<Realtime>(api);
    bridge::add_method<contract::channels::ChannelsOpen>(registry, open(api, realtime));
    bridge::add_method<raw::ChannelsClose>(registry, close(realtime));
    bridge::add_method<raw::ChannelsSend>(registry, send(std::move(realtime)));
}

}  // namespace corvexa::counters
