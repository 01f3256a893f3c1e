/*
 * Tests the key that seals stored values. The key is created once as an owner-only file of 32
 * bytes and is loaded on later calls. The store's folder and database file are owner-only too. A
 * key file that is missing, or of any size other than 32, counts as a lost key: the store starts
 * empty under a freshly made key and logs one error.
 */
#include "store/at_rest_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "crypto/bytes.h"
#include "store/durable_file.h"
#include "store/sync_store.h"
#include "store_test_support.h"

namespace corvexa::store {
namespace {

using testing::CapturedLogs;
using testing::TempDir;

// Copies the key into a byte vector so keys from separate loads can be compared by value.
crypto::Bytes key_bytes(const AtRestKey& key) {
    return {key.bytes().begin(), key.bytes().end()};
}

mode_t permission_bits(const std::filesystem::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits, so the
    // result compares directly with 0600 or 0700.
    return info.st_mode & 07777;
}

TEST(AtRestKey, IsCreatedOnceOwnerOnlyAndLoadedAfterwards) {
    TempDir dir;
    const mode_t previous_umask = ::umask(0);  // the file must be 0600 whatever the umask
    const AtRestKey created = AtRestKey::load_or_create(dir.path());
    ::umask(previous_umask);

    EXPECT_TRUE(created.newly_created());
    EXPECT_EQ(permission_bits(dir.path() / kKeyFileName), 0600U);
    EXPECT_EQ(std::filesystem::file_size(dir.path() / kKeyFileName), 32U);

    const AtRestKey loaded = AtRestKey::load_or_create(dir.path());
    EXPECT_FALSE(loaded.newly_created());
    EXPECT_EQ(key_bytes(loaded), key_bytes(created));
}

TEST(AtRestKey, TheStoreFilesAreOwnerOnlyToo) {
    TempDir dir;
    const std::filesystem::path data_dir = dir.path() / "nested" / "data";
    {
        SyncStore store(data_dir);
        store.set(Record::Settings, "stored_settings_theme", "dark");
    }
    EXPECT_EQ(permission_bits(data_dir), 0700U);
    EXPECT_EQ(permission_bits(data_dir / kDatabaseFileName), 0600U);
}

TEST(AtRestKey, AKeyFileOfTheWrongSizeIsALostKeyAndTheStoreStartsEmpty) {
    // The sizes cover empty, short, one off on each side of 32 and double; each one must be
    // rejected.
    for (const std::size_t size : {0, 16, 31, 33, 64}) {
        TempDir dir;
        crypto::Bytes old_key;
        {
            SyncStore store(dir.path());
            store.set(Record::Account, "stored_account_username", "ann");
            // The old key is read while the first store still exists, so the test can later show
            // it was replaced.
            old_key = key_bytes(AtRestKey::load_or_create(dir.path()));
        }
        std::filesystem::remove(dir.path() / kKeyFileName);
        ASSERT_TRUE(create_file_exclusively(dir.path() / kKeyFileName, crypto::Bytes(size, 7)));

        CapturedLogs logs;
        SyncStore store(dir.path());
        EXPECT_TRUE(store.keys().empty()) << size;
        EXPECT_EQ(std::filesystem::file_size(dir.path() / kKeyFileName), 32U) << size;
        EXPECT_EQ(permission_bits(dir.path() / kKeyFileName), 0600U) << size;
        // The key loaded after the reopen differs from the one that sealed "ann", so that value
        // cannot be read back, which is why keys() is empty.
        EXPECT_NE(key_bytes(AtRestKey::load_or_create(dir.path())), old_key) << size;
        EXPECT_EQ(logs.errors,
                  std::vector<std::string>{"Store key unusable; the store starts empty|"});

        // The store stays usable under the new key.
        store.set(Record::Account, "stored_account_username", "bob");
        EXPECT_EQ(store.get(Record::Account, "stored_account_username"), "bob");
    }
}

// Deleting only the key file, with the database left in place, is enough for every earlier value
// to be dropped.
TEST(AtRestKey, AMissingKeyFileClearsValuesSealedUnderTheLostKey) {
    TempDir dir;
    {
        SyncStore store(dir.path());
        store.set(Record::Account, "stored_account_username", "ann");
    }
    std::filesystem::remove(dir.path() / kKeyFileName);

    SyncStore store(dir.path());
    EXPECT_TRUE(store.keys().empty());
}

}  // namespace
}  // namespace corvexa::store
