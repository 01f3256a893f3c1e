/*
 * Tests build_perfect_hash and its lookup helpers on named key sets chosen to stress the hash. The
 * sets cover no keys, few keys, an empty key, many numbered keys, long shared prefixes and
 * suffixes, keys nested as prefixes, and keys that differ only in their last byte. For each set,
 * every key index must sit in exactly one slot, there must be bucket_count_for(n) displacements,
 * and slot_for must map each key back to its own slot. Separate tests check that duplicates are
 * rejected and that hash_key changes with the seed, the length and every byte.
 */
#include "corvexa/asset_table/perfect_hash.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

namespace corvexa::asset_table {
namespace {

struct KeySet {
    std::string name;
    std::vector<std::string> keys;
};

// numbered(3, "/f-", ".js") gives "/f-0.js", "/f-1.js" and "/f-2.js".
std::vector<std::string> numbered(std::size_t count, const std::string& prefix,
                                  const std::string& suffix) {
    std::vector<std::string> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        keys.push_back(prefix);
        keys.back().append(std::to_string(i)).append(suffix);
    }
    return keys;
}

std::vector<KeySet> key_sets() {
    const std::string long_prefix = "/assets/" + std::string(300, 'a') + "/chunk-";
    std::vector<std::string> nested;  // every key a prefix of the next
    // Produces "/a", "/a/", "/a/a", "/a/a/", … for lengths 2 to 198, which makes 198 keys.
    for (std::string key = "/a"; key.size() < 200; key += "/a") {
        nested.push_back(key);
        nested.push_back(key + "/");
    }
    // Differ only in their last byte, NUL included.
    std::vector<std::string> last_byte(256, "/assets/index-abcdef0123456789.js");
    // 256 keys, one for each byte value appended to the same base.
    for (std::size_t byte = 0; byte < last_byte.size(); ++byte) {
        last_byte[byte].push_back(static_cast<char>(byte));
    }
    return {
        {"empty", {}},
        {"one", {"/index.html"}},
        {"two", {"/index.html", "/favicon.ico"}},
        {"empty key among others", {"", "/", "/index.html"}},
        {"thousand paths", numbered(1000, "/assets/file-", ".js")},
        {"long common prefix", numbered(2000, long_prefix, "")},
        {"long common suffix", numbered(1500, "/", std::string(257, 'z') + ".css")},
        {"nested prefixes", nested},
        {"last byte differs", last_byte},
    };
}

// gtest finds PrintTo through argument-dependent lookup and uses it to name the parameter in
// failure messages instead of dumping its bytes.
void PrintTo(const KeySet& set, std::ostream* out) {
    *out << set.name << " (" << set.keys.size() << " keys)";
}

class PerfectHashOverKeySets : public testing::TestWithParam<KeySet> {};

TEST_P(PerfectHashOverKeySets, EveryKeyFindsItsOwnSlot) {
    const std::vector<std::string>& keys = GetParam().keys;
    const std::vector<std::string_view> views(keys.begin(), keys.end());

    const auto hash = build_perfect_hash(views);
    ASSERT_TRUE(hash.has_value());
    ASSERT_EQ(hash->key_of_slot.size(), keys.size());
    // One displacement per bucket, with the bucket count derived from the key count alone.
    EXPECT_EQ(hash->displacements.size(), bucket_count_for(keys.size()));

    // Sorting the slot table and comparing it with 0..n-1 proves a permutation: no key missing and
    // none placed twice.
    std::vector<std::size_t> seen = hash->key_of_slot;
    std::ranges::sort(seen);
    std::vector<std::size_t> all(keys.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    EXPECT_EQ(seen, all) << "slots must hold every key exactly once";

    for (std::size_t slot = 0; slot < keys.size(); ++slot) {
        const std::string& key = keys[hash->key_of_slot[slot]];
        EXPECT_EQ(slot_for(key, hash->seed, hash->displacements, keys.size()), slot) << key;
    }
}

// gtest test names may not contain spaces, so the set name is given underscores instead.
INSTANTIATE_TEST_SUITE_P(KeySets, PerfectHashOverKeySets, testing::ValuesIn(key_sets()),
                         [](const testing::TestParamInfo<KeySet>& info) {
                             std::string name = info.param.name;
                             std::ranges::replace(name, ' ', '_');
                             return name;
                         });

TEST(PerfectHash, RejectsDuplicateKeys) {
    const std::vector<std::string_view> keys{"/a.js", "/b.js", "/a.js"};
    EXPECT_FALSE(build_perfect_hash(keys).has_value());
}

TEST(PerfectHash, HashDependsOnSeedLengthAndEveryByte) {
    const std::string key = "/assets/index-abcdef.js";
    EXPECT_NE(hash_key(key, 1), hash_key(key, 2));
    // The explicit length 3 keeps the NUL in the view, so the hash must depend on the length and
    // not stop at a zero byte.
    EXPECT_NE(hash_key("/a", 0), hash_key(std::string_view("/a\0", 3), 0));
    EXPECT_NE(hash_key("", 0), hash_key(std::string_view("\0", 1), 0));
    for (std::size_t i = 0; i < key.size(); ++i) {
        std::string changed = key;
        // Flips the low bit of each byte in turn; every position must change the hash.
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        EXPECT_NE(hash_key(changed, 7), hash_key(key, 7)) << "byte " << i;
    }
}

}  // namespace
}  // namespace corvexa::asset_table
