// menus.*: the state behind the bottom menu and the side menu (menus_service.h).
//
//   menus.start {menu: "bottom"|"side"} -> {handle, state}
//       a menu appeared: its checks run until menus.stop or until the connection closes
//   menus.stop {handle} -> {}
//   menus.state {} -> state
//   update {"type": "menus", ...state} whenever a flag or a badge changes; badges follow the
//   the counters area's "counters" updates.
#include "app/menus/menus_methods.h"
#include "base/bounded_json.h"

#include <string>

#include "app/menus/menus_service.h"
#include "app/params.h"
#include "base/build_settings.h"

namespace corvexa::app {
namespace {

using json = nlohmann::json;
using Handler = bridge::MethodHandler;

// What the menus share between their methods: the service and its counters subscription.
struct MenusHolder {
    explicit MenusHolder(menus::MenusParts parts) : menus(std::move(parts)) {}

    menus::Menus menus;
    bridge::UpdateHub::Subscription counters;
};
using Holder = std::shared_ptr<MenusHolder>;

// The counters area publishes {"type": "counters", "counters": record} whenever the record
// changes; the record, or none for any other update.
std::optional<json> counters_in(const std::string& notification) {
    if (notification.find(R"("type":"counters")") == std::string::npos) {
        return std::nullopt;
    }
    json message = parse_untrusted_json_or_discarded(notification);
    if (message.is_discarded() || !message.contains("params") ||
        message["params"].value("type", "") != "counters" ||
        !message["params"].contains("counters")) {
        return std::nullopt;
    }
    return std::move(message["params"]["counters"]);
}

Handler start(Holder holder) {
    return [holder](json params, CancellationScope scope) -> Task<Result<json>> {
        const auto name = text_param(params, "menu");
        const auto kind = name ? menus::menu_kind_named(*name) : std::nullopt;
        if (!kind) {
            co_return invalid_param("menu");
        }
        const int handle = holder->menus.start(*kind, scope);
        json state = co_await holder->menus.state();
        co_return json{{"handle", handle}, {"state", std::move(state)}};
    };
}

Handler stop(Holder holder) {
    return [holder](json params, CancellationScope) -> Task<Result<json>> {
        if (!params.is_object() || !params.contains("handle") ||
            !params["handle"].is_number_integer()) {
            co_return invalid_param("handle");
        }
        holder->menus.stop(params["handle"].get<int>());
        co_return json::object();
    };
}

Handler state(Holder holder) {
    return [holder](json, CancellationScope) -> Task<Result<json>> {
        co_return co_await holder->menus.state();
    };
}

}  // namespace

void add_menus_methods(bridge::MethodRegistry& registry, CoreContext& context,
                       std::shared_ptr<media::MediaCache> media) {
    auto holder = std::make_shared<MenusHolder>(menus::MenusParts{
        .loop = context.loop,
        .api = context.api,
        .client_version = std::string(settings::kClientVersion),
        .production_build = settings::kProductionBuild,
        .publish = [&updates = context.updates](const json& update) { updates.publish(update); },
        .displayable =
            [media](std::string_view address) {
                return media ? media->displayable(address) : std::string(address);
            },
    });
    // The holder owns the subscription, so the sink holds it weakly.
    std::weak_ptr<MenusHolder> weak = holder;
    holder->counters = context.updates.subscribe([weak](const std::string& notification) {
        if (auto alive = weak.lock()) {
            if (auto counters = counters_in(notification)) {
                alive->menus.counters_changed(std::move(*counters));
            }
        }
    });
    registry.add("menus.start", start(holder))
        .add("menus.stop", stop(holder))
        .add("menus.state", state(holder));
}

}  // namespace corvexa::app
