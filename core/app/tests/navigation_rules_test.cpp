// The navigation guards' and the splash screen's decisions.
#include <gtest/gtest.h>

#include "app/navigation/navigation_rules.h"
#include "app/navigation/visit_tracking.h"
#include "net/percent_encoding.h"

namespace corvexa::app {
namespace {

using json = nlohmann::json;

// In these cases, chat ids become numbers and ids that are not digits are dropped, while blog and
// post ids stay strings. "create" pages and pages without an id count as "all", and a "#..."
// fragment is ignored. For calls, call_user is the third underscore-separated part of the decoded
// crn value, for example "room_17_bob_x" gives "bob", and it is empty when crn is missing.
TEST(VisitTracking, FirstMatchingRuleDecides) {
    struct Case {
        const char* full_path;
        json body;
    };
    const Case cases[] = {
        {"/chats/chat/12#77", {{"type", "chat"}, {"type_id", 12}}},
        {"/chats/chat/5", {{"type", "chat"}, {"type_id", 5}}},
        {"/chats/chat/31/details", {{"type", "chat"}, {"type_id", 31}}},
        {"/chats/chat/abc", {{"type", "chat"}}},
        {"/chats/chat/create", {{"type", "all"}}},
        {"/blogs/blog/3", {{"type", "blog"}, {"type_id", "3"}}},
        {"/blogs/blog/3/edit", {{"type", "blog"}, {"type_id", "3"}}},
        {"/blogs/blog/create", {{"type", "all"}}},
        {"/blogs/blog/3/post/create", {{"type", "all"}}},
        {"/blogs/blog/3/post/9", {{"type", "post"}, {"type_id", "9"}}},
        {"/blogs/blog/3/post/9/edit", {{"type", "post"}, {"type_id", "9"}}},
        {"/calls/call?from=a&crn=room_17_bob_x&users=2", {{"type", "call"}, {"call_user", "bob"}}},
        {"/calls/call?crn=room%5F1%5Fcarol", {{"type", "call"}, {"call_user", "carol"}}},
        {"/calls/call?from=a", {{"type", "call"}, {"call_user", ""}}},
        {"/calls", {{"type", "all"}}},
        {"/timeline", {{"type", "all"}}},
        {"/", {{"type", "all"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tracking_body(visit_for(c.full_path)), c.body) << c.full_path;
    }
}

// query_value decodes '+' as a space and %26 as '&', and ignores the fragment. A key with no '='
// gives an empty string, while a key that is missing gives nullopt. percent_decode leaves a stray
// or malformed '%' as it is and still decodes the valid escapes after it.
TEST(VisitTracking, QueryValuesAreDecoded) {
    EXPECT_EQ(query_value("/x?a=1&crn=a+b%26c#frag", "crn"), "a b&c");
    EXPECT_EQ(query_value("/x?crn", "crn"), "");
    EXPECT_EQ(query_value("/x?a=1", "crn"), std::nullopt);
    EXPECT_EQ(query_value("/x", "crn"), std::nullopt);
    EXPECT_EQ(net::percent_decode("100%"), "100%");
    EXPECT_EQ(net::percent_decode("%zz%41"), "%zzA");
}

// With restore on, real pages are stored, while "/splash" and "/" keep what was already stored so
// that passing through them does not overwrite it. With restore off, every visit removes the
// address.
TEST(LastUrl, RestoreSettingDecides) {
    EXPECT_EQ(last_url_action(true, "/chats/chat/5"), LastUrlAction::Store);
    EXPECT_EQ(last_url_action(true, "/splash"), LastUrlAction::Keep);
    EXPECT_EQ(last_url_action(true, "/"), LastUrlAction::Keep);
    EXPECT_EQ(last_url_action(false, "/chats/chat/5"), LastUrlAction::Remove);
    EXPECT_EQ(last_url_action(false, "/splash"), LastUrlAction::Remove);
}

// The first flag marks the route as protected and the second says a token is held. "/out" is
// exempt even when flagged as protected, so the redirect to it cannot repeat.
TEST(SessionCheck, ProtectedRoutesNeedAToken) {
    EXPECT_EQ(session_check(true, true, "/timeline"), SessionCheck::ValidateToken);
    EXPECT_EQ(session_check(true, false, "/timeline"), SessionCheck::SendToOut);
    EXPECT_EQ(session_check(true, false, "/out"), SessionCheck::None);
    EXPECT_EQ(session_check(false, false, "/login"), SessionCheck::None);
    EXPECT_EQ(session_check(false, true, "/login"), SessionCheck::None);
}

// Ordinary pages keep the player running, while create, edit and active-call pages pause and hide
// it. Sign-in, splash, the root and an empty path close it.
TEST(AudioStep, ThePageDecidesWhatTheAppWidePlayerDoes) {
    struct Case {
        const char* full_path;
        AudioStep step;
    };
    const Case cases[] = {
        {"/timeline", AudioStep::Keep},
        {"/account/settings", AudioStep::Keep},
        {"/events/4", AudioStep::Keep},
        {"/blogs/post/3", AudioStep::Keep},
        {"/chats/chat/5", AudioStep::Keep},
        {"/calls", AudioStep::Keep},
        {"/chats/create", AudioStep::PauseHide},
        {"/chats/edit/5", AudioStep::PauseHide},
        {"/calls/call?crn=abc", AudioStep::PauseHide},
        {"/blogs/create/post", AudioStep::PauseHide},
        {"/calls/call", AudioStep::Keep},  // no query: not the call screen's "/call?"
        {"/create", AudioStep::Close},     // a pausing part alone keeps nothing
        {"/login", AudioStep::Close},
        {"/splash", AudioStep::Close},
        {"/", AudioStep::Close},
        {"", AudioStep::Close},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(audio_step(c.full_path), c.step) << c.full_path;
    }
    EXPECT_EQ(audio_step_name(AudioStep::Keep), "keep");
    EXPECT_EQ(audio_step_name(AudioStep::PauseHide), "pauseHide");
    EXPECT_EQ(audio_step_name(AudioStep::Close), "close");
}

// A push link only changes the plan once both a token and a profile are present. In that case the
// splash screen goes to "/timeline" and hands over the link instead of restoring the last address.
// Without a session, the link is dropped and the plan goes to "/login".
TEST(Splash, Decision) {
    struct Case {
        const char* name;
        SplashInput input;
        SplashPlan plan;
    };
    const Case cases[] = {
        {"nothing stored", {}, {"/login", {}}},
        {"token without profile", {.has_access_token = true}, {"/login", {}}},
        {"profile without token", {.has_profile = true}, {"/login", {}}},
        {"restore with last url",
         {.has_access_token = true,
          .has_profile = true,
          .restore_application_state = true,
          .last_url = "/chats/chat/5"},
         {"/chats/chat/5", {}}},
        {"restore without last url",
         {.has_access_token = true, .has_profile = true, .restore_application_state = true},
         {"/timeline", {}}},
        {"restore off",
         {.has_access_token = true, .has_profile = true, .last_url = "/chats/chat/5"},
         {"/timeline", {}}},
        {"push link wins over restore",
         {.has_access_token = true,
          .has_profile = true,
          .restore_application_state = true,
          .last_url = "/chats/chat/5",
          .push_link = "/events/event/4"},
         {"/timeline", "/events/event/4"}},
        {"push link without a session",
         {.has_access_token = true, .push_link = "/events/event/4"},
         {"/login", {}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splash_plan(c.input), c.plan) << c.name;
    }
}

}  // namespace
}  // namespace corvexa::app
