// What the registration's code request sends, read off a scripted server.
#include "account/account_methods.h"
#include "api_fixture.h"

namespace corvexa::account {
namespace {

using net::testing::answer;
using nlohmann::json;

// Fixture whose scripted primary server accepts every request and whose registry holds the account
// methods. The tests then read back the exact body that "auth.register" posted.
class RegistrationCodeRequest : public net::testing::ApiFixture {
  protected:
    RegistrationCodeRequest() {
        // The health path gets a bare 200. Every other path, including the register call, gets a
        // body carrying a verify_id, so the code request counts as sent.
        primary_script_ = [](const net::testing::ScriptedRequest& request) {
            if (request.path() == net::testing::kHealthPath) {
                return answer(200);
            }
            return answer(200, R"({"verify_id": "v1"})");
        };
        // The account methods and their key helpers share the fixture's api and its one-thread
        // pool. Both user-agent callbacks return an empty string.
        add_account_methods(registry_, {.api = api_,
                                        .pool = pool_,
                                        .user_agent = [] { return std::string(); },
                                        .preferred_languages = {},
                                        .data_dir = {},
                                        .keys = {.api = api_,
                                                 .pool = pool_,
                                                 .user_agent = [] { return std::string(); },
                                                 .save_file = nullptr}});
    }

    RegistrationCodeRequest(const RegistrationCodeRequest&) = delete;
    RegistrationCodeRequest& operator=(const RegistrationCodeRequest&) = delete;
    RegistrationCodeRequest(RegistrationCodeRequest&&) = delete;
    RegistrationCodeRequest& operator=(RegistrationCodeRequest&&) = delete;
    // The countdown this screen started runs on the loop: the loop ends before it goes away.
    ~RegistrationCodeRequest() override { loop_.stop(); }

    // The body "auth.register" sent for these fields.
    json registration_body(const std::string& invitation_code) {
        const auto* handler = registry_.find("auth.register");
        // The "@" on the username and the capitals in the contact are there on purpose. The
        // expected bodies show the username sent without the "@" and the contact sent unchanged.
        const json params = {{"username", "@ann"},
                             {"invitationCode", invitation_code},
                             {"contact", "Ann@Example.com"}};
        // The handler runs to completion before any request is inspected. Only the first request
        // to the register path is parsed, so the health request and any other traffic are skipped.
        const Result<json> sent = run((*handler)(params, CancellationScope{}));
        EXPECT_TRUE(sent.has_value());
        for (const auto& request : primary_.requests()) {
            if (request.path() == "/api-general/auth/v1/register/") {
                return json::parse(request.body);
            }
        }
        ADD_FAILURE() << "nothing was registered";
        // A null body differs from any expected object, so the test's own EXPECT_EQ fails as well.
        return nullptr;
    }

    ThreadPool pool_{1};
    bridge::MethodRegistry registry_;
};

// With "we", the body has no access_code key at all, only the username and main_email.
TEST_F(RegistrationCodeRequest, AnInvitationCodeOfTwoCharactersIsNotSent) {
    EXPECT_EQ(registration_body("we"),
              (json{{"username", "ann"}, {"main_email", "Ann@Example.com"}}));
}

// With "wel", the code appears under access_code upper-cased, so "wel" becomes "WEL".
TEST_F(RegistrationCodeRequest, AnInvitationCodeOfThreeCharactersIsSentUpperCased) {
    EXPECT_EQ(
        registration_body("wel"),
        (json{{"username", "ann"}, {"access_code", "WEL"}, {"main_email", "Ann@Example.com"}}));
}

}  // namespace
}  // namespace corvexa::account
