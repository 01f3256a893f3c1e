// Sign-in, registration, sessions and the account record of the devserver, through its request
// pipeline (no sockets): the codes come from /dev/codes as a developer would read them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "devserver/codes.h"
#include "devserver/dev_control.h"
#include "devserver/dispatcher.h"
#include "devserver/ops/services.h"
#include "devserver/ops/sign_in.h"
#include "devserver/schema.h"
#include "devserver/state.h"
#include "devserver/tests/pipeline_test.h"

namespace corvexa::devserver {
namespace {

// Drives sign-in, registration, session management and account editing straight through
// serve_request, with an in-memory database and one router holding both the service routes and the
// development-control routes. send builds the HttpRequest itself, marks it as coming from loopback
// and parses the JSON answer, so no socket is involved. Codes are never computed here but read
// back from /dev/codes, so each flow goes request, read the code, confirm. Accounts are made
// through /dev/accounts, which also opens a session of its own named devserver. One test calls the
// challenge functions directly with explicit times to check expiry without waiting.
class SignInService : public ::testing::Test {
  protected:
    // The schema must exist before any request reaches the database; both route sets share one
    // router so a test can mix service calls with /dev/ calls.
    SignInService() {
        create_schema(state_.db);
        add_service_routes(router_);
        add_dev_routes(router_);
    }

    // A JSON null body means no body at all: no content type and an empty body string.
    Answer send(Method method, const std::string& path, const Json& body = nullptr,
                const std::string& token = {}) {
        // Paths under /dev/ go out as given and every other path gets the kApi prefix, so tests
        // write service paths without it; an empty token sends an empty Authorization value.
        const HttpRequest request{
            .method = method,
            .method_text = std::string(method_name(method)),
            .path = path.starts_with("/dev/") ? path : std::string(kApi) + path,
            .authorization = token.empty() ? "" : "Bearer " + token,
            .content_type = body.is_null() ? "" : "application/json",
            .body = body.is_null() ? "" : body.dump(),
            .from_loopback = true};
        const auto response = serve_request(router_, state_, request);
        // Parsing with exceptions off turns a non-JSON body into a discarded value instead of
        // throwing, so the status can still be checked.
        return {response.status, Json::parse(response.body, nullptr, false)};
    }
    Answer post(const std::string& path, const Json& body, const std::string& token = {}) {
        return send(Method::post, path, body, token);
    }
    Answer get(const std::string& path, const std::string& token) {
        return send(Method::get, path, nullptr, token);
    }

    // An account made by development control, with a main e-mail and phone.
    void make_account(const std::string& username, const std::string& email,
                      const std::string& phone = {}) {
        const auto answer =
            post("/dev/accounts", {{"username", username}, {"email", email}, {"phone", phone}});
        // ASSERT in a void helper returns only from the helper, so the calling test carries on
        // after a failure.
        ASSERT_EQ(answer.status, 201) << answer.body;
    }

    // The code sent for a challenge, as /dev/codes lists it.
    std::string code_for(const std::string& verify_id) {
        // Returns the code of the first listed entry whose verify_id matches.
        for (const auto& entry : send(Method::get, "/dev/codes").body) {
            if (entry["verify_id"] == verify_id) {
                return entry["code"];
            }
        }
        // With no match this records a non-fatal failure and returns an empty code so the caller
        // can go on.
        ADD_FAILURE() << "no code for " << verify_id;
        return {};
    }

    // The default session name lets tests that do not care about names confirm without choosing
    // one.
    Json confirm_body(const std::string& verify_id, const std::string& code,
                      const std::string& session_name = "1700000000000_dev") {
        return {{"verify_id", verify_id},
                {"verify_token", code},
                {"session_name", session_name},
                {"device_id", "uuid_web_X11"},
                {"is_safe_login", false}};
    }

    // Signs in by e-mail code; the access token.
    std::string sign_in(const std::string& email, const std::string& session_name) {
        const auto requested = post("/auth/v1/login-email/", {{"data", email}});
        EXPECT_EQ(requested.status, 200) << requested.body;
        const std::string verify_id = requested.body["verify_id"];
        const auto confirmed = post("/auth/v1/login-email/confirm/",
                                    confirm_body(verify_id, code_for(verify_id), session_name));
        EXPECT_EQ(confirmed.status, 200) << confirmed.body;
        // An empty string comes back if confirmation failed, after the expectation above has
        // recorded why.
        return confirmed.body.value("access", "");
    }

    // The sessions as the token's owner sees them: name -> current_session.
    std::map<std::string, bool> sessions_of(const std::string& token) {
        // Keyed by name, so two sessions sharing a name would collapse into one entry.
        std::map<std::string, bool> names;
        const auto answer = get("/sessions/v1/all/", token);
        EXPECT_EQ(answer.status, 200) << answer.body;
        for (const auto& session : answer.body) {
            names[session["name"]] = session["current_session"];
        }
        return names;
    }

    // The session_id is returned as JSON and callers dump it into the URL as it is; null when no
    // session has that name.
    Json session_id_of(const std::string& token, const std::string& name) {
        for (const auto& session : get("/sessions/v1/all/", token).body) {
            if (session["name"] == name) {
                return session["session_id"];
            }
        }
        return nullptr;
    }

    // Member initialisers run before the constructor body, so the database is open when
    // create_schema is called.
    State state_{.db = Database::open_in_memory()};
    Router router_;
};

TEST_F(SignInService, AnEmailCodeSignsInOnceAndOpensANamedSession) {
    make_account("ann", "ann@example.com");
    // Addresses are matched ignoring case.
    const auto requested = post("/auth/v1/login-email/", {{"data", "ANN@example.com"}});
    ASSERT_EQ(requested.status, 200) << requested.body;
    const std::string verify_id = requested.body["verify_id"];
    const auto code = code_for(verify_id);
    // The length is the shared constant kCodeLength, so the test fixes no number of its own.
    EXPECT_EQ(code.size(), kCodeLength);

    // A wrong code leaves the challenge open, as the right code still succeeds just below.
    const auto wrong = post("/auth/v1/login-email/confirm/", confirm_body(verify_id, "WRONG1"));
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(wrong.body, non_field_error(kIncorrectCode));

    const auto confirmed = post("/auth/v1/login-email/confirm/",
                                confirm_body(verify_id, code, "1700000000000_laptop"));
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    // enterprise_token is present and empty for a plain account.
    EXPECT_EQ(confirmed.body["enterprise_token"], "");
    const std::string access = confirmed.body["access"];
    EXPECT_EQ(get("/account/v1/info/", access).body["username"], "ann");
    // The session takes the name given at confirmation and is the current one for its own token.
    EXPECT_EQ(sessions_of(access)["1700000000000_laptop"], true);

    // A code is used up by the sign-in; the phone confirmation never takes an e-mail code.
    EXPECT_EQ(post("/auth/v1/login-email/confirm/", confirm_body(verify_id, code)).status, 400);
    // A fresh challenge is requested so the phone confirmation is tried with a live e-mail code,
    // not the used one.
    const auto again = post("/auth/v1/login-email/", {{"data", "ann@example.com"}});
    const std::string second_id = again.body["verify_id"];
    EXPECT_EQ(
        post("/auth/v1/login-phone/confirm/", confirm_body(second_id, code_for(second_id))).status,
        400);
}

TEST_F(SignInService, APhoneCodeFindsTheAccountWhateverTheSeparators) {
    make_account("bob", "bob@example.com", "+380501234567");
    // Spaces, parentheses and dashes in the request still find the account stored with bare
    // digits.
    const auto requested = post("/auth/v1/login-phone/", {{"data", "+380 (50) 123-45-67"}});
    ASSERT_EQ(requested.status, 200) << requested.body;
    const std::string verify_id = requested.body["verify_id"];
    const auto confirmed =
        post("/auth/v1/login-phone/confirm/", confirm_body(verify_id, code_for(verify_id)));
    EXPECT_EQ(confirmed.status, 200) << confirmed.body;
    // The code is sent to the stored, normalised number, as the last /dev/codes entry shows.
    EXPECT_EQ(send(Method::get, "/dev/codes").body.back()["destination"], "+380501234567");
}

TEST_F(SignInService, CodeRequestsAnswerTheFieldsTheClientReads) {
    make_account("cat", "cat@example.com", "+380501234567");
    struct Case {
        std::string path;
        std::string data;
        std::string error_key;
    };
    // Unknown contacts fail under non_field_errors and malformed ones under the field name; a
    // phone that is too short or lacks the leading plus counts as malformed.
    const std::vector<Case> cases = {
        {"/auth/v1/login-email/", "nobody@example.com", "non_field_errors"},
        {"/auth/v1/login-email/", "not-an-address", "email"},
        {"/auth/v1/login-phone/", "+380509999999", "non_field_errors"},
        {"/auth/v1/login-phone/", "+38050", "phone"},
        {"/auth/v1/login-phone/", "380501234567", "phone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.data);
        const auto answer = post(c.path, {{"data", c.data}});
        EXPECT_EQ(answer.status, 400);
        EXPECT_TRUE(answer.body.contains(c.error_key)) << answer.body;
    }
    // None of the refused requests leaves a code behind.
    EXPECT_TRUE(send(Method::get, "/dev/codes").body.empty());
}

TEST_F(SignInService, TooManyWrongCodesEndTheChallenge) {
    make_account("dan", "dan@example.com");
    const auto requested = post("/auth/v1/login-email/", {{"data", "dan@example.com"}});
    const std::string verify_id = requested.body["verify_id"];
    // Each of the kCodeAttempts wrong codes is answered as incorrect, and together they use up the
    // challenge.
    for (int attempt = 0; attempt < kCodeAttempts; ++attempt) {
        EXPECT_EQ(post("/auth/v1/login-email/confirm/", confirm_body(verify_id, "WRONG1")).body,
                  non_field_error(kIncorrectCode));
    }
    const auto late =
        post("/auth/v1/login-email/confirm/", confirm_body(verify_id, code_for(verify_id)));
    EXPECT_EQ(late.status, 400);
    // After that even the right code gets the expired message.
    EXPECT_EQ(late.body, non_field_error(kCodeExpired));
}

TEST(Challenges, ExpireAfterTheirLifetime) {
    auto db = Database::open_in_memory();
    create_schema(db);
    constexpr UnixSeconds kStart = 1'700'000'000;
    // Times are passed explicitly, so expiry is checked without waiting on the clock.
    const auto challenge = start_challenge(db, purpose::kSignInEmail, "a@b.c", {}, kStart);
    // With a lifetime of L seconds a challenge started at S is still found at S+L-1, and redeeming
    // at S+L finds nothing.
    const auto last_moment = kStart + kCodeLifetime.count() - 1;
    EXPECT_TRUE(find_challenge(db, challenge.verify_id, purpose::kSignInEmail, last_moment));
    // A challenge is found only under the purpose it was started for.
    EXPECT_FALSE(find_challenge(db, challenge.verify_id, purpose::kRegistration, last_moment));
    const auto expired = redeem_challenge(db, challenge.verify_id, purpose::kSignInEmail,
                                          challenge.code, last_moment + 1);
    // An expired challenge redeems as not_found, not as a wrong code.
    EXPECT_EQ(expired.check, CodeCheck::not_found);
}

TEST_F(SignInService, RegistrationRefusesWhatTheRulesForbid) {
    make_account("taken", "taken@example.com", "+380501234567");
    struct Case {
        std::string name;
        Json body;
        std::string error_key;
    };
    // Name checks ignore case, a two-letter name needs a known invitation code, spaces are
    // refused, exactly one of e-mail and phone must be given, and taken or malformed contacts are
    // refused; only e-mail problems are reported under email, a taken phone under
    // non_field_errors.
    const std::vector<Case> cases = {
        {"name taken, other case",
         {{"username", "TAKEN"}, {"main_email", "n@example.com"}},
         "non_field_errors"},
        {"short name without code",
         {{"username", "ab"}, {"main_email", "n@example.com"}},
         "non_field_errors"},
        {"unknown invitation code",
         {{"username", "ab"}, {"access_code", "NOPE"}, {"main_email", "n@example.com"}},
         "non_field_errors"},
        {"name with a space",
         {{"username", "a b c"}, {"main_email", "n@example.com"}},
         "non_field_errors"},
        {"no contact", {{"username", "newbie"}}, "non_field_errors"},
        {"both contacts",
         {{"username", "newbie"},
          {"main_email", "n@example.com"},
          {"main_phone", "+3805011122233"}},
         "non_field_errors"},
        {"e-mail taken", {{"username", "newbie"}, {"main_email", "Taken@example.com"}}, "email"},
        {"e-mail malformed", {{"username", "newbie"}, {"main_email", "newbie"}}, "email"},
        {"phone taken",
         {{"username", "newbie"}, {"main_phone", "+380501234567"}},
         "non_field_errors"},
        {"no user name", {{"main_email", "n@example.com"}}, "username"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = post("/auth/v1/register/", c.body);
        EXPECT_EQ(answer.status, 400);
        EXPECT_TRUE(answer.body.contains(c.error_key)) << answer.body;
        // Every refusal carries ERR_CODE BODY_NOT_VALID, whatever key holds the message.
        EXPECT_EQ(answer.body["ERR_CODE"], "BODY_NOT_VALID");
    }
    // The same two-letter name passes with the WELCOME code, so the earlier short-name refusals
    // came from the missing or unknown code.
    EXPECT_EQ(post("/auth/v1/register/",
                   {{"username", "ab"}, {"access_code", "WELCOME"}, {"main_email", "ab@x.org"}})
                  .status,
              200);
}

TEST_F(SignInService, RegistrationResendReplacesTheChallengeAndConfirmOpensTheSession) {
    const auto requested =
        post("/auth/v1/register/", {{"username", "new_user"}, {"main_email", "New@Example.com"}});
    ASSERT_EQ(requested.status, 200) << requested.body;
    const std::string first_id = requested.body["verify_id"];

    // Resending issues a new verify_id and retires the old one, so the first id cannot be resent
    // again.
    const auto resent = post("/auth/v1/register/resend/", {{"verify_id", first_id}});
    ASSERT_EQ(resent.status, 200) << resent.body;
    const std::string second_id = resent.body["verify_id"];
    EXPECT_NE(second_id, first_id);
    const auto stale = post("/auth/v1/register/resend/", {{"verify_id", first_id}});
    EXPECT_EQ(stale.status, 400);
    EXPECT_EQ(stale.body["ERR_CODE"], "BODY_NOT_VALID");

    // Registration confirm names the session under the session key, where sign-in confirm uses
    // session_name.
    const Json confirm = {{"verify_id", second_id},
                          {"verify_token", code_for(second_id)},
                          {"session", "1700000000000_uuid_web_X11"},
                          {"device_id", "uuid_web_X11"}};
    const auto confirmed = post("/auth/v1/register/confirm/", confirm);
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    const std::string access = confirmed.body["access"];
    const auto info = get("/account/v1/info/", access).body;
    EXPECT_EQ(info["username"], "new_user");
    // The main e-mail keeps the case it was registered with, although lookups ignore case.
    EXPECT_EQ(info["main_email"], "New@Example.com");
    // A new account has not shown onboarding and has no avatar.
    EXPECT_EQ(info["showed_onboarding"], false);
    EXPECT_TRUE(info["avatar"].is_null());
    EXPECT_EQ(sessions_of(access),
              (std::map<std::string, bool>{{"1700000000000_uuid_web_X11", true}}));

    // The same name cannot be registered twice.
    EXPECT_EQ(
        post("/auth/v1/register/", {{"username", "new_user"}, {"main_email", "o@x.org"}}).status,
        400);
}

TEST_F(SignInService, SessionsAreListedRenamedAndClosedPerDevice) {
    make_account("eve", "eve@example.com");
    const auto laptop = sign_in("eve@example.com", "laptop");
    const auto phone = sign_in("eve@example.com", "phone");
    const auto tablet = sign_in("eve@example.com", "tablet");
    // Development control opened a session of its own when it made the account.
    EXPECT_EQ(sessions_of(laptop),
              (std::map<std::string, bool>{
                  {"devserver", false}, {"laptop", true}, {"phone", false}, {"tablet", false}}));
    const auto listed = get("/sessions/v1/all/", laptop).body.at(1);
    EXPECT_EQ(listed["ip"], "127.0.0.1");
    EXPECT_EQ(listed["is_online"], true);
    EXPECT_TRUE(listed["last_online"].is_number_integer());

    // The id is dumped from its JSON value to form the URL segment.
    const auto phone_id = session_id_of(laptop, "phone").dump();
    const auto renamed =
        send(Method::put, "/sessions/v1/" + phone_id + "/rename/", {{"name", "old phone"}}, laptop);
    EXPECT_EQ(renamed.body, (Json{{"name", "old phone"}}));
    EXPECT_EQ(sessions_of(phone)["old phone"], true);

    EXPECT_EQ(
        send(Method::delete_, "/sessions/v1/" + phone_id + "/delete/", nullptr, laptop).status,
        200);
    // Deleting a session ends its token at once.
    EXPECT_EQ(get("/account/v1/info/", phone).status, 401);

    // clear closes every session but the caller's, including the one development control opened.
    EXPECT_EQ(send(Method::delete_, "/sessions/v1/all/clear/", nullptr, laptop).status, 200);
    EXPECT_EQ(sessions_of(laptop), (std::map<std::string, bool>{{"laptop", true}}));
    EXPECT_EQ(get("/account/v1/info/", tablet).status, 401);

    // Closing one's own session ends its tokens.
    const auto own_id = session_id_of(laptop, "laptop").dump();
    EXPECT_EQ(send(Method::delete_, "/sessions/v1/" + own_id + "/delete/", nullptr, laptop).status,
              200);
    EXPECT_EQ(get("/sessions/v1/all/", laptop).status, 401);
}

TEST_F(SignInService, SessionsOfOtherAccountsAreOutOfReach) {
    make_account("fay", "fay@example.com");
    make_account("gus", "gus@example.com");
    const auto fay = sign_in("fay@example.com", "fay's");
    const auto gus = sign_in("gus@example.com", "gus's");
    const auto gus_session = session_id_of(gus, "gus's").dump();
    // Another account's session answers 404 to both delete and rename and stays open, as gus can
    // still list sessions.
    EXPECT_EQ(
        send(Method::delete_, "/sessions/v1/" + gus_session + "/delete/", nullptr, fay).status,
        404);
    EXPECT_EQ(
        send(Method::put, "/sessions/v1/" + gus_session + "/rename/", {{"name", "x"}}, fay).status,
        404);
    EXPECT_EQ(get("/sessions/v1/all/", gus).status, 200);
}

TEST_F(SignInService, RefreshKeepsTheSessionAndSignOutEndsIt) {
    make_account("hal", "hal@example.com");
    const auto requested = post("/auth/v1/login-email/", {{"data", "hal@example.com"}});
    const std::string verify_id = requested.body["verify_id"];
    const auto tokens =
        post("/auth/v1/login-email/confirm/", confirm_body(verify_id, code_for(verify_id), "desk"))
            .body;
    const auto refreshed = post("/auth/v1/token/refresh/", {{"refresh", tokens["refresh"]}});
    ASSERT_EQ(refreshed.status, 200);
    const std::string access = refreshed.body["access"];
    // The refreshed access token belongs to the same session, still named desk.
    EXPECT_EQ(sessions_of(access)["desk"], true);

    // Logout ends both the access token and the refresh token issued with it.
    EXPECT_EQ(send(Method::delete_, "/auth/v1/logout/", nullptr, access).status, 200);
    EXPECT_EQ(get("/account/v1/info/", access).status, 401);
    EXPECT_EQ(post("/auth/v1/token/refresh/", {{"refresh", refreshed.body["refresh"]}}).status,
              401);
}

TEST_F(SignInService, TheAccountRecordIsEditedFieldByField) {
    make_account("ivy", "ivy@example.com");
    const auto access = sign_in("ivy@example.com", "desk");
    // PATCH changes only the fields given, and the answer is the whole record, so untouched fields
    // such as custom_status appear too.
    const auto edited =
        send(Method::patch, "/account/v1/info/edit/",
             {{"week_start", 7}, {"timezone", "UTC -05:00"}, {"first_name", "Ivy"}}, access);
    ASSERT_EQ(edited.status, 200) << edited.body;
    EXPECT_EQ(edited.body["week_start"], 7);
    EXPECT_EQ(edited.body["timezone"], "UTC -05:00");
    EXPECT_EQ(edited.body["first_name"], "Ivy");
    EXPECT_TRUE(edited.body["custom_status"].is_null());
    EXPECT_EQ(edited.body["showed_onboarding"], true);

    struct Case {
        Json body;
        std::string field;
    };
    // week_start outside 1 to 7, the two listed timezone offsets and a non-boolean
    // showed_onboarding are refused; a bad field is reported even beside a valid one.
    const std::vector<Case> refused = {
        {{{"week_start", 0}}, "week_start"},
        {{{"week_start", 8}}, "week_start"},
        {{{"timezone", "UTC +13:00"}}, "timezone"},
        {{{"timezone", "UTC +05:30"}}, "timezone"},
        {{{"showed_onboarding", "yes"}}, "showed_onboarding"},
        {{{"week_start", 1}, {"avatar", 5}}, "avatar"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.body.dump());
        const auto answer = send(Method::patch, "/account/v1/info/edit/", c.body, access);
        EXPECT_EQ(answer.status, 400);
        EXPECT_TRUE(answer.body.contains(c.field)) << answer.body;
    }
    // A refused edit changes nothing, not even its valid fields.
    EXPECT_EQ(get("/account/v1/info/", access).body["week_start"], 7);
}

TEST_F(SignInService, ExtraContactsAreVerifiedByCode) {
    make_account("jon", "jon@example.com");
    const auto access = sign_in("jon@example.com", "desk");
    const auto added = post("/account/v1/add-extra-email/", {{"email", "jon@work.org"}}, access);
    ASSERT_EQ(added.status, 200) << added.body;
    // Adding the same extra address twice is refused with a field error.
    EXPECT_EQ(post("/account/v1/add-extra-email/", {{"email", "jon@work.org"}}, access).body,
              field_error("email", "Email already taken."));
    // An added extra address is listed unverified until its code is confirmed.
    EXPECT_EQ(
        get("/account/v1/extra-emails/", access).body,
        (Json::array(
            {{{"email", "jon@work.org"}, {"id", added.body["id"]}, {"is_verified", false}}})));
    const std::string verify_id = added.body["verify_id"];
    EXPECT_EQ(post("/account/v1/add-extra-email/confirm/",
                   {{"verify_id", verify_id}, {"verify_token", code_for(verify_id)}}, access)
                  .status,
              200);
    EXPECT_EQ(get("/account/v1/extra-emails/", access).body.at(0)["is_verified"], true);

    // Extra phones are listed and deleted by the number itself; the delete body names the phone,
    // not an id.
    const auto phone = post("/account/v1/add-extra-phone/", {{"phone", "+447700900123"}}, access);
    ASSERT_EQ(phone.status, 200) << phone.body;
    EXPECT_EQ(get("/account/v1/extra-phones/", access).body.at(0)["phone"], "+447700900123");
    EXPECT_EQ(post("/account/v1/extra-phone/delete/", {{"phone", "+447700900123"}}, access).status,
              200);
    EXPECT_TRUE(get("/account/v1/extra-phones/", access).body.empty());
}

TEST_F(SignInService, MainContactsAreReplacedByCodeAndOneAlwaysStays) {
    make_account("jon", "jon@example.com");
    make_account("kim", "kim@example.com", "+447700900555");
    const auto access = sign_in("jon@example.com", "desk");
    const auto main_of = [&](const char* field) {
        return get("/account/v1/info/", access).body[field];
    };

    // Without a main phone the main e-mail address stays.
    EXPECT_EQ(send(Method::delete_, "/account/v1/main-email/delete/", nullptr, access).status, 400);
    EXPECT_EQ(main_of("main_email"), "jon@example.com");

    // A phone already held by another account is refused.
    EXPECT_EQ(post("/account/v1/add-phone/", {{"phone", "+447700900555"}}, access).body,
              field_error("phone", "Phone number already taken."));
    const auto added = post("/account/v1/add-phone/", {{"phone", "+44 7700 900123"}}, access);
    ASSERT_EQ(added.status, 200) << added.body;
    // The added phone comes back normalised, without spaces.
    EXPECT_EQ(added.body["phone"], "+447700900123");
    EXPECT_EQ(main_of("main_phone"), "") << "the phone is the main one only once confirmed";
    const std::string verify_id = added.body["verify_id"];
    // A wrong code leaves the pending phone unconfirmed; the right code then makes it the main
    // phone.
    EXPECT_EQ(post("/account/v1/add-phone/confirm/",
                   {{"verify_id", verify_id}, {"verify_token", "WRONG1"}}, access)
                  .body,
              non_field_error(kIncorrectCode));
    EXPECT_EQ(post("/account/v1/add-phone/confirm/",
                   {{"verify_id", verify_id}, {"verify_token", code_for(verify_id)}}, access)
                  .status,
              200);
    EXPECT_EQ(main_of("main_phone"), "+447700900123");

    // A code of the main phone does not confirm a main e-mail address.
    const auto email = post("/account/v1/add-email/", {{"main_email", "jon@new.org"}}, access);
    ASSERT_EQ(email.status, 200) << email.body;
    // A code given for another purpose gets the expired message, not the incorrect one.
    EXPECT_EQ(post("/account/v1/add-email/confirm/",
                   {{"verify_id", verify_id}, {"verify_token", code_for(verify_id)}}, access)
                  .body,
              non_field_error(kCodeExpired));
    const std::string email_id = email.body["verify_id"];
    EXPECT_EQ(post("/account/v1/add-email/confirm/",
                   {{"verify_id", email_id}, {"verify_token", code_for(email_id)}}, access)
                  .status,
              200);
    EXPECT_EQ(main_of("main_email"), "jon@new.org");

    // Once a main phone is set the main e-mail can be deleted, after which it reads as an empty
    // string.
    EXPECT_EQ(send(Method::delete_, "/account/v1/main-email/delete/", nullptr, access).status, 200);
    EXPECT_EQ(main_of("main_email"), "");
    // The main phone, now the only main contact, cannot be deleted.
    EXPECT_EQ(send(Method::delete_, "/account/v1/main-phone/delete/", nullptr, access).status, 400);
    EXPECT_EQ(main_of("main_phone"), "+447700900123");
}

TEST_F(SignInService, DeactivationEndsEverySession) {
    make_account("jon", "jon@example.com");
    const auto desk = sign_in("jon@example.com", "desk");
    const auto laptop = sign_in("jon@example.com", "laptop");
    // Deactivation is a GET here, and it ends the tokens of every session of the account, not just
    // the caller's.
    EXPECT_EQ(get("/account/v1/deactivate/", desk).status, 200);
    EXPECT_EQ(get("/account/v1/info/", desk).status, 401);
    EXPECT_EQ(get("/account/v1/info/", laptop).status, 401);
}

}  // namespace
}  // namespace corvexa::devserver
