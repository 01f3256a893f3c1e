// menus.*: the state behind the bottom menu and the side menu (menus_service.h;
// menus.contract.json declares the methods). A menu's checks run from menus.start until
// menus.stop or until the connection closes; the update {"type": "menus", ...state} follows
// whenever a flag or a badge changes, and badges follow the counters area's "counters" updates.
#include "menus/menus_methods.h"
#include "base/bounded_json.h"

#include <string>

#include "base/build_settings.h"
#include "bridge/typed_method.h"
#include "contract/menus.h"
#include "menus/menus_service.h"

namespace corvexa::menus {
namespace {

using json = nlohmann::json;
namespace api = contract::menus;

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

auto start(Holder holder) {
    return [holder](api::MenusStart::Params params, CancellationScope scope) -> Task<Result<json>> {
        const auto kind = menus::menu_kind_named(params.menu);
        if (!kind) {
            co_return bridge::invalid_param("menu");
        }
        const int handle = holder->menus.start(*kind, scope);
        json state = co_await holder->menus.state();
        co_return json{{"handle", handle}, {"state", std::move(state)}};
    };
}

auto stop(Holder holder) {
    return [holder](api::MenusStop::Params params, CancellationScope) -> Task<Result<Done>> {
        holder->menus.stop(static_cast<int>(params.handle));
        co_return Done{};
    };
}

auto state(Holder holder) {
    return [holder](api::MenusState::Params, CancellationScope) -> Task<Result<json>> {
        co_return co_await holder->menus.state();
    };
}

}  // namespace

void add_menus_methods(bridge::MethodRegistry& registry, MenusServices services) {
    auto holder = std::make_shared<MenusHolder>(menus::MenusParts{
        .loop = services.loop,
        .api = services.api,
        .client_version = std::string(settings::kClientVersion),
        .production_build = settings::kProductionBuild,
        .publish = services.api.publish_update,
        .displayable =
            [media = std::move(services.media)](std::string_view address) {
                return media ? media->displayable(address) : std::string(address);
            },
    });
    // The holder owns the subscription, so the sink holds it weakly.
    std::weak_ptr<MenusHolder> weak = holder;
    holder->counters = services.updates.subscribe([weak](const std::string& notification) {
        if (auto alive = weak.lock()) {
            if (auto counters = counters_in(notification)) {
                alive->menus.counters_changed(std::move(*counters));
            }
        }
    });
    bridge::add_method<api::MenusStart>(registry, start(holder));
    bridge::add_method<api::MenusStop>(registry, stop(holder));
    bridge::add_method<api::MenusState>(registry, state(holder));
}

}  // namespace corvexa::menus
