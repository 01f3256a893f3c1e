// The profile screens: the stored contact lists and the update body (rules), and the profile
// methods against the devserver: the update stored and read back, contacts with their codes and
// guards, the privacy switches, the activity score and the deactivation.
#include "account/profile_fields.h"
#include "against_devserver.h"
#include "store/keys/settings.h"

namespace corvexa::account::testing {
namespace {

// The entry with no "email" key (id 3) is skipped. A value that is not a list gives no entries,
// and asking this email list for phones gives none.
TEST(ProfileFields, StoredContactListsChangeByValue) {
    const json stored = json::array({{{"email", "a@x.io"}, {"id", 1}, {"is_verified", true}},
                                     {{"email", "b@x.io"}, {"id", 2}, {"is_verified", false}},
                                     {{"id", 3}}});
    EXPECT_EQ(extra_contact_entries(stored, ContactKind::Email),
              (std::vector<ExtraContactEntry>{{"a@x.io", true}, {"b@x.io", false}}));
    EXPECT_TRUE(extra_contact_entries("not a list", ContactKind::Email).empty());
    EXPECT_TRUE(extra_contact_entries(stored, ContactKind::Phone).empty());

    // An add keeps no verify_id and replaces an entry of the same value.
    const json added = with_added_contact(stored, ContactKind::Email,
                                          {{"email", "b@x.io"}, {"id", 9}, {"verify_id", "v"}});
    EXPECT_EQ(added.size(), 3U);
    EXPECT_EQ(added.back(), (json{{"email", "b@x.io"}, {"id", 9}, {"is_verified", false}}));
    // A null stored list is treated as empty, and the new entry still gets is_verified false.
    EXPECT_EQ(with_added_contact(nullptr, ContactKind::Phone, {{"phone", "+1"}}),
              json::array({{{"phone", "+1"}, {"is_verified", false}}}));

    const json verified = with_verified_contact(stored, ContactKind::Email, "b@x.io");
    EXPECT_EQ(extra_contact_entries(verified, ContactKind::Email)[1],
              (ExtraContactEntry{"b@x.io", true}));
    // Removing a value drops its entry. An unknown value gives back a list equal to the stored
    // one.
    EXPECT_EQ(without_contact(stored, ContactKind::Email, "a@x.io").size(), 2U);
    EXPECT_EQ(without_contact(stored, ContactKind::Email, "none@x.io"), stored);
}

// profile_edit takes the given snake_case fields over the stored ones and fills every other field
// from the store. An empty string is sent as given rather than dropped.
TEST(ProfileFields, TheUpdateSendsGivenFieldsAndKeepsTheOthersStored) {
    namespace keys = store::keys::account;
    StoredProfile stored;
    stored.values = {{std::string(keys::kFirstName), "Ann"},
                     {std::string(keys::kLastName), "Lee"},
                     {std::string(keys::kTimezone), "UTC +01:00"},
                     {std::string(keys::kWeekStart), 1},
                     {std::string(keys::kAvatar), "https://res.example/a.png"}};
    const json edit = profile_edit({{"first_name", "Anna"}, {"third_name", ""}}, stored);
    EXPECT_EQ(edit, (json{{"avatar", "https://res.example/a.png"},
                          {"timezone", "UTC +01:00"},
                          {"week_start", 1},
                          {"first_name", "Anna"},
                          {"last_name", "Lee"},
                          {"third_name", ""}}));
    // With nothing stored and nothing given, the timezone is still present in the body, as null.
    EXPECT_TRUE(profile_edit(json::object(), StoredProfile{})["timezone"].is_null());
}

// Stored values of the wrong kind or range read as defaults. A week start of 9 reads as 1. The
// string "true" is not a flag. A number as first name reads as "".
TEST(ProfileFields, StoredValuesOfTheWrongKindReadAsNone) {
    namespace keys = store::keys::account;
    StoredProfile stored;
    stored.values = {{std::string(keys::kWeekStart), 9},
                     {std::string(keys::kIsSpecialist), true},
                     {std::string(keys::kIsSpecialistApproved), "true"},
                     {std::string(keys::kFirstName), 5}};
    EXPECT_EQ(stored.week_start(), 1);
    EXPECT_FALSE(stored.specialist_approved());
    EXPECT_EQ(stored.text(keys::kFirstName), "");
    // The same keys read normally once they hold a boolean and a week start within 1 to 7.
    stored.values[std::string(keys::kIsSpecialistApproved)] = true;
    stored.values[std::string(keys::kWeekStart)] = 7;
    EXPECT_TRUE(stored.specialist_approved());
    EXPECT_EQ(stored.week_start(), 7);
}

// Each test signs in a fresh devserver account. The helpers read the service directly with the
// account's token, arrange injected failures, and call the profile contact methods.
class Profile : public AgainstDevserver {
  protected:
    // Signed in as a devserver account; the account refresh filled the stored profile.
    void signed_in(const std::string& username, const std::string& email,
                   const std::string& phone = {}) {
        const json tokens = make_account(username, email, phone);
        // The token is kept so that server_info and server_list can query the service directly,
        // without going through the client's methods.
        token_ = tokens["access"];
        put(account_keys::kAccessToken, tokens["access"]);
        put(account_keys::kRefreshToken, tokens["refresh"]);
        put(account_keys::kUsername, username);
        method_value("account.refresh");
        // served() drains the log of served requests, so later served() calls in a test list only
        // that test's own requests.
        served();
    }
    json server_info() {
        return dev(net::HttpMethod::Get, "/api-general/account/v1/info/", nullptr, token_);
    }
    json server_list(const std::string& path) {
        return dev(net::HttpMethod::Get, "/api-general/account/v1/" + path, nullptr, token_);
    }
    // Asks the devserver to answer a request to this "/api-general" path and method with the given
    // status. In the privacy test, the call made right after a failed one succeeds, so the fault
    // covers a single request there.
    void fail_next(const std::string& path, const std::string& method, int status) {
        dev(net::HttpMethod::Post, "/dev/faults",
            {{"path", "/api-general" + path}, {"method", method}, {"status", status}});
    }
    // kind, main and value are written into the extra parameters and overwrite any keys of those
    // names before "profile.<method>" is called.
    json contact(const std::string& method, const std::string& kind, bool main,
                 const std::string& value, json extra = json::object()) {
        extra["kind"] = kind;
        extra["main"] = main;
        extra["value"] = value;
        return method_value("profile." + method, extra);
    }

    std::string token_;
};

TEST_F(Profile, AnUpdateIsStoredAndTheServiceHasIt) {
    signed_in("ann", "ann@example.com");
    const json answer = method_value(
        "profile.update",
        {{"firstName", "Anna"}, {"lastName", "Lee"}, {"timezone", "UTC +03:00"}, {"weekStart", 7}});
    // The whole answer is printed if the update is not done.
    ASSERT_EQ(answer["done"], true) << answer.dump();
    EXPECT_EQ(answer["profile"]["firstName"], "Anna");
    EXPECT_EQ(stored(account_keys::kTimezone), "UTC +03:00");
    EXPECT_EQ(stored(account_keys::kWeekStart), 7);

    const json info = server_info();
    EXPECT_EQ(info["first_name"], "Anna");
    EXPECT_EQ(info["last_name"], "Lee");
    EXPECT_EQ(info["timezone"], "UTC +03:00");
    EXPECT_EQ(info["week_start"], 7);

    // Read back after a fresh refresh from the service.
    put(account_keys::kFirstName, "stale");
    method_value("account.refresh");
    const json editor = method_value("profile.editor");
    EXPECT_EQ(editor["profile"]["firstName"], "Anna");
    EXPECT_EQ(editor["profile"]["weekStart"], 7);
    // The editor offers the same 25 choices as time_zone_choices and reports that avatar upload is
    // off.
    EXPECT_EQ(editor["timezones"].size(), 25U);
    EXPECT_EQ(editor["avatarUpload"], false);

    // Screens showing dates hear of the zone and the first day.
    const auto changes = published("settings.changed");
    // Exactly two settings.changed updates are published: the time zone first, then the week
    // start. The name changes publish none.
    ASSERT_EQ(changes.size(), 2U);
    EXPECT_EQ(changes[0]["key"], "stored_account_timezone");
    EXPECT_EQ(changes[1]["value"], 7);
}

TEST_F(Profile, AFailedOrInvalidUpdateChangesNothing) {
    signed_in("ben", "ben@example.com");
    const json before = stored(account_keys::kFirstName);
    // An out-of-range zone and week day 0 are refused as invalid params, as a call error rather
    // than a done:false answer.
    for (const json& params : {json{{"timezone", "UTC +13:00"}}, json{{"weekStart", 0}}}) {
        const Result<json> refused = call_method("profile.update", params);
        ASSERT_TRUE(refused.is_error()) << params.dump();
        EXPECT_TRUE(refused.error().message.starts_with("invalid params")) << params.dump();
    }
    // A 500 on the edit PATCH gives done false with notice "failed". The store, the service and
    // the settings updates are all left unchanged.
    fail_next("/account/v1/info/edit/", "PATCH", 500);
    const json failed = method_value("profile.update", {{"firstName", "Benny"}});
    EXPECT_EQ(failed["done"], false);
    EXPECT_EQ(failed["notice"], "failed");
    EXPECT_EQ(stored(account_keys::kFirstName), before);
    EXPECT_NE(server_info()["first_name"], "Benny");
    EXPECT_TRUE(published("settings.changed").empty());
}

TEST_F(Profile, AnExtraEmailIsAddedAndConfirmedWithItsCode) {
    signed_in("cat", "cat@example.com");
    // A new extra email starts unverified in the returned extras list.
    const json added = contact("addContact", "email", false, "cat2@example.com");
    ASSERT_EQ(added["done"], true) << added.dump();
    EXPECT_EQ(added["extras"], json::array({{{"value", "cat2@example.com"}, {"verified", false}}}));

    // A wrong code is answered with notice "token_invalid", not a call error.
    const json wrong =
        contact("confirmContact", "email", false, "cat2@example.com", {{"code", "000000"}});
    EXPECT_EQ(wrong["done"], false);
    EXPECT_EQ(wrong["notice"], "token_invalid");

    // code_sent_to reads from the devserver the code it sent to that address.
    const json confirmed = contact("confirmContact", "email", false, "cat2@example.com",
                                   {{"code", code_sent_to("cat2@example.com")}});
    ASSERT_EQ(confirmed["done"], true) << confirmed.dump();
    EXPECT_EQ(confirmed["extras"][0]["verified"], true);
    // The verified flag shows up in the answer, in the stored list and on the service alike.
    EXPECT_EQ(stored(account_keys::kExtraEmails)[0]["is_verified"], true);
    EXPECT_EQ(server_list("extra-emails/")[0]["is_verified"], true);

    // Taken: not added, and said so.
    const json taken = contact("addContact", "email", false, "cat2@example.com");
    EXPECT_EQ(taken["done"], false);
    EXPECT_EQ(taken["notice"], "already_taken");
    EXPECT_EQ(taken["extras"].size(), 1U);

    // Deleting the only extra email empties the list in the answer and on the service.
    const json deleted = contact("deleteContact", "email", false, "cat2@example.com");
    EXPECT_EQ(deleted["extras"], json::array());
    EXPECT_TRUE(server_list("extra-emails/").empty());
}

TEST_F(Profile, AContactAddedEarlierGetsAFreshCode) {
    signed_in("dan", "dan@example.com");
    // Added before this run: no challenge is known, so confirming asks for a fresh code first.
    dev(net::HttpMethod::Post, "/api-general/account/v1/add-extra-email/",
        {{"email", "dan2@example.com"}}, token_);
    // The refresh brings the directly added address into the stored extras list.
    method_value("account.refresh");
    const json early = contact("confirmContact", "email", false, "dan2@example.com",
                               {{"code", code_sent_to("dan2@example.com")}});
    // Even the code really sent is refused while the client knows no challenge for the address.
    EXPECT_EQ(early["notice"], "token_invalid");
    served();

    const json fresh = contact("resendContact", "email", false, "dan2@example.com");
    ASSERT_EQ(fresh["done"], true) << fresh.dump();
    // An email resend is a delete of the extra email followed by a new add, in that order, each
    // answered 200.
    EXPECT_EQ(served(),
              (std::vector<std::string>{"POST /api-general/account/v1/extra-email/delete/ 200",
                                        "POST /api-general/account/v1/add-extra-email/ 200"}));
    // After the resend, the newly sent code confirms the address.
    EXPECT_EQ(contact("confirmContact", "email", false, "dan2@example.com",
                      {{"code", code_sent_to("dan2@example.com")}})["done"],
              true);

    // A phone: the service's resend.
    ASSERT_EQ(contact("addContact", "phone", false, "+14155550101")["done"], true);
    served();
    EXPECT_EQ(contact("resendContact", "phone", false, "+14155550101")["done"], true);
    EXPECT_EQ(
        served(),
        (std::vector<std::string>{"POST /api-general/account/v1/add-extra-phone/resend/ 200"}));
    const json phone = contact("confirmContact", "phone", false, "+14155550101",
                               {{"code", code_sent_to("+14155550101")}});
    ASSERT_EQ(phone["done"], true) << phone.dump();
    EXPECT_EQ(phone["extras"][0]["verified"], true);
}

TEST_F(Profile, TheMainEmailStaysWhileNoMainPhoneExists) {
    signed_in("eve", "eve@example.com");
    // With only a main email, the editor forbids deleting it, and the method refuses without
    // sending a request.
    EXPECT_EQ(method_value("profile.editor")["canDeleteMainEmail"], false);
    const json refused = contact("deleteContact", "email", true, "eve@example.com");
    EXPECT_EQ(refused["done"], false);
    EXPECT_EQ(refused["notice"], "needs_other_contact");
    EXPECT_TRUE(served().empty());  // refused here, nothing sent
    EXPECT_EQ(stored(account_keys::kMainEmail), "eve@example.com");

    // Once a main phone is added and confirmed, both main contacts become deletable.
    ASSERT_EQ(contact("addContact", "phone", true, "+14155550102")["done"], true);
    const json phone = contact("confirmContact", "phone", true, "+14155550102",
                               {{"code", code_sent_to("+14155550102")}});
    ASSERT_EQ(phone["done"], true) << phone.dump();
    EXPECT_EQ(phone["profile"]["mainPhone"], "+14155550102");
    const json editor = method_value("profile.editor");
    EXPECT_EQ(editor["canDeleteMainEmail"], true);
    EXPECT_EQ(editor["canDeleteMainPhone"], true);

    // The deleted main email reads as "" both in the answer's profile and on the service.
    const json deleted = contact("deleteContact", "email", true, "eve@example.com");
    EXPECT_EQ(deleted["done"], true);
    EXPECT_EQ(deleted["profile"]["mainEmail"], "");
    EXPECT_EQ(server_info()["main_email"], "");
    // Now the phone is the only one left.
    EXPECT_EQ(contact("deleteContact", "phone", true, "+14155550102")["notice"],
              "needs_other_contact");
}

TEST_F(Profile, AFailedPrivacyChangeRestoresTheStoredValues) {
    signed_in("fay", "fay@example.com");
    // The stored privacy values are set first, so the test can tell whether a failure restored
    // them.
    put(account_keys::kIsPublicAccount, false);
    put(account_keys::kIsAllowedDirectChats, true);
    fail_next("/account/v1/info/edit/", "PATCH", 500);
    const json failed = method_value("profile.setPrivacy",
                                     {{"isPublicAccount", true}, {"isAllowedDirectChats", false}});
    // The failed save answers saved false with the old values, and the store keeps them.
    EXPECT_EQ(failed,
              (json{{"saved", false}, {"isPublicAccount", false}, {"isAllowedDirectChats", true}}));
    EXPECT_EQ(stored(account_keys::kIsPublicAccount), false);
    EXPECT_EQ(stored(account_keys::kIsAllowedDirectChats), true);

    // The same change made again succeeds, since the injected fault was used up by the earlier
    // call.
    const json saved = method_value("profile.setPrivacy",
                                    {{"isPublicAccount", true}, {"isAllowedDirectChats", false}});
    EXPECT_EQ(saved["saved"], true);
    EXPECT_EQ(stored(account_keys::kIsPublicAccount), true);
    EXPECT_EQ(server_info()["is_public_account"], true);
    EXPECT_EQ(server_info()["is_allowed_direct_chats"], false);
}

TEST_F(Profile, PanelScoreBackgroundAndDeactivation) {
    signed_in("gus", "gus@example.com");
    const json panel = method_value("profile.panel");
    EXPECT_EQ(panel["profile"]["username"], "gus");
    // A fresh account has neither premium nor a digital id, so the specialist entry is "sheet".
    EXPECT_EQ(panel["specialist"], "sheet");
    EXPECT_TRUE(panel["shareLink"].get<std::string>().ends_with("/user/gus"));

    // The devserver answers the achievements request with a fixed total and one per-action count.
    dev(net::HttpMethod::Post, "/dev/faults",
        {{"path", "/api-general/utils/v1/achievements-info/"},
         {"status", 200},
         {"body", {{"points_count", 250}, {"points_json", {{"call_duration", 12}}}}}});
    const json score = method_value("profile.stats");
    EXPECT_EQ(score["total"], 250);
    // The last frame carries the total 250 as bar 0.25 and the percent text "25% ", trailing space
    // included.
    EXPECT_EQ(score["frames"].back(), (json{{"value", 250}, {"bar", 0.25}, {"percent", "25% "}}));
    // There are 35 rows in all. Row 19 is call_duration with the 12 points taken from points_json.
    EXPECT_EQ(score["rows"].size(), 35U);
    EXPECT_EQ(score["rows"][19], (json{{"action", "call_duration"}, {"points", 12}}));
    served();
    // The second stats call answers from the cached record, and served() shows no request was
    // made.
    EXPECT_EQ(method_value("profile.stats")["total"], 250);  // the cached record
    EXPECT_TRUE(served().empty());

    const json product = {{"id", 4}, {"image", "https://market.example/bg.png"}};
    // The market answers with a single purchased product, which is returned as it came.
    dev(net::HttpMethod::Post, "/dev/faults",
        {{"path", "/api-general/digital_market/v1/products/"},
         {"status", 200},
         {"body", {{"data", json::array({product})}}}});
    method_value("profile.setBackground", {{"value", "#336699"}});
    EXPECT_EQ(method_value("profile.backgrounds"),
              (json{{"current", "#336699"}, {"purchased", json::array({product})}}));

    // Deactivation answers with the next path "/out" and removes both tokens from the store. The
    // service then refuses the old token.
    EXPECT_EQ(method_value("profile.deactivate"), (json{{"deactivated", true}, {"next", "/out"}}));
    EXPECT_TRUE(stored(account_keys::kAccessToken).is_null());
    EXPECT_TRUE(stored(account_keys::kRefreshToken).is_null());
    EXPECT_EQ(server_info()["ERR_CODE"], "token_not_valid");
}

}  // namespace
}  // namespace corvexa::account::testing
