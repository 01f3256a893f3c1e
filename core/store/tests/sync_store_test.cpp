/*
 * Tests SyncStore against a real database file in a temporary folder. Values survive a reopen
 * unchanged, and each write is sealed afresh, so equal values give different bytes and no
 * plaintext. Reads and removals of absent keys commit nothing. RawDatabase opens a second
 * connection to the same file: its data_version shows whether the store committed, and its table
 * exposes the raw rows.
 */
#include "store/sync_store.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "store/keys.h"
#include "store_test_support.h"

namespace corvexa::store {
namespace {

using nlohmann::json;
using testing::RawDatabase;
using testing::TempDir;

// The store is held in an optional so reopen can destroy it, closing the file, before a new store
// opens the same folder. dir_ is declared first, so it outlives the store.
class SyncStoreTest : public ::testing::Test {
  protected:
    TempDir dir_;
    std::optional<SyncStore> store_{std::in_place, dir_.path()};

    void reopen() {
        store_.reset();
        store_.emplace(dir_.path());
    }
};

TEST_F(SyncStoreTest, ValuesReadBackEqualToWhatWasWrittenAfterReopening) {
    struct Case {
        const char* name;
        json value;
    };
    // The cases include -9007199254740993, whose magnitude is one past 2^53 and which a double
    // cannot hold exactly. They also include multibyte and escaped text, nested containers and
    // null, so any lossy encoding would show.
    const std::vector<Case> cases = {
        {"true", true},
        {"false", false},
        {"integer", 42},
        {"negative large integer", -9007199254740993LL},
        {"fraction", 0.125},
        {"empty text", ""},
        {"unicode text", "Привет, 世界 \U0001F600 \"quoted\" \\ \n"},
        {"list", json::array({1, "two", nullptr, false})},
        {"empty list", json::array()},
        {"nested object",
         json{{"chat_id", 7}, {"members", {{{"name", "Zoë"}}, {{"name", "Ann"}}}}, {"x", {}}}},
        {"null", nullptr},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        store_->set(Record::Chats, "stored_chats_case_" + std::to_string(i), cases[i].value);
    }
    reopen();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(store_->get(Record::Chats, "stored_chats_case_" + std::to_string(i)),
                  cases[i].value)
            << cases[i].name;
    }
}

TEST_F(SyncStoreTest, TheSameValueWrittenTwiceIsStoredAsDifferentBytes) {
    RawDatabase raw(dir_.path());
    const std::string value = "same text";
    store_->set(Record::Settings, keys::settings::kTheme, value);
    // find reads the stored bytes directly, with the record given by its name.
    const auto first = raw.table.find("storedSettings", keys::settings::kTheme);
    store_->set(Record::Settings, keys::settings::kTheme, value);
    const auto second = raw.table.find("storedSettings", keys::settings::kTheme);

    ASSERT_TRUE(first && second);
    // Equal plaintexts must give unequal stored bytes, so one stored value cannot be matched
    // against another.
    EXPECT_NE(*first, *second);
    // Nothing of the plain text reaches the file.
    const std::string stored(first->begin(), first->end());
    EXPECT_EQ(stored.find(value), std::string::npos);
}

TEST_F(SyncStoreTest, ReadingAnAbsentKeyGivesNullAndWritesNothing) {
    RawDatabase raw(dir_.path());
    store_->set(Record::Account, keys::account::kUsername, "ann");
    // The second connection's data_version changes only when another connection commits, so an
    // unchanged number shows that the reads below committed nothing.
    const long version = raw.data_version();

    EXPECT_TRUE(
        store_->get(Record::Events, keys::events::kUrgent).is_null());  // record never written
    EXPECT_TRUE(store_->get(Record::Account, keys::account::kProfile).is_null());
    EXPECT_EQ(raw.data_version(), version);

    // The probe does see a write by the store's connection.
    store_->set(Record::Account, keys::account::kProfile, json::object());
    EXPECT_NE(raw.data_version(), version);
}

TEST_F(SyncStoreTest, RemovingAnAbsentKeyWritesNothing) {
    RawDatabase raw(dir_.path());
    store_->set(Record::Chats, keys::chats::kPersonal, json::array());
    const long version = raw.data_version();

    // remove returns false when there was nothing to delete, both for an absent key and for a
    // record that was never written.
    EXPECT_FALSE(store_->remove(Record::Chats, keys::chats::kPublic));
    EXPECT_FALSE(store_->remove(Record::Blogs, keys::blogs::kExplore));
    EXPECT_EQ(raw.data_version(), version);

    EXPECT_TRUE(store_->remove(Record::Chats, keys::chats::kPersonal));
    EXPECT_NE(raw.data_version(), version);
    EXPECT_TRUE(store_->get(Record::Chats, keys::chats::kPersonal).is_null());
}

// Entries are keyed by the pair of record and key, not by the key alone.
TEST_F(SyncStoreTest, TheSameKeyInTwoRecordsIsTwoEntries) {
    store_->set(Record::Chats, "stored_shared", 1);
    store_->set(Record::Blogs, "stored_shared", 2);
    EXPECT_EQ(store_->get(Record::Chats, "stored_shared"), 1);
    EXPECT_EQ(store_->get(Record::Blogs, "stored_shared"), 2);
}

TEST_F(SyncStoreTest, ClearRecordRemovesOnlyThatRecordAndKeysListsTheRest) {
    store_->set(Record::Chats, keys::chats::kPersonal, json::array());
    store_->set(Record::Chats, keys::chat_key("5", keys::ChatPart::Messages), json::array());
    store_->set(Record::Account, keys::account::kUsername, "ann");
    store_->set(Record::Settings, keys::settings::kTheme, "dark");

    store_->clear_record(Record::Chats);

    // keys() lists what remains, here Account before Settings, as this test requires.
    EXPECT_EQ(store_->keys(),
              (std::vector<StoreKey>{{Record::Account, std::string(keys::account::kUsername)},
                                     {Record::Settings, std::string(keys::settings::kTheme)}}));
    store_->clear();
    EXPECT_TRUE(store_->keys().empty());
}

TEST_F(SyncStoreTest, KeysSkipsRowsOfUnknownRecordsWhichClearStillRemoves) {
    RawDatabase raw(dir_.path());
    // The row is under a record name the store does not know. keys() cannot map it to a Record and
    // leaves it out, yet clear() still deletes it, leaving the raw table empty.
    raw.table.put("storedSomethingNewer", "stored_x", crypto::Bytes{1, 2, 3});
    store_->set(Record::Wallet, "stored_wallet_x", 1);

    EXPECT_EQ(store_->keys(), (std::vector<StoreKey>{{Record::Wallet, "stored_wallet_x"}}));
    store_->clear();
    EXPECT_TRUE(raw.table.list_keys().empty());
}

}  // namespace
}  // namespace corvexa::store

namespace corvexa::store {
namespace {

// The data folder holds the store and its key file: only its owner may look inside, also when
// a host or a shell made it earlier with the umask's wider mode.
TEST(DataFolder, IsOwnerOnlyWhetherNewOrMadeEarlierWithAWiderMode) {
    namespace fs = std::filesystem;
    testing::TempDir dir;
    // The first folder already exists with mode 0755 when the store opens it. The second, with its
    // parent, does not exist yet. Both must end as 0700.
    const fs::path made_earlier = dir.path() / "made-earlier";
    fs::create_directories(made_earlier);
    fs::permissions(made_earlier, fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    const fs::path new_folder = dir.path() / "parent" / "new";
    // Opening and at once closing a store is enough for the folder mode to be set.
    for (const fs::path& folder : {made_earlier, new_folder}) {
        { SyncStore store(folder); }
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all)
            << folder;
    }
}

}  // namespace
}  // namespace corvexa::store
