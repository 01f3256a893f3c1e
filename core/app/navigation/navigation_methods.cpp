// navigation.* and app.rootState: the decisions behind the root screen, the two navigation guards
// and the splash screen (navigation.contract.json declares them).
#include <memory>

#include "app/debug_log_forwarding.h"
#include "app/navigation/navigation_endpoints.h"
#include "app/navigation/navigation_methods.h"
#include "app/navigation/navigation_rules.h"
#include "app/navigation/truthy.h"
#include "app/navigation/visit_tracking.h"
#include "base/event_loop.h"
#include "base/log.h"
#include "bridge/typed_method.h"
#include "contract/navigation.h"
#include "net/endpoint.h"
#include "store/keys/account.h"
#include "store/keys/settings.h"
#include "store/keys/system.h"

namespace corvexa::app {
namespace {

using json = nlohmann::json;
using bridge::invalid_param;
namespace account = store::keys::account;
namespace api = contract::navigation;
namespace settings_keys = store::keys::settings;

// The push link holder. While the splash screen waits for a link, a new link is only held;
// otherwise it is navigated to at once and cleared.
struct PushLinkHolder {
    // Set by set_push_link only while the splash waits. It is then read by wait_for_push_link and
    // navigation.pushLink, and cleared by follow_push_link_later, navigation.clearPushLink or a
    // direct publish.
    std::optional<std::string> link;
    // True only while wait_for_push_link runs; set_push_link reads it to choose between holding a
    // link and publishing it.
    bool splash_waiting = false;
};

// A link from a notification is a path of this client, never an address elsewhere.
bool is_route_path(std::string_view link) {
    // Example: "/chat/5" passes. "/" fails (too short), and so do "//host/x" and "/\host". The
    // size check also keeps link[1] in range.
    return link.size() > 1 && link.front() == '/' && link[1] != '/' && link[1] != '\\';
}

api::NavigateUpdate navigate_update(std::string path) {
    // Every navigate update this file publishes uses mode "replace".
    return {.path = std::move(path), .mode = "replace"};
}

Task<bool> setting_is_true(store::Store& store, std::string_view key) {
    const json value = co_await store.get(store::Record::Settings, key);
    // Example: a stored true, 1 or non-empty text counts as set. false, 0, "" or a missing (null)
    // value does not.
    co_return is_truthy(value);
}

Task<bool> has_value(store::Store& store, store::Record record, std::string_view key) {
    const json value = co_await store.get(record, key);
    // Any non-null stored value counts, even false or empty text; only null gives false.
    co_return !value.is_null();
}

// Runs detached after the guard has answered, so a failure cannot reach the bridge caller and is
// only logged.
Task<> validate_token_quietly(NavigationServices services, CancellationScope scope) {
    const Result<Done> outcome = co_await services.api.validate_access_token(scope);
    if (outcome.is_error()) {
        log_error("Token validation failed", outcome.error().message);
    }
}

Task<> track_visit(NavigationServices services, json body, CancellationScope scope) {
    // Failures are reported by the API client itself.
    co_await net::call(services.api, kTrackVisit, std::move(body), scope);
}

auto navigation_before(const NavigationServices& services) {
    return [services](api::NavigationBefore::Params,
                      CancellationScope) -> Task<Result<api::NavigationBefore::Result>> {
        // Only non-empty text is answered. Otherwise language stays unset in the result.
        const json language =
            co_await services.store.get(store::Record::Settings, settings_keys::kLanguage);
        api::NavigationBefore::Result answer;
        if (language.is_string() && !language.get_ref<const std::string&>().empty()) {
            answer.language = language.get<std::string>();
        }
        co_return answer;
    };
}

auto navigation_after(const NavigationServices& services) {
    return [services](api::NavigationAfter::Params params,
                      CancellationScope scope) -> Task<Result<api::NavigationAfter::Result>> {
        const std::string full_path = std::move(params.full_path);
        const std::string path = std::move(params.path);
        const bool requires_auth = params.requires_auth.value_or(false);
        // Any stored token value counts here; whether it is still valid is checked separately by
        // validate_token_quietly.
        const bool has_token =
            co_await has_value(services.store, store::Record::Account, account::kAccessToken);

        std::optional<std::string> replace;
        // ValidateToken starts validation without awaiting it, so the guard answers at once.
        // SendToOut makes the answer ask the UI to replace the route with "/out".
        switch (session_check(requires_auth, has_token, path)) {
            case SessionCheck::ValidateToken:
                spawn_detached(services.loop, validate_token_quietly(services, scope));
                break;
            case SessionCheck::SendToOut:
                replace = "/out";
                break;
            case SessionCheck::None:
                break;
        }

        const bool restore =
            co_await setting_is_true(services.store, settings_keys::kRestoreApplicationState);
        // The remembered address lives in the account record, beside the token, while the restore
        // flag is read from settings.
        switch (last_url_action(restore, full_path)) {
            case LastUrlAction::Store:
                co_await services.store.set(store::Record::Account, account::kSessionLastUrl,
                                            full_path);
                break;
            case LastUrlAction::Remove:
                co_await services.store.remove(store::Record::Account, account::kSessionLastUrl);
                break;
            case LastUrlAction::Keep:
                break;
        }

        // Tracking is started detached with a body built by visit_for's rules. Its outcome never
        // changes this call's answer.
        spawn_detached(services.loop,
                       track_visit(services, tracking_body(visit_for(full_path)), scope));
        // replace stays empty unless session_check chose SendToOut; audio carries the name
        // audio_step_name gives for full_path.
        co_return api::NavigationAfter::Result{
            .replace = std::move(replace),
            .audio = std::string(audio_step_name(audio_step(full_path)))};
    };
}

Task<std::optional<std::string>> wait_for_push_link(NavigationServices services,
                                                    PushLinkHolder& holder,
                                                    CancellationScope scope) {
    // Set before the first sleep, so a link set during the wait is held rather than published.
    holder.splash_waiting = true;
    // At most kPushLinkPolls sleeps of kPushLinkPollInterval each (10 × 100 ms, about one second).
    // The wait stops at the first poll that finds a link held. A link already held before the wait
    // ends it without sleeping.
    for (int poll = 0; poll < kPushLinkPolls && !holder.link; ++poll) {
        const SleepOutcome waited = co_await services.api.sleep(kPushLinkPollInterval, scope);
        // A cancelled scope ends the wait early; the flag is still cleared below.
        if (waited == SleepOutcome::Cancelled) {
            break;
        }
    }
    holder.splash_waiting = false;
    // The link is returned but left in the holder, so navigation.pushLink still reports it until
    // follow_push_link_later or clearPushLink drops it.
    co_return holder.link;
}

Task<> follow_push_link_later(NavigationServices services, std::shared_ptr<PushLinkHolder> holder,
                              std::string link, CancellationScope scope) {
    // Waits kPushLinkDelay (1000 ms) after the splash answered. If the scope is cancelled, nothing
    // is published and the holder is left as it is.
    const SleepOutcome waited = co_await services.api.sleep(kPushLinkDelay, scope);
    if (waited == SleepOutcome::Cancelled) {
        co_return;
    }
    holder->link.reset();
    // Publishes the link the plan chose, even if the holder was cleared or changed meanwhile.
    services.publish(navigate_update(link));
}

auto navigation_splash(const NavigationServices& services, std::shared_ptr<PushLinkHolder> holder) {
    return [services, holder](
               api::NavigationSplash::Params,
               CancellationScope scope) -> Task<Result<api::NavigationSplash::Result>> {
        SplashInput input;
        input.has_access_token =
            co_await has_value(services.store, store::Record::Account, account::kAccessToken);
        input.has_profile =
            co_await has_value(services.store, store::Record::Account, account::kProfile);
        // Only with both a token and a profile does the splash wait for a push link and read the
        // restore setting and last address. Without them, splash_plan answers "/login" at once,
        // with no wait.
        if (splash_has_session(input)) {
            input.push_link = co_await wait_for_push_link(services, *holder, scope);
            input.restore_application_state =
                co_await setting_is_true(services.store, settings_keys::kRestoreApplicationState);
            const json last_url =
                co_await services.store.get(store::Record::Account, account::kSessionLastUrl);
            // A stored address must pass the same route check as push links. Otherwise last_url
            // stays empty and splash_plan falls back to "/timeline".
            if (last_url.is_string() && is_route_path(last_url.get_ref<const std::string&>())) {
                input.last_url = last_url.get<std::string>();
            }
        }
        // Example: a session with push link "/chat/7" gives "/timeline" now, and a navigate update
        // to "/chat/7" about one second later.
        const SplashPlan plan = splash_plan(input);
        if (plan.then) {
            spawn_detached(services.loop,
                           follow_push_link_later(services, holder, *plan.then, scope));
        }
        co_return api::NavigationSplash::Result{.path = plan.first};
    };
}

auto set_push_link(const NavigationServices& services, std::shared_ptr<PushLinkHolder> holder) {
    return [services, holder](api::NavigationSetPushLink::Params params,
                              CancellationScope) -> Task<Result<Done>> {
        // A link that is not a route of this client is refused before the holder is touched.
        if (!is_route_path(params.link)) {
            co_return invalid_param("link");
        }
        // While the splash waits, the link is only held for it to pick up. Otherwise it is
        // published at once and any older held link is dropped.
        if (holder->splash_waiting) {
            holder->link = std::move(params.link);
        } else {
            holder->link.reset();
            services.publish(navigate_update(std::move(params.link)));
        }
        co_return Done{};
    };
}

auto clear_push_link(std::shared_ptr<PushLinkHolder> holder) {
    return [holder](api::NavigationClearPushLink::Params, CancellationScope) -> Task<Result<Done>> {
        holder->link.reset();
        co_return Done{};
    };
}

auto push_link(std::shared_ptr<PushLinkHolder> holder) {
    return [holder](api::NavigationPushLink::Params,
                    CancellationScope) -> Task<Result<api::NavigationPushLink::Result>> {
        co_return api::NavigationPushLink::Result{.link = holder->link};
    };
}

auto root_state(const NavigationServices& services) {
    return [services](api::AppRootState::Params,
                      CancellationScope) -> Task<Result<api::AppRootState::Result>> {
        json username = co_await services.store.get(store::Record::Account, account::kUsername);
        json theme = co_await services.store.get(store::Record::Settings, settings_keys::kTheme);
        // A missing, non-text or empty theme becomes "auto" and is written back, so the stored
        // value and the answer agree.
        if (!theme.is_string() || theme.get_ref<const std::string&>().empty()) {
            theme = "auto";
            co_await services.store.set(store::Record::Settings, settings_keys::kTheme, theme);
        }
        const bool debug_mode =
            co_await setting_is_true(services.store, settings_keys::kEnableDebugMode);
        // Reading the root state also switches the debug log, using the stored mode and the page's
        // host.
        apply_debug_log_rule(debug_mode, services.ui.page_host);
        const bool collect_statistics =
            co_await setting_is_true(services.store, settings_keys::kCollectStatistics);
        // Any non-null flag counts as applied, even a stored false.
        const bool defaults_applied =
            co_await has_value(services.store, store::Record::SystemData,
                               store::keys::system::kAreDefaultSettingsApplied);
        co_return api::AppRootState::Result{
            .username =
                username.is_string() ? std::optional(username.get<std::string>()) : std::nullopt,
            .theme = theme.get<std::string>(),
            .debug_mode = debug_mode,
            .collect_statistics = collect_statistics,
            .defaults_applied = defaults_applied};
    };
}

}  // namespace

void add_navigation_methods(bridge::MethodRegistry& registry, NavigationServices services) {
    using bridge::add_method;
    // One holder is shared by the splash and the three push-link methods. `services` is copied
    // into each handler, but its store, api and ui members are references, so those objects must
    // outlive the registry's handlers.
    auto holder = std::make_shared<PushLinkHolder>();
    add_method<api::NavigationBefore>(registry, navigation_before(services));
    add_method<api::NavigationAfter>(registry, navigation_after(services));
    add_method<api::NavigationSplash>(registry, navigation_splash(services, holder));
    add_method<api::NavigationSetPushLink>(registry, set_push_link(services, holder));
    add_method<api::NavigationClearPushLink>(registry, clear_push_link(holder));
    add_method<api::NavigationPushLink>(registry, push_link(holder));
    add_method<api::AppRootState>(registry, root_state(services));
}

}  // namespace corvexa::app
