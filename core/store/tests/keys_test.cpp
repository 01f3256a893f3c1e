/*
 * Tests the store's naming tables. Each record has a distinct name that maps back to the record,
 * and the key builders produce the expected stored key names. The secret-key check accepts the
 * account's three tokens and its private key, and rejects the public key, the username, and a
 * token name under another record.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "store/keys.h"
#include "store/record.h"
#include "store/secret_keys.h"

namespace corvexa::store {
namespace {

TEST(Records, NamesAreDistinctAndMapBothWays) {
    std::set<std::string_view> names;
    // For every entry of kRecordNames, converting the record to its name and back must give the
    // same record.
    for (const auto& [record, name] : kRecordNames) {
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(record_from_name(record_name(record)), record) << name;
    }
    EXPECT_EQ(record_name(Record::SystemData), "storedSystemData");
    // The lookup is case-sensitive: a lowercased name finds no record, and neither does the empty
    // name.
    EXPECT_FALSE(record_from_name("storedsettings"));
    EXPECT_FALSE(record_from_name(""));
}

TEST(KeyPatterns, BuildTheStoredKeyNames) {
    using namespace keys;
    // Each builder joins a fixed prefix, the ids and a suffix for the part. For example,
    // blog_post_key("3", "9", Comments) gives "stored_blogs_blog_3_post_9_comments", and event_key
    // without a part gives the bare event key.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {chat_key("42", ChatPart::Messages), "stored_chats_chat_42_messages"},
        {chat_key("42", ChatPart::ParticipantsInvited),
         "stored_chats_chat_42_participants_invited"},
        {chat_key("7", ChatPart::CallParticipants), "stored_chats_chat_7_call_participants"},
        {chat_key("7", ChatPart::UnreadMessagesCount), "stored_chats_chat_7_unread_messages_count"},
        {chat_key("7", ChatPart::GalleryAudios), "stored_chats_chat_7_gallery_audios"},
        {chat_key("7", ChatPart::Draft), "stored_chats_chat_7_draft"},
        {chat_key("7", ChatPart::EarlierKeys), "stored_chats_chat_7_earlier_keys"},
        {account_user_key("ann"), "stored_account_user_ann"},
        {account_user_digital_id_key("ann"), "stored_account_user_ann_digital_id"},
        {blog_key("3", BlogPart::Subscribers), "stored_blogs_blog_3_subscribers"},
        {blog_post_key("3", "9", PostPart::Comments), "stored_blogs_blog_3_post_9_comments"},
        {events_date_key("2024-05-01", EventsCalendar::Public),
         "stored_events_date_2024-05-01_public"},
        {events_date_key("2024-05-01", EventsCalendar::Private),
         "stored_events_date_2024-05-01_private"},
        {event_key("11"), "stored_events_event_11"},
        {event_key("11", EventPart::ParticipantsInvited),
         "stored_events_event_11_participants_invited"},
    };
    for (const auto& [built, expected] : cases) {
        EXPECT_EQ(built, expected);
    }
}

TEST(SecretKeys, OnlyTheTokensAndThePrivateKeyOfTheAccount) {
    // The static_assert shows that is_secret_key can be evaluated at compile time on these key
    // constants.
    static_assert(is_secret_key(Record::Account, keys::account::kAccessToken));
    EXPECT_TRUE(is_secret_key(Record::Account, keys::account::kRefreshToken));
    EXPECT_TRUE(is_secret_key(Record::Account, keys::account::kEnterpriseToken));
    EXPECT_TRUE(is_secret_key(Record::Account, keys::account::kPrivateKey));
    EXPECT_FALSE(is_secret_key(Record::Account, keys::account::kPublicKey));
    EXPECT_FALSE(is_secret_key(Record::Account, keys::account::kUsername));
    // The record counts as well as the key: the access-token name under Settings is not secret.
    EXPECT_FALSE(is_secret_key(Record::Settings, keys::account::kAccessToken));
}

}  // namespace
}  // namespace corvexa::store
