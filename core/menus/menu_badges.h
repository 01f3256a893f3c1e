// The numbers the menus show on their entries, from the counters record (stored_account_counters)
// and the newer-version flag. A badge shows a counter only when it is neither 0 nor empty.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

namespace corvexa::menus {

struct MenuBadges {
    // "Menu" opens the side menu: the notifications counter, plus 1 when a newer version is known.
    std::optional<long long> menu;
    std::optional<long long> events;
    std::optional<long long> chats;
    std::optional<long long> blogs;
    std::optional<long long> blogs_moments;
    std::optional<long long> calls;
    // The side menu's "Notifications" entry shows a dot.
    bool notifications_dot = false;
    bool operator==(const MenuBadges&) const = default;
};

[[nodiscard]] MenuBadges menu_badges(const nlohmann::json& counters, bool newer_version);

// {"menu": 5, "events": null, ..., "notificationsDot": true}
[[nodiscard]] nlohmann::json badges_json(const MenuBadges& badges);

}  // namespace corvexa::menus
