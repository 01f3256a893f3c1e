// counters.*: the counters record, kept fresh by the root screen (counters.contract.json declares
// the methods). The root's `counters` channel lives with the calling page (its bridge
// connection); while it is open, another counters.openChannel changes nothing. When the page goes,
// the record starts again from zero. The update {"type": "counters", "counters": record} follows
// every change of the record.
#include <chrono>
#include <memory>

#include "base/bounded_json.h"
#include "base/event_loop.h"
#include "base/failure.h"
#include "base/log.h"
#include "bridge/typed_method.h"
#include "contract/counters.h"
#include "counters/realtime_methods.h"

namespace corvexa::counters {
namespace {

using counters::Realtime;
using nlohmann::json;
namespace api = contract::counters;
using RealtimePtr = std::shared_ptr<Realtime>;

// The name put in the channel request for the root's counters channel in open_channel.
constexpr std::string_view kCountersChannel = "counters";

// Returns the API context's update publisher by value, so the reloads started here publish
// {"type": "counters"} updates through it.
net::UpdatePublisher publisher(const CountersServices& services) {
    return services.api.publish_update;
}

// Runs one load and only writes a failure to the debug log, so a failed load inside
// reload_for_frames does not end its loop. A NoResult (no token, cancelled) is neither logged nor
// returned.
Task<> reload_quietly(const CountersServices& services, RealtimePtr realtime,
                      CancellationScope scope) {
    const Result<json> reloaded = co_await counters::reload_counters(
        services.api, realtime->counters, publisher(services), scope);
    if (reloaded.is_error()) {
        debug_log(reloaded.error().message, "Counters reload failed:");
    }
}

// Holds the state while the periodic reload runs.
Task<> reload_periodically(CountersServices services, RealtimePtr realtime,
                           CancellationScope scope) {
    // The loop runs under the child scope made by start_periodic_reload. It ends when
    // stop_periodic_reload cancels that scope, or when the starting call's scope is cancelled.
    co_await counters::reload_periodically(services.api, realtime->counters, publisher(services),
                                           std::move(scope));
}

// Runs the reloads the channel's frames ask for, one after another, while frames keep asking.
Task<> reload_for_frames(CountersServices services, RealtimePtr realtime, CancellationScope scope) {
    // Marks a frame reload as running for the life of the coroutine frame. On every way out (loop
    // done, or cancelled) it clears both flags, so the next frame starts a fresh reload instead of
    // only setting frame_reload_waiting. Copy and move are deleted because it holds a reference.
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
    // Example: frame A starts load 1, and frames B and C arrive while it is in flight and set
    // waiting. The loop then runs load 2. If no frame arrives during load 2, the loop ends: two
    // loads for three frames.
    const Running running(*realtime);
    do {
        // Cleared before each load, so only a frame that arrives during this load asks for one
        // more.
        realtime->frame_reload_waiting = false;
        co_await reload_quietly(services, realtime, scope);
    } while (realtime->frame_reload_waiting && !scope.cancelled());
}

// Any JSON frame that is not a control frame means the counters changed. A burst of frames gives
// at most two loads: the one in flight and one after it.
net::ChannelHandlers counters_channel_handlers(const CountersServices& services,
                                               std::weak_ptr<Realtime> weak) {
    // Holds only a weak pointer, so the handler does not keep Realtime alive; once Realtime is
    // gone, frames are ignored.
    return {.on_message = [services, weak](const std::string& text) {
        const auto realtime = weak.lock();
        // counters_owner is set only after open_channel succeeds, so frames that arrive earlier
        // start nothing. The owner scope is also needed below to run the reload under.
        if (!realtime || !realtime->counters_owner || net::is_control_frame(text)) {
            return;
        }
        // A frame that does not parse starts no reload.
        if (!parse_untrusted_json(text)) {
            debug_log(text, "A counters frame that is not JSON:");
            return;
        }
        if (realtime->frame_reload_running) {
            realtime->frame_reload_waiting = true;
            return;
        }
        // Set here, before the coroutine is spawned, so that a frame handled before the
        // coroutine's Running guard exists folds into waiting instead of spawning a second reload.
        realtime->frame_reload_running = true;
        // The reload runs under the channel owner's scope, so it is cancelled when the page that
        // opened the channel goes.
        spawn_detached(services.loop,
                       reload_for_frames(services, realtime, *realtime->counters_owner));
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
    // A reference into Realtime; the coroutine using the guard holds the shared pointer, so the
    // flag outlives the guard.
    bool& flag_;
};

// Makes no network call: it returns the record as it is now, which is empty_counters() before any
// load and after a reset.
auto get(RealtimePtr realtime) {
    return [realtime](api::CountersGet::Params, CancellationScope) -> Task<Result<json>> {
        co_return realtime->counters.record;
    };
}

// Unlike reload_quietly, an error goes back to the caller. A NoResult load leaves the record as it
// was, and that record is returned.
auto reload(const CountersServices& services, RealtimePtr realtime) {
    return [services, realtime](api::CountersReload::Params,
                                CancellationScope scope) -> Task<Result<json>> {
        Result<json> reloaded = co_await counters::reload_counters(
            services.api, realtime->counters, publisher(services), std::move(scope));
        if (reloaded.is_error()) {
            co_return reloaded.error();
        }
        co_return realtime->counters.record;
    };
}

// The service's answer is not read, and the record does not change until the next load.
auto recount(const CountersServices& services) {
    return [services](api::CountersRecount::Params, CancellationScope scope) -> Task<Result<Done>> {
        co_return co_await counters::recount_counters(services.api, std::move(scope));
    };
}

auto open_channel(const CountersServices& services, RealtimePtr realtime) {
    return [services, realtime](
               api::CountersOpenChannel::Params,
               CancellationScope scope) -> Task<Result<api::CountersOpenChannel::Result>> {
        // A socket in any state other than Closed counts as open.
        const bool open = realtime->counters_channel &&
                          realtime->counters_channel->state() != net::SocketState::Closed;
        // A call made while another open is in flight reports opened true at once, without
        // waiting, even if that first open later fails.
        if (open || realtime->counters_opening) {
            co_return api::CountersOpenChannel::Result{.opened = true};
        }
        // The guard clears the flag on every return path below, including the failure at 338.
        const OpeningFlag opening(realtime->counters_opening);
        net::ChannelRequest request{.name = std::string(kCountersChannel)};
        net::ChannelHandlers handlers = counters_channel_handlers(services, realtime);
        Result<net::ChannelSocket> opened = co_await net::open_channel(
            realtime->channels, std::move(request), std::move(handlers), scope);
        // Both an error and a NoResult leave counters_channel, counters_owner and the registration
        // as they were.
        if (!opened.has_value()) {
            co_return failure(opened);
        }
        realtime->counters_channel = std::move(opened).value();
        realtime->counters_owner = scope;
        // When the opening call's scope is cancelled (the page's bridge connection ended), the
        // channel is dropped and the record goes back to zero. An update is published only if the
        // record was not already zero.
        realtime->counters_owner_gone = scope.on_cancel(
            [weak = std::weak_ptr<Realtime>(realtime), publish = publisher(services)] {
                if (const auto held = weak.lock()) {
                    held->counters_channel.reset();
                    counters::reset_counters(held->counters, publish);
                }
            });
        co_return api::CountersOpenChannel::Result{.opened = true};
    };
}

auto start_periodic_reload(const CountersServices& services, RealtimePtr realtime) {
    return [services, realtime](api::CountersStartPeriodicReload::Params,
                                CancellationScope scope) -> Task<Result<Done>> {
        // A loop that is still running makes the call do nothing. If the periodic scope was
        // cancelled, for example with its owner, a new loop starts.
        if (realtime->periodic && !realtime->periodic->cancelled()) {
            co_return Done{};
        }
        realtime->periodic_owner = scope;
        // A child scope, so the loop stops with the caller's scope or through
        // stop_periodic_reload.
        realtime->periodic = scope.child();
        spawn_detached(services.loop, reload_periodically(services, realtime, *realtime->periodic));
        co_return Done{};
    };
}

auto stop_periodic_reload(RealtimePtr realtime) {
    return [realtime](api::CountersStopPeriodicReload::Params,
                      CancellationScope) -> Task<Result<Done>> {
        // When nothing is running, both resets act on empty optionals and Done is still returned.
        if (realtime->periodic) {
            realtime->periodic->cancel();
        }
        realtime->periodic.reset();
        realtime->periodic_owner.reset();
        co_return Done{};
    };
}

}  // namespace

// Registers six methods that share one Realtime. Each lambda keeps its own copy of services and a
// shared pointer to realtime.
void add_counters_methods(bridge::MethodRegistry& registry, CountersServices services,
                          std::shared_ptr<Realtime> realtime) {
    using bridge::add_method;
    add_method<api::CountersGet>(registry, get(realtime));
    add_method<api::CountersReload>(registry, reload(services, realtime));
    add_method<api::CountersRecount>(registry, recount(services));
    add_method<api::CountersOpenChannel>(registry, open_channel(services, realtime));
    add_method<api::CountersStartPeriodicReload>(registry,
                                                 start_periodic_reload(services, realtime));
    add_method<api::CountersStopPeriodicReload>(registry,
                                                stop_periodic_reload(std::move(realtime)));
}

}  // namespace corvexa::counters
