// counters.*: the counters record, kept fresh by the root screen.
//
//   counters.get {} -> the record (counters_record.h)
//   counters.reload {} -> the record after a load (as it was when the load gave nothing: no
//       token, cancelled); the resume routine and the window's activation call it
//   counters.recount {} -> {}: the service recomputes every counter ("Recalculate all counters")
//   counters.openChannel {} -> {opened: true}: the root's `counters` channel, whose every frame
//       that is not a control frame reloads the counters. It lives with the calling page (its
//       bridge connection); while it is open, another call changes nothing. When the page goes,
//       the record starts again from zero. NoResult without a token.
//   counters.startPeriodicReload {} -> {}: a reload every 10000 ms until stopped or the page
//       goes (the UI calls it while the window is visible and a user is signed in)
//   counters.stopPeriodicReload {} -> {}
// The update {"type": "counters", "counters": record} follows every change of the record.
#include <chrono>
#include <memory>

#include "app/counters/realtime_methods.h"
#include "base/bounded_json.h"
#include "base/event_loop.h"
#include "base/log.h"

namespace corvexa::app {
namespace {

using counters::Realtime;
using nlohmann::json;
using Handler = bridge::MethodHandler;
using RealtimePtr = std::shared_ptr<Realtime>;

constexpr std::string_view kCountersChannel = "counters";

net::UpdatePublisher publisher(CoreContext& context) {
    return [&updates = context.updates](const json& update) { updates.publish(update); };
}

Task<> reload_quietly(CoreContext& context, RealtimePtr realtime, CancellationScope scope) {
    const Result<json> reloaded = co_await counters::reload_counters(
        context.api, realtime->counters, publisher(context), scope);
    if (reloaded.is_error()) {
        debug_log(reloaded.error().message, "Counters reload failed:");
    }
}

// Holds the state while the periodic reload runs.
Task<> reload_periodically(CoreContext& context, RealtimePtr realtime, CancellationScope scope) {
    co_await counters::reload_periodically(context.api, realtime->counters, publisher(context),
                                           std::move(scope));
}

// Runs the reloads the channel's frames ask for, one after another, while frames keep asking.
Task<> reload_for_frames(CoreContext& context, RealtimePtr realtime, CancellationScope scope) {
    struct Running {
        Realtime& realtime;
        explicit Running(Realtime& r) : realtime(r) { realtime.frame_reload_running = true; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        Running(Running&&) = delete;
        Running& operator=(Running&&) = delete;
        ~Running() {
            realtime.frame_reload_running = false;
            realtime.frame_reload_waiting = false;
        }
    };
    const Running running(*realtime);
    do {
        realtime->frame_reload_waiting = false;
        co_await reload_quietly(context, realtime, scope);
    } while (realtime->frame_reload_waiting && !scope.cancelled());
}

// Any JSON frame that is not a control frame means the counters changed. A burst of frames gives
// at most two loads: the one in flight and one after it.
net::ChannelHandlers counters_channel_handlers(CoreContext& context, std::weak_ptr<Realtime> weak) {
    return {.on_message = [&context, weak](const std::string& text) {
        const auto realtime = weak.lock();
        if (!realtime || !realtime->counters_owner || net::is_control_frame(text)) {
            return;
        }
        if (!parse_untrusted_json(text)) {
            debug_log(text, "A counters frame that is not JSON:");
            return;
        }
        if (realtime->frame_reload_running) {
            realtime->frame_reload_waiting = true;
            return;
        }
        realtime->frame_reload_running = true;
        spawn_detached(context.loop,
                       reload_for_frames(context, realtime, *realtime->counters_owner));
    }};
}

// Set while the root's channel is being opened, so that a second call meanwhile opens nothing.
class OpeningFlag {
  public:
    explicit OpeningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    OpeningFlag(const OpeningFlag&) = delete;
    OpeningFlag& operator=(const OpeningFlag&) = delete;
    OpeningFlag(OpeningFlag&&) = delete;
    OpeningFlag& operator=(OpeningFlag&&) = delete;
    ~OpeningFlag() { flag_ = false; }

  private:
    bool& flag_;
};

Handler get(RealtimePtr realtime) {
    return [realtime](json, CancellationScope) -> Task<Result<json>> {
        co_return realtime->counters.record;
    };
}

Handler reload(CoreContext& context, RealtimePtr realtime) {
    return [&context, realtime](json, CancellationScope scope) -> Task<Result<json>> {
        Result<json> reloaded = co_await counters::reload_counters(
            context.api, realtime->counters, publisher(context), std::move(scope));
        if (reloaded.is_error()) {
            co_return reloaded.error();
        }
        co_return realtime->counters.record;
    };
}

Handler recount(CoreContext& context) {
    return [&context](json, CancellationScope scope) -> Task<Result<json>> {
        const Result<Done> done =
            co_await counters::recount_counters(context.api, std::move(scope));
        if (done.is_error()) {
            co_return done.error();
        }
        if (done.is_no_result()) {
            co_return NoResult{};
        }
        co_return json::object();
    };
}

Handler open_channel(CoreContext& context, RealtimePtr realtime) {
    return [&context, realtime](json, CancellationScope scope) -> Task<Result<json>> {
        const bool open = realtime->counters_channel &&
                          realtime->counters_channel->state() != net::SocketState::Closed;
        if (open || realtime->counters_opening) {
            co_return json{{"opened", true}};
        }
        const OpeningFlag opening(realtime->counters_opening);
        net::ChannelRequest request{.name = std::string(kCountersChannel)};
        net::ChannelHandlers handlers = counters_channel_handlers(context, realtime);
        Result<net::ChannelSocket> opened = co_await net::open_channel(
            realtime->channels, std::move(request), std::move(handlers), scope);
        if (opened.is_error()) {
            co_return opened.error();
        }
        if (!opened.has_value()) {
            co_return NoResult{};
        }
        realtime->counters_channel = std::move(opened).value();
        realtime->counters_owner = scope;
        realtime->counters_owner_gone = scope.on_cancel(
            [weak = std::weak_ptr<Realtime>(realtime), publish = publisher(context)] {
                if (const auto held = weak.lock()) {
                    held->counters_channel.reset();
                    counters::reset_counters(held->counters, publish);
                }
            });
        co_return json{{"opened", true}};
    };
}

Handler start_periodic_reload(CoreContext& context, RealtimePtr realtime) {
    return [&context, realtime](json, CancellationScope scope) -> Task<Result<json>> {
        if (realtime->periodic && !realtime->periodic->cancelled()) {
            co_return json::object();
        }
        realtime->periodic_owner = scope;
        realtime->periodic = scope.child();
        spawn_detached(context.loop, reload_periodically(context, realtime, *realtime->periodic));
        co_return json::object();
    };
}

Handler stop_periodic_reload(RealtimePtr realtime) {
    return [realtime](json, CancellationScope) -> Task<Result<json>> {
        if (realtime->periodic) {
            realtime->periodic->cancel();
        }
        realtime->periodic.reset();
        realtime->periodic_owner.reset();
        co_return json::object();
    };
}

}  // namespace

void add_counters_methods(bridge::MethodRegistry& registry, CoreContext& context,
                          std::shared_ptr<Realtime> realtime) {
    registry.add("counters.get", get(realtime));
    registry.add("counters.reload", reload(context, realtime));
    registry.add("counters.recount", recount(context));
    registry.add("counters.openChannel", open_channel(context, realtime));
    registry.add("counters.startPeriodicReload", start_periodic_reload(context, realtime));
    registry.add("counters.stopPeriodicReload", stop_periodic_reload(std::move(realtime)));
}

}  // namespace corvexa::app
