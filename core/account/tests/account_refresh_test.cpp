// The account refresh: which fields are stored, the null rule, the extra contacts, and the
// premium step's loads that are not part of the client yet.
#include "account/account_refresh.h"
#include "against_devserver.h"

namespace corvexa::account::testing {
namespace {

// store_info runs store_account_info against the fixture's store on the fixture's event loop, so
// the test reads its effect only once the write has finished.
class AccountRefresh : public AgainstDevserver {
  protected:
    void store_info(const json& info) { run_on_loop(loop_, store_account_info(store_, info)); }
};

// A null in the received info must not overwrite a value already stored for avatar or main phone,
// while the non-null fields replace what was there.
TEST_F(AccountRefresh, ANullFieldKeepsWhatWasStored) {
    put(account_keys::kAvatar, "https://cdn.example.com/me.webp");
    put(account_keys::kFirstName, "Old");
    put(account_keys::kMainPhone, "+380501234567");
    const json info = {{"username", "ann"},     {"first_name", "Ann"}, {"avatar", nullptr},
                       {"main_phone", nullptr}, {"type", "personal"},  {"timezone", "UTC +02:00"},
                       {"week_start", 7},       {"is_premium", false}, {"showed_onboarding", true},
                       {"date_joined", nullptr}};
    store_info(info);

    // The profile key holds the received object exactly as it came, nulls included.
    EXPECT_EQ(stored(account_keys::kProfile), info);
    EXPECT_EQ(stored(account_keys::kAvatar), "https://cdn.example.com/me.webp");
    EXPECT_EQ(stored(account_keys::kMainPhone), "+380501234567");
    EXPECT_EQ(stored(account_keys::kFirstName), "Ann");
    EXPECT_EQ(stored(account_keys::kType), "personal");
    EXPECT_EQ(stored(account_keys::kUsername), "ann");
    EXPECT_EQ(stored(account_keys::kTimezone), "UTC +02:00");
    EXPECT_EQ(stored(account_keys::kWeekStart), 7);
    EXPECT_EQ(stored(account_keys::kShowedOnboarding), true);
    // The fields stored whatever they hold take a null too.
    put(account_keys::kDateJoined, "2024-01-01");
    store_info(info);
    EXPECT_TRUE(stored(account_keys::kDateJoined).is_null());
}

// Only email, id and is_verified survive, so fields such as verify_id are never stored. A null
// answer gives an empty array, not null.
TEST(ExtraEmails, AreReducedToAddressIdAndVerification) {
    const json answer = json::array({{{"email", "a@x.org"},
                                      {"id", 4},
                                      {"is_verified", true},
                                      {"verify_id", "secret"},
                                      {"created", 1}}});
    EXPECT_EQ(reduced_extra_emails(answer),
              json::array({{{"email", "a@x.org"}, {"id", 4}, {"is_verified", true}}}));
    EXPECT_EQ(reduced_extra_emails(nullptr), json::array());
}

// add-extra-email is not a /dev/ request, so it would show up in served(); the call at 177 empties
// the log so that only the refresh's own requests are checked.
TEST_F(AccountRefresh, CopiesTheServicesRecordAndExtraContacts) {
    const json tokens = make_account("bob", "bob@example.com");
    const std::string access = tokens["access"];
    put(account_keys::kAccessToken, access);
    dev(net::HttpMethod::Post, "/api-general/account/v1/add-extra-email/",
        {{"email", "bob@work.org"}}, access);
    put(account_keys::kExtraPhones, json::array({"kept"}));
    served();

    EXPECT_EQ(method_value("account.refresh"), json::object());
    // The refresh makes three GETs in this order: info, extra emails, extra phones.
    EXPECT_EQ(served(), (std::vector<std::string>{
                            "GET /api-general/account/v1/info/ 200",
                            "GET /api-general/account/v1/extra-emails/ 200",
                            "GET /api-general/account/v1/extra-phones/ 200",
                        }));
    EXPECT_EQ(stored(account_keys::kUsername), "bob");
    EXPECT_EQ(stored(account_keys::kMainEmail), "bob@example.com");
    EXPECT_TRUE(stored(account_keys::kProfile)["avatar"].is_null());
    const json emails = stored(account_keys::kExtraEmails);
    ASSERT_EQ(emails.size(), 1U);
    EXPECT_EQ(emails[0]["email"], "bob@work.org");
    EXPECT_EQ(emails[0]["is_verified"], false);
    EXPECT_FALSE(emails[0].contains("verify_id"));
    // The service has no extra phones: the stored list stays.
    EXPECT_EQ(stored(account_keys::kExtraPhones), json::array({"kept"}));
}

// The fault is injected only on extra-emails, the second step, so the info from the first step is
// stored, nothing is stored for extra emails, and the 500 comes back to the caller as the error.
TEST_F(AccountRefresh, AnErrorEndsTheRefreshAndReachesTheCaller) {
    const json tokens = make_account("cat", "cat@example.com");
    put(account_keys::kAccessToken, tokens["access"]);
    dev(net::HttpMethod::Post, "/dev/faults",
        {{"path", "/api-general/account/v1/extra-emails/"}, {"status", 500}});
    const Result<json> refreshed = call_method("account.refresh");
    ASSERT_TRUE(refreshed.is_error());
    EXPECT_EQ(refreshed.error().status, 500);
    EXPECT_EQ(stored(account_keys::kUsername), "cat");  // step 1 was done
    EXPECT_TRUE(stored(account_keys::kExtraEmails).is_null());
}

// Without a stored access token the refresh makes no request and ends with no result rather than
// an error.
TEST_F(AccountRefresh, WithoutATokenItEndsQuietly) {
    EXPECT_TRUE(call_method("account.refresh").is_no_result());
}

}  // namespace
}  // namespace corvexa::account::testing
