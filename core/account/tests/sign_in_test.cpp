// Sign-in by code and registration through the bridge methods, against the devserver: what is
// sent, what is stored, and the order of the session start.
#include <algorithm>

#include "account/sign_in.h"
#include "against_devserver.h"

namespace corvexa::account::testing {
namespace {

class SignIn : public AgainstDevserver {};

TEST_F(SignIn, AnEmailCodeSignsInStoresTheSessionAndLandsOnTheTimeline) {
    make_account("ann", "ann@example.com");
    served();
    EXPECT_EQ(method_value("auth.openLogin"),
              (json{{"signedIn", false}, {"pushUsername", nullptr}}));

    // Typed with capitals: sent lower-cased, so the code goes to the stored address.
    const json sent = method_value("auth.sendCode", {{"text", "Ann@Example.COM"}});
    EXPECT_EQ(sent, (json{{"sent", true}, {"kind", "email"}, {"deliveryToast", true}}));
    const std::string code = code_sent_to("ann@example.com");

    std::string typed = code;
    for (auto& c : typed) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const json signed_in = method_value("auth.confirmCode", {{"code", "  " + typed + " "}});
    EXPECT_EQ(signed_in, (json{{"signedIn", true}, {"next", "/timeline"}}));

    EXPECT_TRUE(stored(account_keys::kAccessToken).is_string());
    EXPECT_TRUE(stored(account_keys::kRefreshToken).is_string());
    EXPECT_EQ(stored(account_keys::kEnterpriseToken), "");
    EXPECT_EQ(stored(account_keys::kIsSafeLogin), false);
    EXPECT_EQ(stored(account_keys::kUsername), "ann");
    EXPECT_EQ(stored(account_keys::kProfile)["main_email"], "ann@example.com");
    EXPECT_TRUE(stored(account_keys::kPublicKey).is_string());  // made, stored and uploaded

    // The session start in its order: refresh, key pair, first day of the week. The screen's
    // qr-login channel opened alongside, at its own pace.
    std::vector<std::string> calls = served();
    EXPECT_EQ(std::erase(calls, "GET /ws/qr-login/ 101"), 1U);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "POST /api-general/auth/v1/login-email/ 200",
                         "POST /api-general/auth/v1/login-email/confirm/ 200",
                         "GET /api-general/account/v1/info/ 200",
                         "GET /api-general/account/v1/extra-emails/ 200",
                         "GET /api-general/account/v1/extra-phones/ 200",
                         "GET /api-general/key/v1/get/ 200",
                         "POST /api-general/key/v1/save/ 200",
                         "PATCH /api-general/account/v1/info/edit/ 200",
                     }));
    // en-GB starts the week on Monday: the service has it now.
    const json info = dev(net::HttpMethod::Get, "/api-general/account/v1/info/", nullptr,
                          stored(account_keys::kAccessToken));
    EXPECT_EQ(info["week_start"], 1);

    const auto pushed = published("push.signIn");
    ASSERT_EQ(pushed.size(), 1U);
    EXPECT_EQ(pushed[0]["username"], "ann");
    std::vector<int> steps;
    for (const auto& update : published("auth.progress")) {
        steps.push_back(update["step"]);
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5}));

    // Signed in: the sign-in screen sends the person on, and the push service signs in again.
    EXPECT_EQ(method_value("auth.openLogin"), (json{{"signedIn", true}, {"pushUsername", "ann"}}));
    // Not while the push switch of the settings is off.
    store_.run_blocking([](store::SyncStore& store) {
        store.set(store::Record::Settings, "stored_settings_pushNotifications", false);
    });
    EXPECT_EQ(method_value("auth.openLogin"),
              (json{{"signedIn", true}, {"pushUsername", nullptr}}));
}

// A session start ends signed in or signed out, never between: a key step that keeps failing
// closes the new session and removes what was stored; one that fails for a moment is retried.
TEST_F(SignIn, AKeyStepThatKeepsFailingEndsSignedOutWithTheReason) {
    make_account("dan", "dan@example.com");
    method_value("auth.openLogin");
    method_value("auth.sendCode", {{"text", "dan@example.com"}});
    served();
    dev(net::HttpMethod::Post, "/dev/faults",
        {{"path", "/api-general/key/v1/get/"}, {"status", 503}, {"count", 20}});

    const json answer =
        method_value("auth.confirmCode", {{"code", code_sent_to("dan@example.com")}});
    EXPECT_EQ(answer,
              (json{{"signedIn", false}, {"step", "contact"}, {"notice", "session_not_started"}}));
    for (const std::string_view key :
         {account_keys::kAccessToken, account_keys::kRefreshToken, account_keys::kEnterpriseToken,
          account_keys::kUsername, account_keys::kProfile, account_keys::kPrivateKey,
          account_keys::kIsSafeLogin}) {
        EXPECT_TRUE(stored(key).is_null()) << key;
    }
    const std::vector<std::string> calls = served();
    const auto key_tries =
        std::count(calls.begin(), calls.end(), std::string("GET /api-general/key/v1/get/ 503"));
    EXPECT_EQ(key_tries,
              2 * account::kSessionStartAttempts);  // the client's retry elsewhere, each time
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "DELETE /api-general/auth/v1/logout/ 200");
    EXPECT_EQ(dev(net::HttpMethod::Get, "/dev/faults")[0]["count"],
              20 - 2 * account::kSessionStartAttempts);

    // The challenge is used up: a second "Log in" sends nothing and stays signed out.
    dev(net::HttpMethod::Delete, "/dev/faults");
    EXPECT_EQ(method_value("auth.confirmCode", {{"code", "ABCDEF"}}), (json{{"signedIn", false}}));
    EXPECT_TRUE(served().empty());
}

TEST_F(SignIn, AKeyStepThatFailsForAMomentIsTriedAgainAndSignsIn) {
    make_account("eve", "eve@example.com");
    method_value("auth.openLogin");
    method_value("auth.sendCode", {{"text", "eve@example.com"}});
    dev(net::HttpMethod::Post, "/dev/faults",
        {{"path", "/api-general/key/v1/get/"}, {"status", 503}, {"count", 2}});
    const json answer =
        method_value("auth.confirmCode", {{"code", code_sent_to("eve@example.com")}});
    EXPECT_EQ(answer, (json{{"signedIn", true}, {"next", "/timeline"}}));
    EXPECT_TRUE(stored(account_keys::kAccessToken).is_string());
    EXPECT_TRUE(stored(account_keys::kPublicKey).is_string());
    EXPECT_TRUE(dev(net::HttpMethod::Get, "/dev/faults").empty());
}

TEST_F(SignIn, APhoneCodeAndTheSafeSignInFlag) {
    make_account("bob", "bob@example.com", "+380501234567");
    method_value("auth.openLogin");
    method_value("auth.setSafeLogin");
    EXPECT_EQ(method_value("auth.sendCode", {{"text", "+380501234567"}}),
              (json{{"sent", true}, {"kind", "phone"}, {"deliveryToast", false}}));
    const json signed_in =
        method_value("auth.confirmCode", {{"code", code_sent_to("+380501234567")}});
    EXPECT_EQ(signed_in["signedIn"], true);
    EXPECT_EQ(stored(account_keys::kIsSafeLogin), true);
}

TEST_F(SignIn, RefusalsNameWhatToTellThePerson) {
    make_account("cat", "cat@example.com");
    method_value("auth.openLogin");
    served();

    // Nine digits: nothing is sent.
    EXPECT_EQ(method_value("auth.sendCode", {{"text", "+123456789"}}),
              (json{{"sent", false}, {"notice", "enter_email_or_phone"}}));
    EXPECT_TRUE(served().empty());

    EXPECT_EQ(method_value("auth.sendCode", {{"text", "nobody@example.com"}}),
              (json{{"sent", false}, {"notice", "no_user_with_email"}}));

    method_value("auth.sendCode", {{"text", "cat@example.com"}});
    EXPECT_EQ(method_value("auth.confirmCode", {{"code", "WRONG1"}}),
              (json{{"signedIn", false}, {"notice", "incorrect_code"}}));
    EXPECT_TRUE(stored(account_keys::kAccessToken).is_null());

    // Resend asks again for the same address; the new code signs in.
    EXPECT_EQ(method_value("auth.resendCode")["sent"], true);
    EXPECT_EQ(method_value("auth.confirmCode", {{"code", code_sent_to("cat@example.com")}})["next"],
              "/timeline");
}

TEST_F(SignIn, EveryCodeRequestRestartsTheCountdown) {
    make_account("dot", "dot@example.com");
    method_value("auth.openLogin");
    method_value("auth.sendCode", {{"text", "nobody@example.com"}});  // refused: restarts too
    method_value("auth.sendCode", {{"text", "dot@example.com"}});
    method_value("auth.sendCode", {{"text", "not an address"}});  // nothing sent: no restart
    method_value("auth.closeLogin");
    // Each start is told at 90 seconds; the ticks in between count down from there.
    std::vector<json> starts;
    for (const auto& told : published("auth.countdown")) {
        if (told["seconds"] == 90) {
            starts.push_back(told);
        }
    }
    ASSERT_EQ(starts.size(), 3U);
    EXPECT_EQ(starts.back(), (json{{"type", "auth.countdown"},
                                   {"screen", "login"},
                                   {"seconds", 90},
                                   {"label", " (90s) "},
                                   {"resendEnabled", false}}));
}

TEST_F(SignIn, RegistrationResendsConfirmsAndGoesToOnboarding) {
    method_value("auth.openRegister");
    const json fields = method_value("auth.registrationFields", {{"username", " New User"},
                                                                 {"invitationCode", "we"},
                                                                 {"contact", "+79161234567"},
                                                                 {"invitationShown", false}});
    EXPECT_EQ(fields, (json{{"username", "@_new_user"},
                            {"invitationCode", "WE"},
                            {"showHint", false},
                            {"blockedRegion", "RU"}}));

    EXPECT_EQ(method_value("auth.register", {{"username", "@ab"}, {"contact", "ab@example.com"}}),
              (json{{"sent", false}, {"notice", "username_too_short"}}));
    EXPECT_EQ(method_value("auth.register", {{"username", "@newbie"}, {"contact", "newbie"}}),
              (json{{"sent", false}, {"notice", "invalid_phone_or_email"}}));

    EXPECT_EQ(
        method_value("auth.register", {{"username", "@newbie"}, {"contact", "Newbie@Example.com"}}),
        (json{{"sent", true}, {"deliveryToast", true}}));
    const std::string first_code = code_sent_to("Newbie@Example.com");
    EXPECT_EQ(method_value("auth.resendRegistration"), (json{{"sent", true}}));
    const std::string second_code = code_sent_to("Newbie@Example.com");

    // The new verify_id replaced the old one: the first code no longer answers (unless chance
    // made both codes equal).
    if (first_code != second_code) {
        EXPECT_EQ(method_value("auth.confirmRegistration", {{"code", first_code}}),
                  (json{{"registered", false}, {"notice", "incorrect_code"}}));
    }
    EXPECT_EQ(method_value("auth.confirmRegistration", {{"code", second_code}}),
              (json{{"registered", true}, {"next", "/onboarding"}}));
    EXPECT_EQ(stored(account_keys::kUsername), "newbie");
    EXPECT_EQ(stored(account_keys::kShowedOnboarding), false);
    EXPECT_EQ(stored(account_keys::kMainEmail), "Newbie@Example.com");
    EXPECT_TRUE(stored(account_keys::kPublicKey).is_string());

    // A name already taken: the service's own text is shown.
    method_value("auth.openRegister");
    const json taken =
        method_value("auth.register", {{"username", "@NewBie"}, {"contact", "other@example.com"}});
    EXPECT_EQ(taken["notice"], "server_text");
    EXPECT_EQ(taken["text"], "A user with that username already exists.");
}

TEST_F(SignIn, AScannedTextWithAnEmptyFieldSendsNothing) {
    const json tokens = make_account("eve", "eve@example.com");
    put(account_keys::kAccessToken, tokens["access"]);
    served();
    EXPECT_EQ(method_value("auth.scanText", {{"text", "client$$session"}}),
              (json{{"action", "signIn"}, {"sent", false}}));
    EXPECT_EQ(method_value("auth.scanText", {{"text", "U2FsdGVkX1+abc"}}),
              (json{{"action", "digitalId"}}));
    EXPECT_EQ(method_value("auth.scanText", {{"text", "hello"}}), (json{{"action", "ignored"}}));
    EXPECT_TRUE(served().empty());
}

}  // namespace
}  // namespace corvexa::account::testing
