/*
 * Checks that decrypt_items decrypts each record's content with the chat key taken from that
 * record's own specific_key map. It uses a key pair stored in a temporary store, and leaves
 * undecryptable records encrypted.
 */
#include "messages/decrypt_items.h"

#include <gtest/gtest.h>

#include "crypto/random.h"
#include "keys/key_pair.h"
#include "keys/specific_key.h"
#include "keys/stored_key_pair.h"
#include "messages/secure_content.h"
#include "net_test_support.h"

namespace corvexa::messages {
namespace {

using net::testing::run_on_loop;
using nlohmann::json;

TEST(DecryptItems, EachRecordWithTheKeyOfItsOwnMap) {
    net::testing::TempDir dir;
    store::Store store{dir.path()};
    ThreadPool pool{1};
    EventLoop loop;
    // The pair is stored so that decrypt_items can find its private key in the store when it reads
    // the maps.
    const keys::KeyPairTexts pair = run_on_loop(loop, keys::create_key_pair(pool));
    run_on_loop(loop, keys::store_key_pair(store, pair));

    const crypto::Bytes first_key = crypto::random_bytes(32);
    const crypto::Bytes second_key = crypto::random_bytes(32);
    const crypto::Bytes strangers_key = crypto::random_bytes(32);
    // Each map wraps its chat key for this pair's public key only.
    const json first_map = keys::key_map_for(first_key, json::array({pair.public_jwk}));
    // A map given as text selects the same entry.
    const json second_map = keys::key_map_for(second_key, json::array({pair.public_jwk})).dump();
    // The records use different keys, and one is plain while another has a map with no entry for
    // this pair, so each record must be decrypted on its own.
    const json records = json::array({
        {{"message_id", 1},
         {"specific_key", first_map},
         {"content", encrypt_content({{"text", "one"}}, first_key)}},
        {{"message_id", 2},
         {"specific_key", second_map},
         {"content", encrypt_content({{"text", "two"}}, second_key)}},
        {{"message_id", 3}, {"content", {{"text", "plain"}}}},
        {{"message_id", 4},
         {"specific_key", {{"someone-else", "AAAA"}}},
         {"content", encrypt_content({{"text", "hidden"}}, strangers_key)}},
    });
    const json decrypted = run_on_loop(loop, decrypt_items(store, pool, records));
    EXPECT_EQ(decrypted[0]["content"], (json{{"text", "one"}}));
    EXPECT_EQ(decrypted[1]["content"], (json{{"text", "two"}}));
    EXPECT_EQ(decrypted[2]["content"], (json{{"text", "plain"}}));
    // The record with no usable entry keeps its encrypted content instead of failing the whole
    // call.
    EXPECT_TRUE(is_encrypted(decrypted[3]["content"]));
    loop.stop();
}

}  // namespace
}  // namespace corvexa::messages
