// Reads that meet a value the store cannot use: one that does not decrypt (the whole store is
// cleared and the read fails) and one that decrypts to something that is not JSON (null, and
// the session must end).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "crypto/aes_gcm.h"
#include "crypto/random.h"
#include "store/at_rest_key.h"
#include "store/durable_file.h"
#include "store/keys.h"
#include "store/store_error.h"
#include "store/sync_store.h"
#include "store_test_support.h"

namespace corvexa::store {
namespace {

using nlohmann::json;
using testing::CapturedLogs;
using testing::RawDatabase;
using testing::TempDir;

// The raw record name under which the store keeps Record::Account rows, used when editing the
// database directly through RawDatabase.
constexpr std::string_view kAccount = "storedAccount";
constexpr std::string_view kTokenKey = keys::account::kAccessToken;

const StoreKey kToken{Record::Account, std::string(kTokenKey)};

struct Tamper {
    const char* name;
    // Changes the data folder while no store is open; returns the entry to read afterwards.
    std::function<StoreKey(const std::filesystem::path& data_dir)> apply;
};

// Lets gtest print a parameter by its name rather than as raw bytes when a case fails.
void PrintTo(const Tamper& tamper, std::ostream* out) {
    *out << tamper.name;
}

// A fresh random 32-byte key file replaces the old one, so every value sealed earlier stops
// authenticating although its bytes are untouched.
void replace_key_file(const std::filesystem::path& data_dir) {
    std::filesystem::remove(data_dir / kKeyFileName);
    ASSERT_TRUE(create_file_exclusively(data_dir / kKeyFileName, crypto::random_bytes(32)));
}

// Reads the token's sealed bytes straight from the table, lets the caller change them, and writes
// them back under the same record and key.
void change_token_row(const std::filesystem::path& data_dir,
                      const std::function<void(crypto::Bytes&)>& change) {
    RawDatabase raw(data_dir);
    auto value = raw.table.find(kAccount, kTokenKey).value();
    change(value);
    raw.table.put(kAccount, kTokenKey, value);
}

const std::vector<Tamper> kTampers = {
    {"value under another at-rest key",
     [](const auto& dir) {
         replace_key_file(dir);
         return kToken;
     }},
    {"altered nonce byte",
     [](const auto& dir) {
         // Stored bytes are nonce, ciphertext and tag in that order, so the first byte lies in the
         // nonce, the byte at kGcmNonceSize + 1 in the ciphertext and the last byte in the tag.
         change_token_row(dir, [](crypto::Bytes& value) { value.front() ^= 0x01U; });
         return kToken;
     }},
    {"altered ciphertext byte",
     [](const auto& dir) {
         change_token_row(
             dir, [](crypto::Bytes& value) { value.at(crypto::kGcmNonceSize + 1) ^= 0x01U; });
         return kToken;
     }},
    {"altered tag byte",
     [](const auto& dir) {
         change_token_row(dir, [](crypto::Bytes& value) { value.back() ^= 0x80U; });
         return kToken;
     }},
    {"truncated value",
     [](const auto& dir) {
         change_token_row(dir, [](crypto::Bytes& value) { value.resize(10); });
         return kToken;
     }},
    {"value moved to another key",
     [](const auto& dir) {
         // The bytes stay intact, but they were sealed with the access-token key in their
         // associated data, so opening them under the refresh-token key fails.
         RawDatabase raw(dir);
         raw.table.put(kAccount, keys::account::kRefreshToken,
                       raw.table.find(kAccount, kTokenKey).value());
         return StoreKey{Record::Account, std::string(keys::account::kRefreshToken)};
     }},
    {"value moved to another record",
     [](const auto& dir) {
         // As above, except that the record part of the associated data differs instead of the
         // key.
         RawDatabase raw(dir);
         raw.table.put("storedSettings", kTokenKey, raw.table.find(kAccount, kTokenKey).value());
         return StoreKey{Record::Settings, std::string(kTokenKey)};
     }},
};

class UndecryptableValue : public ::testing::TestWithParam<Tamper> {};

TEST_P(UndecryptableValue, ClearsTheWholeStoreAndFailsTheRead) {
    TempDir dir;
    {
        // This store is closed at the end of the block, so the tampering works on files that no
        // store holds open.
        SyncStore store(dir.path());
        store.set(Record::Account, kTokenKey, "token-value");
        store.set(Record::Account, keys::account::kUsername, "ann");
        // Entries in two records besides the token let the test see that the clear reaches beyond
        // the one bad entry.
        store.set(Record::Chats, keys::chats::kPersonal, json::array({1, 2}));
    }
    const StoreKey read = GetParam().apply(dir.path());

    SyncStore store(dir.path());
    CapturedLogs logs;
    // Unlike the not-JSON case below, this read throws instead of returning null.
    EXPECT_THROW((void)store.get(read.record, read.key), UndecryptableValueError);

    // An empty keys() shows that the username and chats entries went too, not only the tampered
    // one.
    EXPECT_TRUE(store.keys().empty());
    ASSERT_EQ(logs.errors.size(), 1U);
    EXPECT_TRUE(logs.errors[0].starts_with("Error decrypting value|")) << logs.errors[0];
    // The error is logged once, with its fixed prefix, and the plaintext never appears in it.
    EXPECT_EQ(logs.errors[0].find("token-value"), std::string::npos);
    // Later reads find nothing; the store keeps working.
    EXPECT_TRUE(store.get(Record::Account, keys::account::kUsername).is_null());
    // After the clear, writes and reads work on the same open store without reopening it.
    store.set(Record::Account, keys::account::kUsername, "bob");
    EXPECT_EQ(store.get(Record::Account, keys::account::kUsername), "bob");
}

// gtest names allow only letters, digits and underscores, so "value under another at-rest key"
// becomes "value_under_another_at_rest_key".
INSTANTIATE_TEST_SUITE_P(Tampers, UndecryptableValue, ::testing::ValuesIn(kTampers),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
                             }
                             return name;
                         });

TEST(DecryptedValueNotJson, ReadsAsNullAndEndsTheSession) {
    using namespace std::string_literals;
    // The "s" suffix keeps the embedded NUL and the bytes after it; a plain literal would stop at
    // the NUL and leave the valid text "[1,2]". "\xff\xfe" is not UTF-8, and "\xc0\xaf" is an
    // overlong encoding.
    const std::vector<std::string> not_json = {
        "not json at all", "", "{\"a\":", "\"\xff\xfe\"", "\"\xc0\xaf\"", "[1,2]\0garbage"s,
        // Nested far deeper than anything the core writes: refused before it is parsed.
        std::string(100'000, '[') + std::string(100'000, ']')};
    for (const std::string& text : not_json) {
        TempDir dir;
        {
            SyncStore store(dir.path());
            store.set(Record::Account, keys::account::kUsername, "ann");
        }
        // Seals the text under the store's own key for the token row, so it authenticates and only
        // the JSON step fails.
        testing::write_sealed_text(dir.path(), kAccount, kTokenKey, text);

        SyncStore store(dir.path());
        int session_ends = 0;
        store.set_session_end_handler([&] { ++session_ends; });
        CapturedLogs logs;

        // substr(0, 40) keeps the 200,000-character nesting case from flooding the failure
        // message.
        EXPECT_TRUE(store.get(Record::Account, kTokenKey).is_null()) << text.substr(0, 40);
        EXPECT_EQ(session_ends, 1) << text.substr(0, 40);
        // The debug message is checked only where debug logging exists, while the error log must
        // stay empty in every build.
        if (debug_log_enabled()) {  // never in a production build
            ASSERT_EQ(logs.debug.size(), 1U) << text;
            EXPECT_TRUE(logs.debug[0].starts_with("Error parsing JSON from decrypted data:|"));
        }
        EXPECT_TRUE(logs.errors.empty());
        // The store is not cleared for this.
        EXPECT_EQ(store.get(Record::Account, keys::account::kUsername), "ann") << text;
    }
}

}  // namespace
}  // namespace corvexa::store
