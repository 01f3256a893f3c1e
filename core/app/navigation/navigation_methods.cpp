// navigation.*, session.*, onboarding.* and app.rootState: the decisions behind the root screen,
// the two navigation guards, the splash screen and the end of a session.
//
//   navigation.before {fullPath} -> {language}        language to apply, or null
//   navigation.after {fullPath, path, requiresAuth} -> {replace}   "/out" or null
//   navigation.splash {} -> {path}                    a push link follows as a "navigate" update
//   navigation.setPushLink {link} / navigation.clearPushLink {} / navigation.pushLink {} -> {link}
//   session.signOut {}                                the service forgets the session
//   session.removeEveryKey {} / session.clearStore {} / session.forgetDevice {}
//   onboarding.finish {} -> {finishedOnboarding}
//   app.rootState {} -> {username, theme, debugMode, collectStatistics, defaultsApplied}; the
//       debug mode read here also switches the core's debug log (debug_log_forwarding.h)
#include <memory>

#include "app/debug_log_forwarding.h"
#include "app/methods.h"
#include "app/navigation/navigation_rules.h"
#include "app/navigation/truthy.h"
#include "app/navigation/visit_tracking.h"
#include "app/params.h"
#include "base/log.h"
#include "net/endpoint.h"
#include "store/clear_operations.h"
#include "store/device_id.h"
#include "store/keys/account.h"
#include "store/keys/settings.h"
#include "store/keys/system.h"

namespace corvexa::app {
namespace {

using json = nlohmann::json;
using Handler = bridge::MethodHandler;
namespace account = store::keys::account;
namespace settings_keys = store::keys::settings;

inline constexpr net::Endpoint kTrackVisit{net::HttpMethod::Post,
                                           "/account/v1/track/",
                                           net::ClientKind::Corvexa,
                                           {"type"},
                                           {"type_id", "call_user"}};
inline constexpr net::Endpoint kSignOut{net::HttpMethod::Delete, "/auth/v1/logout/",
                                        net::ClientKind::Corvexa};
inline constexpr net::Endpoint kEditAccount{net::HttpMethod::Patch,
                                            "/account/v1/info/edit/",
                                            net::ClientKind::Corvexa,
                                            {},
                                            {"showed_onboarding"}};

// The push link holder. While the splash screen waits for a link, a new link is only held;
// otherwise it is navigated to at once and cleared.
struct PushLinkHolder {
    std::optional<std::string> link;
    bool splash_waiting = false;
};

// A link from a notification is a path of this client, never an address elsewhere.
bool is_route_path(std::string_view link) {
    return link.size() > 1 && link.front() == '/' && link[1] != '/' && link[1] != '\\';
}

json navigate_update(std::string_view path) {
    return json{{"type", "navigate"}, {"path", path}, {"mode", "replace"}};
}

Task<bool> setting_is_true(store::Store& store, std::string_view key) {
    const json value = co_await store.get(store::Record::Settings, key);
    co_return is_truthy(value);
}

Task<bool> has_value(store::Store& store, store::Record record, std::string_view key) {
    const json value = co_await store.get(record, key);
    co_return !value.is_null();
}

Task<> validate_token_quietly(CoreContext& context, CancellationScope scope) {
    const Result<Done> outcome = co_await context.api.validate_access_token(scope);
    if (outcome.is_error()) {
        log_error("Token validation failed", outcome.error().message);
    }
}

Task<> track_visit(CoreContext& context, json body, CancellationScope scope) {
    // Failures are reported by the API client itself.
    co_await net::call(context.api, kTrackVisit, std::move(body), scope);
}

Handler navigation_before(CoreContext& context) {
    return [&context](json params, CancellationScope) -> Task<Result<json>> {
        if (!text_param(params, "fullPath")) {
            co_return invalid_param("fullPath");
        }
        json language =
            co_await context.store.get(store::Record::Settings, settings_keys::kLanguage);
        if (!language.is_string() || language.get_ref<const std::string&>().empty()) {
            language = nullptr;
        }
        co_return json{{"language", std::move(language)}};
    };
}

Handler navigation_after(CoreContext& context) {
    return [&context](json params, CancellationScope scope) -> Task<Result<json>> {
        const auto full_path = text_param(params, "fullPath");
        const auto path = text_param(params, "path");
        if (!full_path) {
            co_return invalid_param("fullPath");
        }
        if (!path) {
            co_return invalid_param("path");
        }
        const bool requires_auth = params.value("requiresAuth", false);
        const bool has_token =
            co_await has_value(context.store, store::Record::Account, account::kAccessToken);

        json replace = nullptr;
        switch (session_check(requires_auth, has_token, *path)) {
            case SessionCheck::ValidateToken:
                spawn_detached(context.loop, validate_token_quietly(context, scope));
                break;
            case SessionCheck::SendToOut:
                replace = "/out";
                break;
            case SessionCheck::None:
                break;
        }

        const bool restore =
            co_await setting_is_true(context.store, settings_keys::kRestoreApplicationState);
        switch (last_url_action(restore, *full_path)) {
            case LastUrlAction::Store:
                co_await context.store.set(store::Record::Account, account::kSessionLastUrl,
                                           *full_path);
                break;
            case LastUrlAction::Remove:
                co_await context.store.remove(store::Record::Account, account::kSessionLastUrl);
                break;
            case LastUrlAction::Keep:
                break;
        }

        spawn_detached(context.loop,
                       track_visit(context, tracking_body(visit_for(*full_path)), scope));
        co_return json{{"replace", std::move(replace)}};
    };
}

Task<std::optional<std::string>> wait_for_push_link(CoreContext& context, PushLinkHolder& holder,
                                                    CancellationScope scope) {
    holder.splash_waiting = true;
    for (int poll = 0; poll < kPushLinkPolls && !holder.link; ++poll) {
        const SleepOutcome waited = co_await context.api.sleep(kPushLinkPollInterval, scope);
        if (waited == SleepOutcome::Cancelled) {
            break;
        }
    }
    holder.splash_waiting = false;
    co_return holder.link;
}

Task<> follow_push_link_later(CoreContext& context, std::shared_ptr<PushLinkHolder> holder,
                              std::string link, CancellationScope scope) {
    const SleepOutcome waited = co_await context.api.sleep(kPushLinkDelay, scope);
    if (waited == SleepOutcome::Cancelled) {
        co_return;
    }
    holder->link.reset();
    context.updates.publish(navigate_update(link));
}

Handler navigation_splash(CoreContext& context, std::shared_ptr<PushLinkHolder> holder) {
    return [&context, holder](json, CancellationScope scope) -> Task<Result<json>> {
        SplashInput input;
        input.has_access_token =
            co_await has_value(context.store, store::Record::Account, account::kAccessToken);
        input.has_profile =
            co_await has_value(context.store, store::Record::Account, account::kProfile);
        if (splash_has_session(input)) {
            input.push_link = co_await wait_for_push_link(context, *holder, scope);
            input.restore_application_state =
                co_await setting_is_true(context.store, settings_keys::kRestoreApplicationState);
            const json last_url =
                co_await context.store.get(store::Record::Account, account::kSessionLastUrl);
            if (last_url.is_string() && is_route_path(last_url.get_ref<const std::string&>())) {
                input.last_url = last_url.get<std::string>();
            }
        }
        const SplashPlan plan = splash_plan(input);
        if (plan.then) {
            spawn_detached(context.loop,
                           follow_push_link_later(context, holder, *plan.then, scope));
        }
        co_return json{{"path", plan.first}};
    };
}

Handler set_push_link(CoreContext& context, std::shared_ptr<PushLinkHolder> holder) {
    return [&context, holder](json params, CancellationScope) -> Task<Result<json>> {
        const auto link = text_param(params, "link");
        if (!link || !is_route_path(*link)) {
            co_return invalid_param("link");
        }
        if (holder->splash_waiting) {
            holder->link = *link;
        } else {
            holder->link.reset();
            context.updates.publish(navigate_update(*link));
        }
        co_return json::object();
    };
}

Handler clear_push_link(std::shared_ptr<PushLinkHolder> holder) {
    return [holder](json, CancellationScope) -> Task<Result<json>> {
        holder->link.reset();
        co_return json::object();
    };
}

Handler push_link(std::shared_ptr<PushLinkHolder> holder) {
    return [holder](json, CancellationScope) -> Task<Result<json>> {
        co_return json{{"link", holder->link ? json(*holder->link) : json(nullptr)}};
    };
}

Handler sign_out(CoreContext& context) {
    return [&context](json, CancellationScope scope) -> Task<Result<json>> {
        Result<json> outcome = co_await net::call(context.api, kSignOut, nullptr, scope);
        if (outcome.is_error() || outcome.is_no_result()) {
            co_return outcome;
        }
        co_return json::object();
    };
}

Handler remove_every_key(CoreContext& context) {
    return [&context](json, CancellationScope) -> Task<Result<json>> {
        co_await store::remove_every_key(context.store);
        co_return json::object();
    };
}

Handler clear_store(CoreContext& context) {
    return [&context](json, CancellationScope) -> Task<Result<json>> {
        co_await context.store.clear();
        co_return json::object();
    };
}

Handler forget_device(CoreContext& context) {
    return [&context](json, CancellationScope) -> Task<Result<json>> {
        // A named work item: g++ 12 destroys a lambda temporary inside co_await twice.
        const auto forget = [data_dir = context.data_dir](store::SyncStore&) {
            store::forget_device_uuid(data_dir);
        };
        co_await context.store.run(forget);
        co_return json::object();
    };
}

Handler finish_onboarding(CoreContext& context) {
    return [&context](json, CancellationScope scope) -> Task<Result<json>> {
        json edit;
        edit["showed_onboarding"] = true;
        Result<json> answer = co_await net::call(context.api, kEditAccount, std::move(edit), scope);
        if (answer.is_error() || answer.is_no_result()) {
            co_return answer;
        }
        json finished = answer.value().is_object()
                            ? answer.value().value("showed_onboarding", json(true))
                            : json(true);
        co_await context.store.set(store::Record::Account, account::kFinishedOnboarding, finished);
        co_return json{{"finishedOnboarding", std::move(finished)}};
    };
}

Handler root_state(CoreContext& context) {
    return [&context](json, CancellationScope) -> Task<Result<json>> {
        json username = co_await context.store.get(store::Record::Account, account::kUsername);
        json theme = co_await context.store.get(store::Record::Settings, settings_keys::kTheme);
        if (!theme.is_string() || theme.get_ref<const std::string&>().empty()) {
            theme = "auto";
            co_await context.store.set(store::Record::Settings, settings_keys::kTheme, theme);
        }
        const bool debug_mode =
            co_await setting_is_true(context.store, settings_keys::kEnableDebugMode);
        apply_debug_log_rule(debug_mode, context.ui.page_host);
        const bool collect_statistics =
            co_await setting_is_true(context.store, settings_keys::kCollectStatistics);
        const bool defaults_applied =
            co_await has_value(context.store, store::Record::SystemData,
                               store::keys::system::kAreDefaultSettingsApplied);
        co_return json{{"username", username.is_string() ? username : json(nullptr)},
                       {"theme", std::move(theme)},
                       {"debugMode", debug_mode},
                       {"collectStatistics", collect_statistics},
                       {"defaultsApplied", defaults_applied}};
    };
}

}  // namespace

void add_navigation_methods(bridge::MethodRegistry& registry, CoreContext& context) {
    auto holder = std::make_shared<PushLinkHolder>();
    registry.add("navigation.before", navigation_before(context))
        .add("navigation.after", navigation_after(context))
        .add("navigation.splash", navigation_splash(context, holder))
        .add("navigation.setPushLink", set_push_link(context, holder))
        .add("navigation.clearPushLink", clear_push_link(holder))
        .add("navigation.pushLink", push_link(holder))
        .add("session.signOut", sign_out(context))
        .add("session.removeEveryKey", remove_every_key(context))
        .add("session.clearStore", clear_store(context))
        .add("session.forgetDevice", forget_device(context))
        .add("onboarding.finish", finish_onboarding(context))
        .add("app.rootState", root_state(context));
}

}  // namespace corvexa::app
