// ApiContext's validate_access_token and refresh_all_tokens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_fixture.h"

namespace corvexa::net {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::answer;
using testing::kHealthPath;
using testing::kRefreshPath;
using testing::kValidatePath;
using testing::ScriptedRequest;
using testing::ScriptedResponse;
namespace account = store::keys::account;

// The navigation that the cases ending the session expect to be published: a replace to /out.
const json kSentOut = {{"type", "navigate"}, {"path", "/out"}, {"mode", "replace"}};

class TokenRefresh : public testing::ApiFixture {
  protected:
    // The primary: healthy; validate answers `validate(bearer)`; refresh answers
    // `refresh_status` with access-N / refresh-N.
    void serve(std::function<int(const std::string& bearer)> validate, int refresh_status = 200) {
        // Replaces the primary server's script; any path other than validate and refresh is
        // answered by healthy_only.
        primary_script_ = [this, validate = std::move(validate),
                           refresh_status](const ScriptedRequest& request) {
            if (request.path() == kValidatePath) {
                return answer(validate(request.bearer()));
            }
            if (request.path() == kRefreshPath) {
                // Pre-increment makes the first refresh hand out access-1, so access-0 is the
                // token sign_in stored before any refresh.
                const int next = ++refreshes_;
                // The token body is sent even when refresh_status is a failure.
                return answer(refresh_status, json{{"access", "access-" + std::to_string(next)},
                                                   {"refresh", "refresh-" + std::to_string(next)}}
                                                  .dump());
            }
            return healthy_or_not_found(request);
        };
    }
    static ScriptedResponse healthy_or_not_found(const ScriptedRequest& request) {
        return testing::healthy_only(request);
    }

    // Runs validate_access_token to completion with a fresh scope that is never cancelled.
    Result<Done> validate() { return run(api_.validate_access_token(CancellationScope())); }

    // Counts the refresh requests the script answered; the tests read it after the call returns.
    std::atomic<int> refreshes_{0};
};

TEST_F(TokenRefresh, AValidTokenNeedsNothingMore) {
    sign_in();
    serve([](const std::string& bearer) { return bearer == "access-0" ? 200 : 401; });
    EXPECT_TRUE(validate().has_value());
    EXPECT_EQ(primary_.count(kValidatePath), 1U);
    EXPECT_EQ(refreshes_, 0);
}

TEST_F(TokenRefresh, ARefusedTokenIsRefreshedAndValidatedAgain) {
    sign_in();
    // Refused until the second refresh: the request's own refresh is not enough, the validation's
    // is.
    serve([](const std::string& bearer) { return bearer == "access-2" ? 200 : 401; });

    // Trace: access-0 gets 401, the request's own refresh gives access-1, and its retry gets 401
    // again; the validation then refreshes to access-2 and validates once more, which gets 200.
    // That makes 3 validations and 2 refreshes.
    EXPECT_TRUE(validate().has_value());

    EXPECT_EQ(refreshes_, 2);
    EXPECT_EQ(primary_.count(kValidatePath), 3U);
    EXPECT_EQ(read(store::Record::Account, account::kAccessToken), "access-2");
    const auto waits = sleeper_.requested();
    // The fixture's sleeper was asked for a 500 ms wait at some point during this flow.
    EXPECT_NE(std::find(waits.begin(), waits.end(), 500ms), waits.end());
    EXPECT_TRUE(published_.empty());
}

TEST_F(TokenRefresh, ValidationGivesUpAfterItsBoundOfRefreshes) {
    sign_in();
    serve([](const std::string&) { return 401; });

    const auto result = validate();

    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().status, 401);
    // Each of the 1 + kMaxValidateRefreshRounds validations is repeated once by corvexaAPI after
    // its own refresh; the validation refreshes kMaxValidateRefreshRounds more times.
    EXPECT_EQ(primary_.count(kValidatePath), 2U * (kMaxValidateRefreshRounds + 1));
    // Each of the kMaxValidateRefreshRounds + 1 validations costs one request refresh, and each
    // round adds one more. With 2 rounds, for instance, that would be 6 validations and 5
    // refreshes.
    EXPECT_EQ(refreshes_, 2 * kMaxValidateRefreshRounds + 1);
    // Running out of rounds clears both stored tokens and publishes the sign-out navigation.
    EXPECT_TRUE(read(store::Record::Account, account::kAccessToken).is_null());
    EXPECT_TRUE(read(store::Record::Account, account::kRefreshToken).is_null());
    EXPECT_EQ(published_, std::vector<json>{kSentOut});
}

TEST_F(TokenRefresh, AFailedRefreshDuringValidationEndsTheSession) {
    sign_in();
    // A 400 from the refresh endpoint stops after that single refresh: the tokens are cleared,
    // sign-out is published and the refresh flag is left false.
    serve([](const std::string&) { return 401; }, 400);

    const auto result = validate();

    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(refreshes_, 1);
    EXPECT_TRUE(read(store::Record::Account, account::kAccessToken).is_null());
    EXPECT_EQ(published_, std::vector<json>{kSentOut});
    EXPECT_FALSE(api_.refresh_in_progress);
}

TEST_F(TokenRefresh, OtherValidationFailuresOnlyGoToTheDebugLog) {
    sign_in();
    // A 403 is not a refusal the code refreshes for: there is no refresh, the stored token stays,
    // and the failure only reaches the debug log.
    serve([](const std::string&) { return 403; });

    const auto result = validate();

    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().status, 403);
    EXPECT_EQ(refreshes_, 0);
    EXPECT_TRUE(contains(logs_.debug(),
                         "Access token validation failed:|Request failed with status code 403"));
    EXPECT_EQ(read(store::Record::Account, account::kAccessToken), "access-0");
    EXPECT_TRUE(published_.empty());
}

TEST_F(TokenRefresh, WithoutAnAccessTokenThereIsNothingToRefresh) {
    // Only a refresh token is stored, so both calls return no result without sending any request,
    // and the refresh token is left as it was.
    put(store::Record::Account, account::kRefreshToken, "refresh-0");
    serve([](const std::string&) { return 200; });

    EXPECT_TRUE(run(api_.refresh_all_tokens(CancellationScope())).is_no_result());
    EXPECT_TRUE(validate().is_no_result());

    EXPECT_EQ(all_requests(), 0U);
    EXPECT_FALSE(api_.refresh_in_progress);
    EXPECT_EQ(read(store::Record::Account, account::kRefreshToken), "refresh-0");
    EXPECT_TRUE(published_.empty());
}

TEST_F(TokenRefresh, AnAnswerWithoutAccessTokenIsAFailedRefresh) {
    sign_in();
    primary_script_ = [](const ScriptedRequest& request) {
        // A 200 whose body lacks the access field still counts as a failed refresh, and it signs
        // the user out.
        return request.path() == kRefreshPath ? answer(200, R"({"detail":"ok"})")
                                              : testing::healthy_only(request);
    };

    const auto result = run(api_.refresh_all_tokens(CancellationScope()));

    EXPECT_TRUE(result.is_error());
    EXPECT_TRUE(read(store::Record::Account, account::kAccessToken).is_null());
    EXPECT_EQ(published_, std::vector<json>{kSentOut});
}

}  // namespace
}  // namespace corvexa::net
