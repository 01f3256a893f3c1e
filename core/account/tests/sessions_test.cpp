// The sessions screen's methods against the devserver: the list split around the current session,
// renaming, closing another, closing all others and closing the current one.
#include "account/sessions.h"
#include "against_devserver.h"

namespace corvexa::account::testing {
namespace {

// The entry whose current_session is true becomes current, and every other entry keeps its order
// in others. An entry lacking current_session counts as another. The session_id comes back as
// given, so "2" stays a string.
TEST(SessionSplit, TheCurrentSessionStandsApart) {
    const json sessions = json::array({{{"session_id", 1}, {"current_session", false}},
                                       {{"session_id", "2"}, {"current_session", true}},
                                       {{"session_id", 3}}});
    const auto split = split_sessions(sessions);
    EXPECT_EQ(split.current["session_id"], "2");
    EXPECT_EQ(split.others.size(), 2U);
    EXPECT_EQ(split.others[1]["session_id"], 3);

    const auto none = split_sessions(json::array({{{"session_id", 1}}}));
    EXPECT_TRUE(none.current.is_null());
    EXPECT_EQ(none.others.size(), 1U);
    // A null input splits like an empty list: current is null and others is an empty array, which
    // split_json writes as two keys.
    EXPECT_EQ(split_json(split_sessions(nullptr)),
              (json{{"current", nullptr}, {"others", json::array()}}));
}

class Sessions : public AgainstDevserver {
  protected:
    // Signs this client in by e-mail code (session "this device" of the devserver's log).
    void sign_in(const std::string& email) {
        // The code can only be requested after the login screen is opened. It is then confirmed
        // with the code the devserver delivered to that address.
        method_value("auth.openLogin");
        method_value("auth.sendCode", {{"text", email}});
        ASSERT_EQ(method_value("auth.confirmCode", {{"code", code_sent_to(email)}})["signedIn"],
                  true);
    }

    // Converting each "name" to std::string throws nlohmann's type_error if a session's name is
    // not a string.
    static std::vector<std::string> names(const json& sessions) {
        std::vector<std::string> found;
        for (const auto& session : sessions) {
            found.push_back(session["name"]);
        }
        return found;
    }
};

TEST_F(Sessions, ListRenameAndCloseAnother) {
    // The account creation leaves a session named "devserver". Once this client signs in, that
    // session becomes the one other session.
    const json other_device = make_account("ann", "ann@example.com");  // session "devserver"
    sign_in("ann@example.com");

    json listed = method_value("sessions.list", {{"fetch", false}});
    // The current session is named after this client's platform, so only its fixed suffix is
    // checked.
    EXPECT_TRUE(listed["current"]["name"].get<std::string>().ends_with("_web_X11_Linux_x86_64"));
    EXPECT_EQ(names(listed["others"]), std::vector<std::string>{"devserver"});
    // The fetched list was kept: without fetch the stored copy answers, with no request.
    served();
    EXPECT_EQ(method_value("sessions.list", {{"fetch", false}}), listed);
    EXPECT_TRUE(served().empty());

    // The id is kept as json so the same value, number or string, goes back to rename and close.
    const json other_id = listed["others"][0]["session_id"];
    const json renamed =
        method_value("sessions.rename", {{"sessionId", other_id}, {"name", "old laptop"}});
    EXPECT_EQ(renamed["name"], "old laptop");
    EXPECT_EQ(names(renamed["others"]), std::vector<std::string>{"old laptop"});

    EXPECT_EQ(method_value("sessions.close", {{"sessionId", other_id}}),
              (json{{"closedCurrent", false}}));
    // The stored list drops the closed session without a new fetch.
    EXPECT_TRUE(method_value("sessions.list", {{"fetch", false}})["others"].empty());
    // The closed session's token no longer works.
    EXPECT_EQ(dev(net::HttpMethod::Get, "/api-general/account/v1/info/", nullptr,
                  other_device["access"])["ERR_CODE"],
              "token_not_valid");
}

TEST_F(Sessions, CloseAllOthersThenTheCurrentOne) {
    make_account("bob", "bob@example.com");
    // Each account creation opens its own session, so bob has two others before signing in here.
    make_account("bob", "bob@example.com");  // a second "devserver" session
    sign_in("bob@example.com");
    EXPECT_EQ(method_value("sessions.list", {{"fetch", true}})["others"].size(), 2U);

    // Closing all others answers with an empty object. The stored copy and a fresh fetch then
    // agree that only the current session is left.
    EXPECT_EQ(method_value("sessions.closeOthers"), json::object());
    const json after = method_value("sessions.list", {{"fetch", false}});
    EXPECT_TRUE(after["others"].empty());
    const json fetched = method_value("sessions.list", {{"fetch", true}});
    EXPECT_EQ(fetched["current"]["session_id"], after["current"]["session_id"]);
    EXPECT_TRUE(fetched["others"].empty());

    const json current_id = after["current"]["session_id"];
    EXPECT_EQ(method_value("sessions.close", {{"sessionId", current_id}}),
              (json{{"closedCurrent", true}}));
    // Once the current session is closed, a fetched list can no longer succeed. It ends either in
    // an error or with no result.
    const Result<json> signed_out = call_method("sessions.list", {{"fetch", true}});
    ASSERT_TRUE(signed_out.is_error() || signed_out.is_no_result());
}

TEST_F(Sessions, AFailedCloseLeavesTheListAsItWas) {
    make_account("cat", "cat@example.com");
    sign_in("cat@example.com");
    const json before = method_value("sessions.list", {{"fetch", true}});
    // An id the devserver does not know gives a 404 error and leaves the stored list exactly as
    // the fetch left it.
    const Result<json> closed = call_method("sessions.close", {{"sessionId", 999999}});
    ASSERT_TRUE(closed.is_error());
    EXPECT_EQ(closed.error().status, 404);
    EXPECT_EQ(method_value("sessions.list", {{"fetch", false}}), before);
    EXPECT_TRUE(call_method("sessions.rename", {{"name", "x"}}).is_error());  // no session id
}

}  // namespace
}  // namespace corvexa::account::testing
