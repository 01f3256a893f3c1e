// The demo content of a devserver started with --demo, so that a first run has someone to sign in
// as and someone to talk to. Seeding is idempotent: what exists already is kept. Later areas add
// their own demo content here.
#pragma once

#include <string>
#include <string_view>

#include "devserver/clock.h"

namespace corvexa::devserver {

class Database;
class FileStore;

struct DemoAccount {
    std::string_view username;
    std::string_view first_name;
    std::string_view last_name;
    std::string_view email;
};

// The account a newcomer signs in as, and others to talk to.
inline constexpr DemoAccount kDemoAccount{
    .username = "demo", .first_name = "Dana", .last_name = "Demo", .email = "demo@example.com"};
inline constexpr DemoAccount kDemoFriend{.username = "demo_friend",
                                         .first_name = "Felix",
                                         .last_name = "Friend",
                                         .email = "friend@example.com"};

// A third, for the group chat of three.
inline constexpr DemoAccount kDemoColleague{.username = "demo_colleague",
                                            .first_name = "Cora",
                                            .last_name = "Colleague",
                                            .email = "colleague@example.com"};

// The accounts, and once (when demo and demo_friend have no direct chat yet) their chats: the
// direct chat of the two, a group chat of the three, a public chat "Coffee corner", a note in
// demo's saved messages, with a few unread messages for demo, and demo's "Book club" with
// pictures, a message of two pictures, a voice message and a file (kept in `files`, so bubbles and
// the gallery show real media) and an invitation sent to the colleague.
void seed_demo(Database& db, const FileStore& files, UnixSeconds now);

// What the terminal says about signing in to the demo accounts.
[[nodiscard]] std::string demo_sign_in_text();

}  // namespace corvexa::devserver
