// The demo content of a local run: seeded once, kept on later starts, and named in the terminal.
#include <gtest/gtest.h>

#include "devserver/accounts.h"
#include "devserver/db.h"
#include "devserver/demo_seed.h"
#include "devserver/schema.h"

namespace corvexa::devserver {
namespace {

TEST(DemoSeed, MakesTheTwoAccountsOnceAndKeepsWhatExists) {
    Database db = Database::open_in_memory();
    create_schema(db);
    seed_demo(db, 1'700'000'000);
    const auto demo = find_account_by_username(db, kDemoAccount.username);
    ASSERT_TRUE(demo.has_value());
    EXPECT_EQ(demo->email, kDemoAccount.email);
    const auto friend_account = find_account_by_username(db, kDemoFriend.username);
    ASSERT_TRUE(friend_account.has_value());
    EXPECT_EQ(friend_account->email, kDemoFriend.email);

    // A second start finds them and changes nothing.
    seed_demo(db, 1'800'000'000);
    EXPECT_EQ(find_account_by_username(db, kDemoAccount.username)->id, demo->id);
    EXPECT_EQ(find_account_by_username(db, kDemoAccount.username)->created_at, 1'700'000'000);
    EXPECT_EQ(find_account_by_email(db, kDemoAccount.email)->id, demo->id);
}

TEST(DemoSeed, TheTerminalSaysWhomToSignInAs) {
    const std::string text = demo_sign_in_text();
    EXPECT_NE(text.find(kDemoAccount.email), std::string::npos);
    EXPECT_NE(text.find("Send code"), std::string::npos);
    EXPECT_NE(text.find(kDemoFriend.username), std::string::npos);
}

}  // namespace
}  // namespace corvexa::devserver
