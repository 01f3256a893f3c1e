// The devserver's contact lists, user detection, global user search and blocked users.
#include <string>

#include "devserver/tests/pipeline_test.h"

namespace corvexa::devserver {
namespace {

// Tests the devserver's contacts, user-detection, global-search and blocked-users routes through
// the shared pipeline fixture, with every request made as the signed-in user ann. call puts kApi
// in front of each path and attaches ann's token. make_account creates further accounts through
// development control, so detection and search have owners to find. gtest builds a new fixture for
// each test, so each test body builds up its own saved lists or blocks and checks them in the
// order of its calls.
class ContactsService : public PipelineTest {
  protected:
    // The body defaults to null, which the GET and DELETE calls here rely on.
    Answer call(Method method, std::string_view path, const Json& body = nullptr) {
        return send(method, std::string(kApi).append(path), body, access_);
    }
    // An account with its main contacts, made by development control.
    void make_account(const std::string& username, const std::string& email,
                      const std::string& phone) {
        // This goes without a token and without the kApi prefix, because it is the
        // development-control route; the phone may be an empty string, as the search test passes.
        const auto made = send(Method::post, "/dev/accounts",
                               {{"username", username}, {"email", email}, {"phone", phone}});
        // A fatal assertion in a void helper returns only from the helper; gtest still marks the
        // calling test as failed.
        ASSERT_EQ(made.status, 201) << made.body;
    }

    // This is initialised each time gtest constructs the fixture; other users get tokens only
    // where a test signs them in.
    std::string access_ = sign_in("ann");
};

TEST_F(ContactsService, EachDeviceKeepsItsOwnListBesideTheCombinedOne) {
    // Before anything is saved, the combined list reads back as null data, not as an empty string.
    EXPECT_EQ(call(Method::get, "/contacts/v1/combined-contacts/").body, Json({{"data", nullptr}}));
    // The lambda returns only the status, so it checks acceptance; the list contents are checked
    // afterwards through the devices-contacts read.
    const auto save = [&](const std::string& device, const std::string& data) {
        return call(Method::post, "/contacts/v1/device-contacts/save/",
                    {{"device_id", device}, {"data", data}})
            .status;
    };
    EXPECT_EQ(save("ann-linux-6.1-uuid_a", "cipher 1"), 200);
    EXPECT_EQ(save("ann-linux-6.1-uuid_b", "cipher 2"), 200);
    EXPECT_EQ(save("ann-linux-6.1-uuid_a", "cipher 3"), 200);  // replaces only its own list
    // There is one entry per device, so the resave of uuid_a still leaves two entries, with uuid_a
    // now holding cipher 3.
    EXPECT_EQ(call(Method::get, "/contacts/v1/devices-contacts/").body,
              Json({{"data",
                     {{{"device_id", "ann-linux-6.1-uuid_a"}, {"data", "cipher 3"}},
                      {{"device_id", "ann-linux-6.1-uuid_b"}, {"data", "cipher 2"}}}}}));

    // The combined list has its own save route and is read back exactly as given, as an opaque
    // string.
    EXPECT_EQ(
        call(Method::post, "/contacts/v1/combined-contacts/save/", {{"data", "merged"}}).status,
        200);
    EXPECT_EQ(call(Method::get, "/contacts/v1/combined-contacts/").body,
              Json({{"data", "merged"}}));

    // Another user sees none of it.
    const auto other = send(Method::get, std::string(kApi) + "/contacts/v1/devices-contacts/",
                            nullptr, sign_in("bob"));
    // Bob's read is an empty array rather than null, because device lists are kept per user.
    EXPECT_EQ(other.body, Json({{"data", Json::array()}}));

    // delete-all clears both kinds of list: devices read back as an empty array and the combined
    // list returns to null, the same shapes seen before anything was saved.
    EXPECT_EQ(call(Method::delete_, "/contacts/v1/delete-all/").status, 200);
    EXPECT_EQ(call(Method::get, "/contacts/v1/devices-contacts/").body,
              Json({{"data", Json::array()}}));
    EXPECT_EQ(call(Method::get, "/contacts/v1/combined-contacts/").body, Json({{"data", nullptr}}));
}

TEST_F(ContactsService, DetectionNamesTheOwnersOfMainContacts) {
    // kim's main phone and email are the values that detection looks up.
    make_account("kim", "kim@example.com", "+447700900555");
    // Each sent value maps to the username that owns it, or to null. The email matches regardless
    // of case, so KIM@ finds kim, but the answer keys keep the text exactly as it was sent.
    const auto answer = call(Method::post, "/contacts/v1/detect-user/",
                             {{"phones", {"+447700900555", "+447700900999"}},
                              {"emails", {"KIM@example.com", "nobody@example.com"}}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.body,
              Json({{"phones", {{"+447700900555", "kim"}, {"+447700900999", nullptr}}},
                    {"emails", {{"KIM@example.com", "kim"}, {"nobody@example.com", nullptr}}}}));
    // phones must be an array; a single string is refused with 400.
    EXPECT_EQ(call(Method::post, "/contacts/v1/detect-user/", {{"phones", "+4477"}}).status, 400);
}

TEST_F(ContactsService, GlobalSearchFindsUsersByNamePart) {
    // The phone strings are empty because these accounts exist only to be found by name.
    make_account("kimberly", "kb@example.com", "");
    make_account("joakim", "jo@example.com", "");
    const auto names = [&](const std::string& term) {
        // The term goes into the query without encoding, which works because the terms used here
        // are plain letters.
        const auto answer = call(Method::get, "/user/v1/global-search/?search_term=" + term);
        std::vector<std::string> found;
        for (const auto& user : answer.body["data"]) {
            found.push_back(user["username"]);
        }
        return found;
    };
    // KIM matches inside both names regardless of case, and the answer comes in this order, joakim
    // before kimberly.
    EXPECT_EQ(names("KIM"), (std::vector<std::string>{"joakim", "kimberly"}));
    // An empty term finds nobody rather than everyone.
    EXPECT_TRUE(names("").empty());
    const auto profile = call(Method::get, "/user/v1/global-search/?search_term=joakim").body;
    EXPECT_EQ(profile["data"][0]["main_email"], "jo@example.com");
    // A known user without a digital ID answers an empty array, while an unknown username answers
    // 404.
    EXPECT_EQ(call(Method::get, "/user/v1/joakim/digital-id/").body, Json::array());
    EXPECT_EQ(call(Method::get, "/user/v1/nobody/digital-id/").status, 404);
}

TEST_F(ContactsService, BlockingIsPerUserAndSearchable) {
    // These sign-ins only make the accounts exist so they can be blocked; the returned tokens are
    // unused.
    sign_in("bob");
    sign_in("bella");
    const auto is_blocked = [&](const std::string& name) {
        return call(Method::get, "/blocked-users/v1/is-blocked/" + name + "/").body["is_blocked"];
    };
    EXPECT_EQ(is_blocked("bob"), false);
    EXPECT_EQ(call(Method::post, "/blocked-users/v1/add/", {{"blocked", "bob"}}).status, 200);
    EXPECT_EQ(call(Method::post, "/blocked-users/v1/add/", {{"blocked", "bella"}}).status, 200);
    // Blocking bob a second time still answers 200 and adds no duplicate, as the count of two
    // further down shows.
    EXPECT_EQ(call(Method::post, "/blocked-users/v1/add/", {{"blocked", "bob"}}).status, 200);
    // Ann blocking herself is refused with 400, and an unknown name with 404.
    EXPECT_EQ(call(Method::post, "/blocked-users/v1/add/", {{"blocked", "ann"}}).status, 400);
    EXPECT_EQ(call(Method::post, "/blocked-users/v1/add/", {{"blocked", "nobody"}}).status, 404);
    EXPECT_EQ(is_blocked("bob"), true);

    const auto all = call(Method::get, "/blocked-users/v1/all/").body;
    ASSERT_EQ(all.size(), 2U) << all;
    // creation_datetime is a string in UTC, ending in Z.
    EXPECT_TRUE(all[0]["creation_datetime"].get<std::string>().ends_with("Z"));
    // The search matches part of the blocked name regardless of case, so BEL finds bella only.
    const auto found = call(Method::get, "/blocked-users/v1/search/?search_term=BEL").body;
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0]["blocked"], "bella");

    EXPECT_EQ(call(Method::delete_, "/blocked-users/v1/bob/delete/").status, 200);
    // A second delete of bob finds nothing and answers 404.
    EXPECT_EQ(call(Method::delete_, "/blocked-users/v1/bob/delete/").status, 404);
    EXPECT_EQ(is_blocked("bob"), false);
    // After delete-all the list reads as an empty array, not null.
    EXPECT_EQ(call(Method::delete_, "/blocked-users/v1/delete-all/").status, 200);
    EXPECT_EQ(call(Method::get, "/blocked-users/v1/all/").body, Json::array());
}

}  // namespace
}  // namespace corvexa::devserver
