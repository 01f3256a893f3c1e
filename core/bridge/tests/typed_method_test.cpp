// Decoding a contract's params, encoding its results, and the typed method adapter.
#include <gtest/gtest.h>

#include <string>

#include "base/event_loop.h"
#include "base/testing/run_on_loop.h"
#include "bridge/typed_method.h"
#include "contract/account.h"
#include "contract/dates.h"
#include "contract/keys.h"
#include "contract/menus.h"

namespace corvexa::bridge {
namespace {

using nlohmann::json;

// decode answers nullopt on success or the path of the field that failed, with array items written
// as items[1].kind.
TEST(ContractCodec, AParamThatDoesNotDecodeIsNamedWithItsPath) {
    struct Case {
        const char* what;
        json params;
        std::string field;
    };
    const Case cases[] = {
        {"a missing text", json::object(), "text"},
        {"a number for a text", {{"text", 5}}, "text"},
        {"null for a text", {{"text", nullptr}}, "text"},
        {"an array instead of an object", json::array({"x"}), "text"},
    };
    for (const auto& c : cases) {
        contract::account::AuthSendCode::Params params;
        EXPECT_EQ(codec::decode(c.params, params), c.field) << c.what;
    }

    contract::dates::DatesFormat::Params format;
    EXPECT_EQ(codec::decode(json{{"items", "x"}}, format), "items");
    // The first item decodes, the second has a number for kind, so the path points at index 1.
    EXPECT_EQ(codec::decode(json{{"items", {{{"kind", "longDate"}}, {{"kind", 7}}}}}, format),
              "items[1].kind");
    EXPECT_EQ(codec::decode(json{{"items", {{{"kind", "longDate"}, {"pattern", true}}}}}, format),
              "items[0].pattern");

    contract::menus::MenusStart::Params menu;
    // menu accepts only certain texts: "top" is refused, "side" decodes and is stored.
    EXPECT_EQ(codec::decode(json{{"menu", "top"}}, menu), "menu");  // not one of the texts
    EXPECT_EQ(codec::decode(json{{"menu", "side"}}, menu), std::nullopt);
    EXPECT_EQ(menu.menu, "side");

    contract::account::SessionsClose::Params close;
    // sessionId takes a string or a number but not a boolean; the last decode leaves session_id
    // equal to 7.
    EXPECT_EQ(codec::decode(json{{"sessionId", true}}, close), "sessionId");
    EXPECT_EQ(codec::decode(json{{"sessionId", "s1"}}, close), std::nullopt);
    EXPECT_EQ(codec::decode(json{{"sessionId", 7}}, close), std::nullopt);
    EXPECT_EQ(close.session_id, 7);
}

// Params are reused across decodes here, so each check reads what the latest decode stored.
TEST(ContractCodec, OptionalParamsMayBeAbsentOrNullAndDecodedValuesArrive) {
    contract::account::AuthRegistrationFields::Params fields;
    // A null optional field decodes to an empty optional, as an absent one does.
    EXPECT_EQ(codec::decode(json{{"username", nullptr}}, fields), std::nullopt);
    EXPECT_FALSE(fields.username.has_value());
    EXPECT_EQ(codec::decode(json{{"username", "ann"}, {"invitationShown", true}}, fields),
              std::nullopt);
    EXPECT_EQ(fields.username, "ann");
    EXPECT_EQ(fields.invitation_shown, true);
    // An optional field of the wrong type is still refused by name.
    EXPECT_EQ(codec::decode(json{{"invitationShown", "yes"}}, fields), "invitationShown");

    contract::dates::DatesFormat::Params format;
    // A formatted item keeps value as raw JSON, and its absent pattern stays empty.
    ASSERT_EQ(codec::decode(json{{"items", {{{"kind", "formatted"}, {"value", {1, 2}}}}}}, format),
              std::nullopt);
    ASSERT_EQ(format.items.size(), 1U);
    EXPECT_EQ(format.items[0].value, json({1, 2}));
    EXPECT_FALSE(format.items[0].pattern.has_value());
}

// Only sent and kind were set for CodeRequestAnswer, so no other key appears; KeyStatus writes its
// nullable fields as null and the rest with their defaults; Done encodes as an empty object.
TEST(ContractCodec, ResultsWriteNullableFieldsAsNullAndLeaveOutAbsentOptionalOnes) {
    const json sent = contract::account::CodeRequestAnswer{.sent = true, .kind = "email"};
    EXPECT_EQ(sent, (json{{"sent", true}, {"kind", "email"}}));
    const json status = contract::keys::KeyStatus{.device_key = true};
    EXPECT_EQ(status, (json{{"deviceKey", true},
                            {"publicKey", nullptr},
                            {"fingerprint", nullptr},
                            {"privateKey", false},
                            {"backupOnServer", false},
                            {"lastUpdated", nullptr},
                            {"lastUpdatedLabel", ""}}));
    const json progress = contract::keys::KeysReissueProgressUpdate{.step = 2, .steps = 6};
    EXPECT_EQ(progress, (json{{"type", "keys.reissueProgress"}, {"step", 2}, {"steps", 6}}));
    EXPECT_EQ(json(Done{}), json::object());
}

// runs counts handler calls, proving that refused params never reach the handler.
TEST(TypedMethod, ParamsThatDoNotDecodeAnswerInvalidParamsWithoutRunningTheHandler) {
    using Method = contract::account::AuthCheckContact;
    MethodRegistry registry;
    int runs = 0;
    add_method<Method>(
        registry,
        [&runs](Method::Params params, CancellationScope) -> Task<Result<Method::Result>> {
            ++runs;
            co_return Method::Result{.blocked_region = params.text == "+7" ? "RU" : std::string()};
        });
    // The registered name comes from the contract's Method::name, not from the caller.
    ASSERT_EQ(registry.names(), std::vector<std::string>{"auth.checkContact"});
    const MethodHandler& handler = *registry.find("auth.checkContact");
    EventLoop loop;

    // run_on_loop drives the handler's task on the loop until it yields its result.
    const Result<json> refused =
        corvexa::testing::run_on_loop(loop, handler(json{{"text", 1}}, CancellationScope()));
    ASSERT_TRUE(refused.is_error());
    // The refusal message names the field that failed to decode, through invalid_param.
    EXPECT_EQ(refused.error().message, "invalid params: text");
    EXPECT_EQ(runs, 0);

    const Result<json> answered =
        corvexa::testing::run_on_loop(loop, handler(json{{"text", "+7"}}, CancellationScope()));
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered.value(), (json{{"blockedRegion", "RU"}}));
    EXPECT_EQ(runs, 1);
}

// An Error the handler returns reaches the caller as it is, status included, rather than being
// rewrapped.
TEST(TypedMethod, AHandlersFailurePassesThrough) {
    using Method = contract::keys::KeysStatus;
    MethodRegistry registry;
    add_method<Method>(registry,
                       [](Method::Params, CancellationScope) -> Task<Result<Method::Result>> {
                           co_return Error{.status = 404, .message = "gone", .body = nullptr};
                       });
    EventLoop loop;
    const Result<json> failed = corvexa::testing::run_on_loop(
        loop, (*registry.find("keys.status"))(json::object(), CancellationScope()));
    ASSERT_TRUE(failed.is_error());
    EXPECT_EQ(failed.error().status, 404);
}

}  // namespace
}  // namespace corvexa::bridge
