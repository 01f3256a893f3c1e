/*
 * Keeps the menus' state in one shared State: flags set by periodic service checks, the last
 * badges built, the live counters record, and a cancellation scope per open menu. start hands out
 * a handle and spawns the checks on the loop. Each check holds the State by shared pointer, so the
 * State outlives any check still running. stop, or cancelling the caller's scope, ends them. A
 * flag change or badge change spawns publish_state, which rebuilds the whole state from the store
 * and the flags and publishes it as a "menus" update.
 */
#include "menus/menus_service.h"

#include <map>

#include "base/event_loop.h"
#include "menus/full_name.h"
#include "menus/menu_badges.h"
#include "menus/menu_checks.h"
#include "store/first_run_defaults.h"
#include "store/keys/account.h"
#include "store/keys/settings.h"

namespace corvexa::menus {

using json = nlohmann::json;
namespace account = store::keys::account;
namespace settings = store::keys::settings;

struct Menus::State {
    explicit State(MenusParts parts_in) : parts(std::move(parts_in)) {}

    MenusParts parts;
    bool newer_version = false;
    bool moments_available = false;
    // Badges from the last state built or published; a counters update yielding the same badges
    // publishes nothing.
    std::optional<MenuBadges> last_badges;
    std::optional<json> counters;  // the live record, once an update brought it
    // Open menus by handle, each with the scope its checks run under. Handles start at 1 and are
    // never reused.
    std::map<int, CancellationScope> open;
    int next_handle = 1;
};

namespace {

using State = Menus::State;

Task<json> account_value(store::Store& store, std::string_view key) {
    co_return co_await store.get(store::Record::Account, key);
}

std::string text_of(const json& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

Task<bool> is_true(store::Store& store, store::Record record, std::string_view key) {
    const json value = co_await store.get(record, key);
    co_return value == true;
}

Task<json> header(State& state) {
    store::Store& store = state.parts.api.store;
    // A user with a digital ID gets the real-name keys for all three names; the username, avatar
    // and premium flag are read the same way in both cases.
    const bool has_digital_id =
        co_await is_true(store, store::Record::Account, account::kHasDigitalId);
    const json first = co_await account_value(
        store, has_digital_id ? account::kRealFirstName : account::kFirstName);
    const json third = co_await account_value(
        store, has_digital_id ? account::kRealThirdName : account::kThirdName);
    const json last =
        co_await account_value(store, has_digital_id ? account::kRealLastName : account::kLastName);
    const json username = co_await account_value(store, account::kUsername);
    const std::string avatar = text_of(co_await account_value(store, account::kAvatar));
    const bool premium = co_await is_true(store, store::Record::Account, account::kIsPremium);
    // No avatar of the user's own: the menu shows the client's default picture, which needs no
    // fetch (the service's default one may not answer and would show as broken media).
    std::string shown_avatar;
    // An empty or default avatar leaves the shown avatar empty. Any other avatar goes through
    // displayable when one was given.
    if (!avatar.empty() && !store::is_default_avatar(avatar)) {
        shown_avatar = state.parts.displayable ? state.parts.displayable(avatar) : avatar;
    }
    co_return json{
        {"username", text_of(username)},
        {"fullName", full_name(text_of(first), text_of(third), text_of(last))},
        {"avatar", shown_avatar},
        {"isPremium", premium},
        {"hasDigitalId", has_digital_id},
    };
}

// Live counters from an update take precedence; the stored record is read only until the first
// update arrives.
Task<MenuBadges> current_badges(State& state) {
    if (state.counters) {
        co_return menu_badges(*state.counters, state.newer_version);
    }
    const json stored = co_await account_value(state.parts.api.store, account::kCounters);
    co_return menu_badges(stored, state.newer_version);
}

Task<json> state_of(std::shared_ptr<State> state) {
    store::Store& store = state->parts.api.store;
    const bool replace_moments =
        co_await is_true(store, store::Record::Settings, settings::kReplaceMomentsWithBlogs);
    const bool replace_calls =
        co_await is_true(store, store::Record::Settings, settings::kReplaceCallsWithContacts);
    const MenuBadges badges = co_await current_badges(*state);
    // Recorded here too, so a counters update matching what was just returned is not published
    // again.
    state->last_badges = badges;
    json shown_header = co_await header(*state);
    json shown_badges = badges_json(badges);
    json menu_badge = shown_badges["menu"];
    // The moments tab appears only when the setting is on and moments are available. menuBadge
    // repeats badges.menu.
    co_return json{
        {"version", state->parts.client_version},
        {"productionBuild", state->parts.production_build},
        {"newerVersion", state->newer_version},
        {"momentsAvailable", state->moments_available},
        {"bottomTabs",
         {{"moments", replace_moments && state->moments_available}, {"contacts", replace_calls}}},
        {"menuBadge", std::move(menu_badge)},
        {"badges", std::move(shown_badges)},
        {"header", std::move(shown_header)},
    };
}

Task<> publish_state(std::shared_ptr<State> state) {
    json update = co_await state_of(state);
    update["type"] = "menus";
    if (state->parts.publish) {
        state->parts.publish(update);
    }
}

// Sets a flag; the state is published when it changed.
void set_flag(const std::shared_ptr<State>& state, bool State::*flag, bool value) {
    // Publishing only on change means a check repeating the same answer sends no update.
    if (state.get()->*flag != value) {
        state.get()->*flag = value;
        spawn_detached(state->parts.loop, publish_state(state));
    }
}

// A do-while loop: the check runs at once and then after each interval. It ends when the sleep
// reports anything other than Elapsed, such as cancellation, and a result arriving after
// cancellation is dropped.
Task<> version_checks(std::shared_ptr<State> state, CancellationScope scope) {
    do {
        const std::optional<bool> newer =
            co_await newer_version_known(state->parts.api, state->parts.client_version, scope);
        if (newer && !scope.cancelled()) {
            set_flag(state, &State::newer_version, *newer);
        }
    } while (co_await state->parts.api.sleep(kVersionCheckInterval, scope) ==
             SleepOutcome::Elapsed);
}

// Same cycle as the version checks, at the moments interval.
Task<> moments_checks(std::shared_ptr<State> state, CancellationScope scope) {
    do {
        const std::optional<bool> available = co_await moments_available(state->parts.api, scope);
        if (available && !scope.cancelled()) {
            set_flag(state, &State::moments_available, *available);
        }
    } while (co_await state->parts.api.sleep(kMomentsCheckInterval, scope) ==
             SleepOutcome::Elapsed);
}

}  // namespace

// Only "bottom" and "side" name a menu; anything else gives none.
std::optional<MenuKind> menu_kind_named(std::string_view name) {
    if (name == "bottom") {
        return MenuKind::Bottom;
    }
    if (name == "side") {
        return MenuKind::Side;
    }
    return std::nullopt;
}

Menus::Menus(MenusParts parts) : state_(std::make_shared<State>(std::move(parts))) {}

Menus::~Menus() {
    // The map is moved out first and each scope is then cancelled, so every open menu's checks
    // stop with the service.
    const auto open = std::move(state_->open);
    for (auto [handle, scope] : open) {
        scope.cancel();
    }
}

int Menus::start(MenuKind kind, const CancellationScope& scope) {
    // Menus of a closed connection stopped with it.
    std::erase_if(state_->open, [](const auto& entry) { return entry.second.cancelled(); });
    const int handle = state_->next_handle++;
    // A child scope, so cancelling the caller's scope also stops these checks, while stop cancels
    // only this menu's checks.
    const CancellationScope checks = scope.child();
    state_->open.emplace(handle, checks);
    spawn_detached(state_->parts.loop, version_checks(state_, checks));
    // The side menu runs only the version checks; the bottom menu also checks moments.
    if (kind == MenuKind::Bottom) {
        spawn_detached(state_->parts.loop, moments_checks(state_, checks));
    }
    return handle;
}

void Menus::stop(int handle) {
    // An unknown or already stopped handle is ignored.
    const auto found = state_->open.find(handle);
    if (found == state_->open.end()) {
        return;
    }
    CancellationScope scope = found->second;
    // Erased before cancelling, so stop never leaves a cancelled entry in the map.
    state_->open.erase(found);
    scope.cancel();
}

// Counts entries start has not yet pruned, including ones whose scope was cancelled from outside.
std::size_t Menus::open_menus() const {
    return state_->open.size();
}

Task<json> Menus::state() {
    co_return co_await state_of(state_);
}

void Menus::counters_changed(json counters) {
    // Badges use the current newer_version flag, and the record is kept either way. last_badges
    // starts empty, so the first counters update always publishes; later ones publish only when a
    // badge changes.
    MenuBadges badges = menu_badges(counters, state_->newer_version);
    state_->counters = std::move(counters);
    if (state_->last_badges != badges) {
        state_->last_badges = badges;
        spawn_detached(state_->parts.loop, publish_state(state_));
    }
}

}  // namespace corvexa::menus
