// channels.*: the realtime channels of screens.
//
//   channels.open {name, screen, blogId?, tagsList?} -> {handle}
//       opens the channel `name` (net/channel_catalogue.h) for the screen `screen`; blogId is
//       the blog of new-blog-posts, tagsList the tag names of new-timeline-items. NoResult
//       without a token; an error for an unknown name and for qr-login, whose frames carry
//       tokens (the sign-in methods open that one in the core).
//       Frames arrive as the update {"type": "channel", "screen", "channel", "handle", "data"}:
//       data is the frame's JSON, or its text when it is not JSON. The server's control frames
//       ("Authentication successful.", "Token is invalid or expired." and "[]") are dropped on
//       every channel: never parsed, never passed on.
//       The channel lives until channels.close, or until the page's bridge connection ends.
//   channels.close {handle} -> {closed}: whether it was open
//   channels.send {handle, data} -> {}: a text goes as it is, other JSON as its text; queued
//       while the channel is disconnected
#include <memory>

#include "app/counters/realtime_methods.h"
#include "app/params.h"
#include "base/bounded_json.h"
#include "net/channel_catalogue.h"

namespace corvexa::app {
namespace {

using counters::Realtime;
using nlohmann::json;
using Handler = bridge::MethodHandler;
using RealtimePtr = std::shared_ptr<Realtime>;

std::optional<std::int64_t> handle_param(const json& params) {
    if (!params.is_object()) {
        return std::nullopt;
    }
    const auto found = params.find("handle");
    if (found == params.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    return found->get<std::int64_t>();
}

std::optional<std::vector<std::string>> tags_param(const json& params) {
    const auto found = params.find("tagsList");
    if (found == params.end() || found->is_null()) {
        return std::vector<std::string>{};
    }
    if (!found->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> tags;
    for (const auto& tag : *found) {
        if (!tag.is_string()) {
            return std::nullopt;
        }
        tags.push_back(tag.get<std::string>());
    }
    return tags;
}

net::ChannelHandlers screen_handlers(CoreContext& context, std::string screen, std::string name,
                                     std::int64_t handle) {
    return {.on_message = [&updates = context.updates, screen = std::move(screen),
                           name = std::move(name), handle](const std::string& text) {
        if (net::is_control_frame(text)) {
            return;
        }
        // A frame that is not JSON, or nests too deep to be read safely, goes on as its text.
        json data = parse_untrusted_json_or_discarded(text);
        if (data.is_discarded()) {
            data = text;
        }
        updates.publish({{"type", "channel"},
                         {"screen", screen},
                         {"channel", name},
                         {"handle", handle},
                         {"data", std::move(data)}});
    }};
}

Handler open(CoreContext& context, RealtimePtr realtime) {
    return [&context, realtime](json params, CancellationScope scope) -> Task<Result<json>> {
        const auto name = text_param(params, "name");
        if (!name || !net::socket_kind_of(*name) || *name == "qr-login") {
            co_return invalid_param("name");
        }
        const auto screen = text_param(params, "screen");
        if (!screen || screen->empty()) {
            co_return invalid_param("screen");
        }
        auto tags = tags_param(params);
        if (!tags) {
            co_return invalid_param("tagsList");
        }
        const std::int64_t handle = realtime->next_handle++;
        net::ChannelRequest request{.name = *name,
                                    .blog_id = params.value("blogId", json()),
                                    .tags_list = std::move(*tags)};
        net::ChannelHandlers handlers = screen_handlers(context, *screen, *name, handle);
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
                                            .screen = *screen,
                                            .name = *name,
                                            .owner = scope,
                                            .forget_when_owner_ends = std::move(forget)});
        co_return json{{"handle", handle}};
    };
}

Handler close(RealtimePtr realtime) {
    return [realtime](json params, CancellationScope) -> Task<Result<json>> {
        const auto handle = handle_param(params);
        if (!handle) {
            co_return invalid_param("handle");
        }
        const auto found = realtime->screen_channels.find(*handle);
        if (found == realtime->screen_channels.end()) {
            co_return json{{"closed", false}};
        }
        found->second.socket.close();
        realtime->screen_channels.erase(found);
        co_return json{{"closed", true}};
    };
}

Handler send(RealtimePtr realtime) {
    return [realtime](json params, CancellationScope) -> Task<Result<json>> {
        const auto handle = handle_param(params);
        if (!handle) {
            co_return invalid_param("handle");
        }
        const auto found = realtime->screen_channels.find(*handle);
        if (found == realtime->screen_channels.end()) {
            co_return Error{
                .status = 0, .message = "no open channel has this handle", .body = nullptr};
        }
        if (!params.contains("data")) {
            co_return invalid_param("data");
        }
        const json& data = params["data"];
        found->second.socket.send(data.is_string() ? data.get<std::string>() : data.dump());
        co_return json::object();
    };
}

}  // namespace

void add_channel_methods(bridge::MethodRegistry& registry, CoreContext& context,
                         std::shared_ptr<Realtime> realtime) {
    registry.add("channels.open", open(context, realtime));
    registry.add("channels.close", close(realtime));
    registry.add("channels.send", send(std::move(realtime)));
}

}  // namespace corvexa::app
