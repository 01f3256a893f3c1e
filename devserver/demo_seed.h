// The demo content of a devserver started with --demo, so that a first run has someone to sign in
// as and someone to talk to. Seeding is idempotent: what exists already is kept. Later areas add
// their own demo content here.
#pragma once

#include <string>
#include <string_view>

#include "devserver/clock.h"

namespace corvexa::devserver {

class Database;

struct DemoAccount {
    std::string_view username;
    std::string_view first_name;
    std::string_view last_name;
    std::string_view email;
};

// The account a newcomer signs in as, and a second one to talk to.
inline constexpr DemoAccount kDemoAccount{
    .username = "demo", .first_name = "Dana", .last_name = "Demo", .email = "demo@example.com"};
inline constexpr DemoAccount kDemoFriend{.username = "demo_friend",
                                         .first_name = "Felix",
                                         .last_name = "Friend",
                                         .email = "friend@example.com"};

void seed_demo(Database& db, UnixSeconds now);

// What the terminal says about signing in to the demo accounts.
[[nodiscard]] std::string demo_sign_in_text();

}  // namespace corvexa::devserver
