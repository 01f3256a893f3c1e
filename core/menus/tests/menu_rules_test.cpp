// The menus' rules without a server: version comparison, badge numbers and the header's name.
#include <gtest/gtest.h>

#include <vector>

#include "menus/full_name.h"
#include "menus/menu_badges.h"
#include "menus/version_compare.h"

namespace corvexa::menus {
namespace {

using nlohmann::json;

// The client is fixed at "2.10.7". "" and "garbage" each parse to {0}, which is smaller than the
// client's leading 2, so neither counts as newer.
TEST(VersionComparison, ComparesPartByPartFromTheLeft) {
    struct Case {
        const char* server;
        bool newer;
    };
    const std::vector<Case> cases = {
        {"2.10.10", true},  // 10 > 7, not "1" < "7"
        {"2.10", false},    // a missing part is 0
        {"2.10.7", false},  // equal is not newer
        {"3", true},        {"2.11", true},        {"2.9.99", false},
        {"2.10.7.1", true}, {"2.10.7.0", false},   {"10.0.0", true},
        {"1.99.99", false}, {"2.10.8-beta", true},  // the leading digits of a part count
        {"", false},        {"garbage", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_newer_version(c.server, "2.10.7"), c.newer) << c.server;
    }
    // A part without leading digits becomes 0 and still keeps its place in the list.
    EXPECT_EQ(version_parts("2.10.x"), (std::vector<long long>{2, 10, 0}));
}

// A missing, null or empty-string counter counts as 0, and a numeric string such as "4" counts as
// its number. The badge is absent (nullopt) when the resulting total is 0.
TEST(MenuBadge, AddsOneForANewerVersionToTheNotificationsCounter) {
    struct Case {
        json counters;
        bool newer_version;
        std::optional<long long> menu;
    };
    const std::vector<Case> cases = {
        {{{"notifications", 0}}, true, 1},
        {{{"notifications", 4}}, true, 5},
        {json::object(), true, 1},
        {nullptr, true, 1},
        {{{"notifications", nullptr}}, true, 1},
        {{{"notifications", 0}}, false, std::nullopt},
        {{{"notifications", 4}}, false, 4},
        {{{"notifications", "4"}}, false, 4},
        {{{"notifications", ""}}, false, std::nullopt},
        {json::object(), false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(menu_badges(c.counters, c.newer_version).menu, c.menu)
            << c.counters << " newer: " << c.newer_version;
    }
}

// A zero or null counter gives a null badge, the string "7" becomes the number 7, and
// blogs_moments comes out under the name blogsMoments.
TEST(MenuBadge, OtherBadgesShowTheirCounterWhenItIsNeitherZeroNorEmpty) {
    const json counters = {{"events", 2},        {"chats", 0},       {"blogs", "7"},
                           {"blogs_moments", 1}, {"calls", nullptr}, {"notifications", 3}};
    const MenuBadges badges = menu_badges(counters, false);
    EXPECT_EQ(badges_json(badges), (json{{"menu", 3},
                                         {"events", 2},
                                         {"chats", nullptr},
                                         {"blogs", 7},
                                         {"blogsMoments", 1},
                                         {"calls", nullptr},
                                         {"notificationsDot", true}}));
    // The dot follows the notifications counter alone. A newer version raises the menu badge to 1
    // here but leaves the dot off.
    EXPECT_FALSE(menu_badges({{"notifications", 0}}, true).notifications_dot);
}

// Whitespace-only parts are dropped like empty ones, so no double or trailing spaces appear in the
// joined name.
TEST(FullName, JoinsTheNonBlankPartsWithOneSpace) {
    EXPECT_EQ(full_name("Anna", "", "Berg"), "Anna Berg");
    EXPECT_EQ(full_name("Anna", "  ", "Berg"), "Anna Berg");
    EXPECT_EQ(full_name("Anna", "Maria", "Berg"), "Anna Maria Berg");
    EXPECT_EQ(full_name("", "", "Berg"), "Berg");
    EXPECT_EQ(full_name("", " ", ""), "");
}

}  // namespace
}  // namespace corvexa::menus
