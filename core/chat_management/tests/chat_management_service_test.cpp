// The chat management service against a scripted service: the safe-sign-in rule for a fetched
// record's safe-mode flag, the owned backgrounds fetched once and stored, the local background
// and the contact picker over the stored matched contacts.
#include <gtest/gtest.h>

#include <mutex>

#include "api_fixture.h"
#include "chat_management/chat_management_service.h"
#include "store/keys/account.h"
#include "store/keys/chats.h"
#include "store/keys/collections.h"

namespace corvexa::chat_management {
namespace {

using net::testing::answer;
using net::testing::ScriptedRequest;
using nlohmann::json;

class ManagementService : public net::testing::ApiFixture {
  protected:
    ManagementService() {
        // The script is shared by both services; health checks always answer 200 and are not
        // recorded, so requests() counts only the service's real API calls.
        primary_script_ = [this](const ScriptedRequest& request) {
            if (request.path() == net::testing::kHealthPath) {
                return answer(200);
            }
            // The mutex guards answers_ and paths_, which both this script and the test body
            // touch.
            const std::scoped_lock lock(mutex_);
            paths_.push_back(request.path());
            const auto found = answers_.find(request.path());
            // Any path not registered through answer_with gets a 404 with no body.
            return found == answers_.end() ? answer(404) : answer(200, found->second.dump());
        };
        secondary_script_ = primary_script_;
        sign_in();
        // The username "me" matches the creator in record() and the user's own entry in the picker
        // test.
        put(store::Record::Account, store::keys::account::kUsername, "me");
    }

    // Paths are given after the "/api-general" prefix, so "/chats/v1/chat/4/" is matched as
    // "/api-general/chats/v1/chat/4/".
    void answer_with(const std::string& path, json body) {
        const std::scoped_lock lock(mutex_);
        answers_["/api-general" + path] = std::move(body);
    }
    // Counts every recorded non-health path since the fixture was built.
    std::size_t requests() {
        const std::scoped_lock lock(mutex_);
        return paths_.size();
    }

    // One worker thread serves both the services bundle and the chat keys.
    ThreadPool pool_{1};
    // The three callbacks are left empty; none of these tests relies on them.
    ManagementServices services_{.api = api_,
                                 .pool = pool_,
                                 .keys = std::make_shared<chats::ChatKeys>(store_, pool_),
                                 .send_removed_notice = {},
                                 .key_replaced = {},
                                 .seen_fingerprints = {}};
    std::mutex mutex_;
    std::map<std::string, json> answers_;
    std::vector<std::string> paths_;
};

// Chat "4", created by the signed-in user and subscribed; only the safe-mode flag varies.
json record(bool safe_mode) {
    return {{"chat_id", "4"},
            {"chat_name", "Walls"},
            {"creator", "me"},
            {"is_public", false},
            {"is_safe_mode", safe_mode},
            {"creation_datetime", 1'700'000'000},
            {"additional_data", {{"is_subscribed", true}}}};
}

TEST_F(ManagementService, ASafeSignInKeepsTheStoredSafeModeFlag) {
    // The service always reports safe mode on, so any false result must come from the stored
    // record or the fallback.
    answer_with("/chats/v1/chat/4/", record(true));
    answer_with("/chats/v1/chat/4/participants/", json::array());
    struct Case {
        std::string name;
        bool safe_login;
        json stored;  // the stored record before the fetch; null: none
        bool shown;
    };
    const std::vector<Case> cases = {
        {"not a safe sign-in: the service's flag", false, record(false), true},
        {"safe sign-in: the stored flag", true, record(false), false},
        {"safe sign-in, nothing stored: false", true, json(), false},
    };
    const std::string info_key = store::keys::chat_key("4", store::keys::ChatPart::Info);
    for (const auto& item : cases) {
        // Each case rewrites both the sign-in flag and the stored record before fetching, so no
        // case inherits the state the previous fetch wrote.
        put(store::Record::Account, store::keys::account::kIsSafeLogin, item.safe_login);
        put(store::Record::Chats, info_key, item.stored);
        const auto shown = run(details(services_, "4", true, {}));
        ASSERT_TRUE(shown.has_value()) << item.name;
        EXPECT_EQ(shown.value().is_safe_mode, item.shown) << item.name;
        // The stored record is checked as well, so the flag written back after the fetch equals
        // the one shown.
        EXPECT_EQ(read(store::Record::Chats, info_key)["is_safe_mode"], item.shown) << item.name;
    }
}

TEST_F(ManagementService, OwnedBackgroundsAreFetchedOnceAndTheBackgroundStaysLocal) {
    // Product 7 has a top-level image, 8 only a nested file link, and 9 neither, so two
    // backgrounds are expected.
    answer_with("/digital_market/v1/products/",
                {{"data", json::array({{{"id", 7}, {"image", "https://cdn.test/sea.jpg"}},
                                       {{"id", 8}, {"files", {{"file", "https://cdn.test/b.jpg"}}}},
                                       {{"id", 9}}})}});
    const auto first = run(customization(services_, "4", {}));
    ASSERT_TRUE(first.has_value());
    // No background has been chosen yet for chat "4".
    EXPECT_EQ(first.value().current, "");
    ASSERT_EQ(first.value().backgrounds.size(), 2U) << "a product without an image is left out";
    EXPECT_EQ(first.value().backgrounds[1].image, "https://cdn.test/b.jpg");

    // Taken after the first fetch, so both set_background and the second customization must add no
    // request.
    const std::size_t before = requests();
    ASSERT_TRUE(run(set_background(services_, "4", "https://cdn.test/sea.jpg")).has_value());
    const auto again = run(customization(services_, "4", {}));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again.value().current, "https://cdn.test/sea.jpg");
    EXPECT_EQ(requests(), before) << "stored backgrounds, and the choice is never sent";
    // An empty choice clears the background back to none.
    ASSERT_TRUE(run(set_background(services_, "4", "")).has_value());
    EXPECT_EQ(run(customization(services_, "4", {})).value().current, "");
}

TEST_F(ManagementService, ThePickerShowsTheStoredMatchedContacts) {
    // Nothing is stored under the matched-contacts key yet.
    const auto none = run(pick_contacts(services_, "", {}));
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none.value().has_contacts);

    put(store::Record::Contacts, store::keys::contacts::kCorvexa,
        json::array({{{"name", "Anna Berg"}, {"username", "anna"}},
                     {{"name", "Ben Ott"}, {"username", "ben"}},
                     {{"name", "Me Myself"}, {"username", "me"}}}));
    // "BER" matches "Anna Berg" regardless of case but not "Ben Ott"; anna can be added because
    // only "ben" is already a member.
    const auto found = run(pick_contacts(services_, "BER", {"ben"}));
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found.value().has_contacts);
    ASSERT_EQ(found.value().contacts.size(), 1U);
    EXPECT_EQ(found.value().contacts[0].username, "anna");
    EXPECT_TRUE(found.value().contacts[0].can_add);
    std::vector<bool> addable;
    for (const auto& contact : run(pick_contacts(services_, "", {"ben"})).value().contacts) {
        addable.push_back(contact.can_add);
    }
    // Unfiltered, the stored order is kept: anna is addable, ben is already a member, and "me" is
    // the signed-in user.
    EXPECT_EQ(addable, (std::vector<bool>{true, false, false}));
    // The picker reads only the store.
    EXPECT_EQ(requests(), 0U);
}

}  // namespace
}  // namespace corvexa::chat_management
