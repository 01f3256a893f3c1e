/*
 * Turns the counters record into optional badge numbers, where a missing, zero or unreadable
 * counter means no badge. It then turns those into the JSON the menus receive, with null for each
 * absent badge. menu_badges reads every counter through shown_counter, and badges_json only maps
 * the result.
 */
#include "menus/menu_badges.h"

#include <charconv>
#include <string>
#include <string_view>

namespace corvexa::menus {
namespace {

using json = nlohmann::json;

// A counter with a value other than 0; counters may come as numbers or as texts of digits.
std::optional<long long> shown_counter(const json& counters, std::string_view name) {
    // A record that is not an object gives no badge at all.
    if (!counters.is_object()) {
        return std::nullopt;
    }
    const auto found = counters.find(name);
    if (found == counters.end()) {
        return std::nullopt;
    }
    long long value = 0;
    if (found->is_number()) {
        value = found->get<long long>();
    } else if (found->is_string()) {
        const std::string& text = found->get_ref<const std::string&>();
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) {
            return std::nullopt;
        }
    }
    return value == 0 ? std::nullopt : std::optional(value);
}

json number_or_null(const std::optional<long long>& value) {
    return value ? json(*value) : json(nullptr);
}

}  // namespace

MenuBadges menu_badges(const json& counters, bool newer_version) {
    const auto notifications = shown_counter(counters, "notifications");
    // A newer version adds 1 to the side-menu badge: 4 notifications show 5, and none shows 1. The
    // dot follows the notifications counter alone.
    return MenuBadges{
        .menu = newer_version ? std::optional(notifications.value_or(0) + 1) : notifications,
        .events = shown_counter(counters, "events"),
        .chats = shown_counter(counters, "chats"),
        .blogs = shown_counter(counters, "blogs"),
        .blogs_moments = shown_counter(counters, "blogs_moments"),
        .calls = shown_counter(counters, "calls"),
        .notifications_dot = notifications.has_value(),
    };
}

json badges_json(const MenuBadges& badges) {
    return json{{"menu", number_or_null(badges.menu)},
                {"events", number_or_null(badges.events)},
                {"chats", number_or_null(badges.chats)},
                {"blogs", number_or_null(badges.blogs)},
                {"blogsMoments", number_or_null(badges.blogs_moments)},
                {"calls", number_or_null(badges.calls)},
                {"notificationsDot", badges.notifications_dot}};
}

}  // namespace corvexa::menus
