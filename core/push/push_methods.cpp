// push.*: the push service's settings for the UI, notification clicks, and the backend's push
// operations (push.contract.json declares them). The push identity (sign-in with the user name,
// sign-out) is the web SDK's, in the UI. A click follows the table of push_click.h: "link" is for
// the UI's push-link holder, "markRead" has already been done here (its failure is the call's
// error); `data` is the notification's additional data, an object or JSON text (malformed text:
// "Error during parsing push_event_data", effect none). push.newCall sends external_id always as
// a list.
#include "push/push_methods.h"

#include <algorithm>

#include "base/build_settings.h"
#include "base/failure.h"
#include "bridge/typed_method.h"
#include "contract/push.h"
#include "net/endpoint.h"
#include "push/push_endpoints.h"
#include "push/push_settings.h"

namespace corvexa::push {
namespace {

using nlohmann::json;
namespace api = contract::push;
using bridge::invalid_param;

std::string_view effect_name(push::PushEffectKind kind) {
    switch (kind) {
        case push::PushEffectKind::Link:
            return "link";
        case push::PushEffectKind::MarkRead:
            return "markRead";
        case push::PushEffectKind::None:
            return "none";
    }
    return "none";
}

auto config() {
    return [](api::PushConfig::Params, CancellationScope) -> Task<Result<api::PushConfig::Result>> {
        co_return api::PushConfig::Result{
            .application_id = std::string(settings::kPushApplicationId),
            .sdk_url = std::string(push::kPushSdkAddress),
            .service_worker_path = std::string(push::kPushServiceWorkerPath),
            .allow_localhost_as_secure_origin = true};
    };
}

auto click(net::ApiContext& api, push::RoomNameSource room) {
    return [&api, room](api::PushClick::Params params,
                        CancellationScope scope) -> Task<Result<api::PushClick::Result>> {
        push::PushClick pushed{.notification_type = std::move(params.notification_type),
                               .action_id = std::move(params.action_id),
                               .data = std::move(params.data)};
        const push::PushEffect effect = push::push_click_effect(pushed, room);
        if (effect.kind == push::PushEffectKind::MarkRead) {
            json args = {{"chat_id", effect.chat_id}};
            const Result<json> marked =
                co_await net::call(api, push::kMarkChatRead, std::move(args), scope);
            if (!marked.has_value()) {
                co_return failure(marked);
            }
        }
        api::PushClick::Result answer{.effect = std::string(effect_name(effect.kind))};
        if (effect.kind == push::PushEffectKind::Link) {
            answer.link = effect.link;
        }
        co_return answer;
    };
}

// A single user name is sent as a one-element list.
std::optional<json> external_ids(const json& given) {
    if (given.is_string()) {
        return json::array({given});
    }
    if (given.is_array() && !given.empty() &&
        std::all_of(given.begin(), given.end(), [](const json& id) { return id.is_string(); })) {
        return given;
    }
    return std::nullopt;
}

auto new_call(net::ApiContext& api) {
    return [&api](api::PushNewCall::Params params, CancellationScope scope) -> Task<Result<json>> {
        auto ids = external_ids(params.external_id);
        if (!ids) {
            co_return invalid_param("externalId");
        }
        json args = {{"external_id", std::move(*ids)}, {"room_name", std::move(params.room_name)}};
        co_return co_await net::call(api, push::kNewCall, std::move(args), std::move(scope));
    };
}

auto test_receiving(net::ApiContext& api) {
    return [&api](api::PushTestReceiving::Params, CancellationScope scope) -> Task<Result<json>> {
        json no_args = json::object();
        co_return co_await net::call(api, push::kTestReceiving, std::move(no_args),
                                     std::move(scope));
    };
}

}  // namespace

void add_push_methods(bridge::MethodRegistry& registry, net::ApiContext& api,
                      push::RoomNameSource room) {
    bridge::add_method<api::PushConfig>(registry, config());
    bridge::add_method<api::PushClick>(registry, click(api, std::move(room)));
    bridge::add_method<api::PushNewCall>(registry, new_call(api));
    bridge::add_method<api::PushTestReceiving>(registry, test_receiving(api));
}

}  // namespace corvexa::push
