#include "devserver/demo_seed.h"

#include "devserver/accounts.h"
#include "devserver/db.h"

namespace corvexa::devserver {
namespace {

void ensure_account(Database& db, const DemoAccount& demo, UnixSeconds now) {
    if (find_account_by_username(db, demo.username)) {
        return;
    }
    create_account(db,
                   NewAccount{.username = std::string(demo.username),
                              .first_name = std::string(demo.first_name),
                              .last_name = std::string(demo.last_name),
                              .email = std::string(demo.email),
                              .phone = ""},
                   now);
}

}  // namespace

void seed_demo(Database& db, UnixSeconds now) {
    ensure_account(db, kDemoAccount, now);
    ensure_account(db, kDemoFriend, now);
}

std::string demo_sign_in_text() {
    return std::string(
               "\n"
               "  Demo accounts are ready. To sign in:\n"
               "    1. type ") +
           std::string(kDemoAccount.email) +
           " into \"E-mail or Phone\" and press \"Send code\";\n"
           "    2. the one-time code is printed here a moment later: type it and press \"Log "
           "in\".\n"
           "  A second account to talk to: @" +
           std::string(kDemoFriend.username) + " (" + std::string(kDemoFriend.email) + ").\n\n";
}

}  // namespace corvexa::devserver
