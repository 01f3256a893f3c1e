// The state behind the bottom menu and the side menu: the newer-version flag, moments
// availability, the badges and the side menu's header.
//
// A menu that appears calls start(): the newer-version check runs at once and then every hour,
// and for the bottom menu the moments check runs at once and then every 10 s, until stop() or
// until the scope given to start() is cancelled (the UI's connection closed). The flags are shared
// by all menus. Whenever a flag or a badge changes, the update {"type": "menus", ...state} is
// published.
//
// Used on the core's loop only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/cancellation.h"
#include "base/executor.h"
#include "net/api_context.h"
#include "store/store.h"

namespace corvexa::menus {

enum class MenuKind { Bottom, Side };

// "bottom" or "side".
[[nodiscard]] std::optional<MenuKind> menu_kind_named(std::string_view name);

inline constexpr std::chrono::milliseconds kMomentsCheckInterval{10'000};
inline constexpr std::chrono::milliseconds kVersionCheckInterval{3'600'000};

struct MenusParts {
    LoopExecutor loop;
    net::ApiContext& api;  // its store and its sleeper are the menus' too
    std::string client_version;
    bool production_build = true;
    std::function<void(const nlohmann::json& update)> publish;
    // What a media address shows as (the avatar); the address itself when not given.
    std::function<std::string(std::string_view address)> displayable;
};

class Menus {
  public:
    explicit Menus(MenusParts parts);
    Menus(const Menus&) = delete;
    Menus& operator=(const Menus&) = delete;
    Menus(Menus&&) = delete;
    Menus& operator=(Menus&&) = delete;
    // Stops the checks of every menu.
    ~Menus();

    // A menu appeared; its handle for stop().
    int start(MenuKind kind, const CancellationScope& scope);
    // The menu went away: its checks stop. An unknown handle is ignored.
    void stop(int handle);
    [[nodiscard]] std::size_t open_menus() const;

    // {version, productionBuild, newerVersion, momentsAvailable,
    //  bottomTabs: {moments, contacts}, menuBadge (the "Menu" badge, or null),
    //  badges: {...} (menu_badges.h),
    //  header: {username, fullName, avatar, isPremium, hasDigitalId}}
    Task<nlohmann::json> state();

    // The counters record changed (the counters area's update carries it): publishes the state
    // when a badge changed with it. Until the first change the stored record is used.
    void counters_changed(nlohmann::json counters);

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace corvexa::menus
