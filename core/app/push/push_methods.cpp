// push.*: the push service's settings for the UI, notification clicks, and the backend's push
// operations. The push identity (sign-in with the user name, sign-out) is the web SDK's, in the UI.
//
//   push.config {} -> {applicationId, sdkUrl, serviceWorkerPath, allowLocalhostAsSecureOrigin}
//       what the UI loads and initialises the SDK with; an empty applicationId: no push in
//       this build
//   push.click {notificationType?, actionId?, data} -> {effect: "link", link} | {effect:
//       "markRead"} | {effect: "none"}
//       the click table of push_click.h; "link" is for the UI's push-link holder (setPnLink),
//       "markRead" has already been done here (GET /chats/v1/chat/{chat_id}/mark-as-read/; its
//       failure is this call's error). `data` is the notification's additional data, an object
//       or JSON text (malformed text: "Error during parsing push_event_data", effect none).
//   push.newCall {externalId: text | [text], roomName} -> the service's answer
//       POST /push/v1/new-call/ with external_id always a list
//   push.testReceiving {} -> the service's answer (GET /push/v1/test-receiving/)
#include "app/push/push_methods.h"

#include <algorithm>

#include "app/params.h"
#include "app/push/push_endpoints.h"
#include "app/push/push_settings.h"
#include "base/build_settings.h"
#include "net/endpoint.h"

namespace corvexa::app {
namespace {

using nlohmann::json;
using Handler = bridge::MethodHandler;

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

Handler config() {
    return [](json, CancellationScope) -> Task<Result<json>> {
        co_return json{{"applicationId", settings::kPushApplicationId},
                       {"sdkUrl", push::kPushSdkAddress},
                       {"serviceWorkerPath", push::kPushServiceWorkerPath},
                       {"allowLocalhostAsSecureOrigin", true}};
    };
}

Handler click(CoreContext& context, push::RoomNameSource room) {
    return [&context, room](json params, CancellationScope scope) -> Task<Result<json>> {
        if (!params.is_object()) {
            co_return invalid_param("data");
        }
        push::PushClick pushed{.notification_type = params.value("notificationType", json()),
                               .action_id = text_param(params, "actionId"),
                               .data = params.value("data", json())};
        const push::PushEffect effect = push::push_click_effect(pushed, room);
        if (effect.kind == push::PushEffectKind::MarkRead) {
            json args = {{"chat_id", effect.chat_id}};
            const Result<json> marked =
                co_await net::call(context.api, push::kMarkChatRead, std::move(args), scope);
            if (marked.is_error()) {
                co_return marked.error();
            }
            if (marked.is_no_result()) {
                co_return NoResult{};
            }
        }
        json answer = {{"effect", effect_name(effect.kind)}};
        if (effect.kind == push::PushEffectKind::Link) {
            answer["link"] = effect.link;
        }
        co_return answer;
    };
}

// A single user name is sent as a one-element list.
std::optional<json> external_ids(const json& params) {
    const auto found = params.find("externalId");
    if (found == params.end()) {
        return std::nullopt;
    }
    if (found->is_string()) {
        return json::array({*found});
    }
    if (found->is_array() && !found->empty() &&
        std::all_of(found->begin(), found->end(), [](const json& id) { return id.is_string(); })) {
        return *found;
    }
    return std::nullopt;
}

Handler new_call(CoreContext& context) {
    return [&context](json params, CancellationScope scope) -> Task<Result<json>> {
        auto ids = params.is_object() ? external_ids(params) : std::nullopt;
        if (!ids) {
            co_return invalid_param("externalId");
        }
        const auto room_name = text_param(params, "roomName");
        if (!room_name) {
            co_return invalid_param("roomName");
        }
        json args = {{"external_id", std::move(*ids)}, {"room_name", *room_name}};
        co_return co_await net::call(context.api, push::kNewCall, std::move(args),
                                     std::move(scope));
    };
}

Handler test_receiving(CoreContext& context) {
    return [&context](json, CancellationScope scope) -> Task<Result<json>> {
        json no_args = json::object();
        co_return co_await net::call(context.api, push::kTestReceiving, std::move(no_args),
                                     std::move(scope));
    };
}

}  // namespace

void add_push_methods(bridge::MethodRegistry& registry, CoreContext& context,
                      push::RoomNameSource room) {
    registry.add("push.config", config());
    registry.add("push.click", click(context, std::move(room)));
    registry.add("push.newCall", new_call(context));
    registry.add("push.testReceiving", test_receiving(context));
}

}  // namespace corvexa::app
