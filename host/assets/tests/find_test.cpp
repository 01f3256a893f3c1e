/*
 * Checks that find() returns an asset only for a path exactly equal to one of a table's keys, on
 * the fixture table, the embedded table, an empty table and a memory table. near_misses derives
 * paths one small edit away from a key. expect_exact_matches_only first asserts that the table's
 * paths are distinct. It then requires each key to find its own Asset, and each near miss to find
 * nothing, or, when the miss is itself a key, the asset with that path. The last tests check
 * has_start_page on the same kinds of tables.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "corvexa/assets/embedded_table.hpp"
#include "corvexa/assets/table.hpp"
#include "memory_table.hpp"
#include "test_tables.hpp"

namespace corvexa::assets {
namespace {

// Paths near a key that are not that key: only an exact match may be found.
std::vector<std::string> near_misses(const std::string& key) {
    // The NUL is built with std::string(1, '\0') because appending a "\0" literal would add
    // nothing, the literal being read only up to its terminator.
    std::vector<std::string> misses{key + "/", key + "?", "/" + key, key + std::string(1, '\0')};
    if (!key.empty()) {
        misses.push_back(key.substr(0, key.size() - 1));
        misses.push_back(key.substr(1));
        std::string changed = key;
        // XOR with 0x20 flips the case of an ASCII letter, so "/a.js" becomes "/a.jS"; for a
        // non-letter it just changes the byte.
        changed.back() = static_cast<char>(changed.back() ^ 0x20);
        misses.push_back(changed);
        changed = key;
        // Flipping the low bit turns a leading '/' (0x2F) into '.' (0x2E).
        changed.front() = static_cast<char>(changed.front() ^ 0x01);
        misses.push_back(changed);
    }
    // Adds prefixes of lengths 1, 4, 7, … that are shorter than the key minus one byte, which is
    // already added above; for "/index.html" (11 bytes) these are lengths 1, 4 and 7.
    for (std::size_t length = 1; length + 1 < key.size(); length += 3) {
        misses.push_back(key.substr(0, length));
    }
    return misses;
}

void expect_exact_matches_only(const Table& table) {
    // The set does two jobs: it detects duplicate paths, and it tells which near misses are real
    // keys of their own, as when both "/a" and "/a/" are in the table.
    std::set<std::string, std::less<>> keys;
    for (const Asset& asset : table.assets) {
        keys.emplace(asset.path);
    }
    ASSERT_EQ(keys.size(), table.assets.size()) << "duplicate paths in the table";
    for (const Asset& asset : table.assets) {
        const std::string key(asset.path);
        // Compares addresses, so the hit must be the table's own element and not merely an asset
        // with an equal path.
        EXPECT_EQ(find(table, key), &asset) << key;
        for (const std::string& miss : near_misses(key)) {
            const Asset* found = find(table, miss);
            if (keys.contains(miss)) {
                ASSERT_NE(found, nullptr) << miss;
                EXPECT_EQ(found->path, miss);
            } else {
                EXPECT_EQ(found, nullptr) << "found '" << miss << "' near '" << key << "'";
            }
        }
    }
    // Fixed probes that hold for any table: the empty path, the root and a path no table here
    // contains.
    EXPECT_EQ(find(table, ""), nullptr);
    EXPECT_EQ(find(table, "/"), nullptr);
    EXPECT_EQ(find(table, "/does/not/exist.js"), nullptr);
}

TEST(Find, FixtureTableMatchesExactPathsOnly) {
    const Table& table = test::fixture_table();
    ASSERT_FALSE(table.assets.empty());
    expect_exact_matches_only(table);
    EXPECT_NE(find(table, "/nn/vocabulary.json"), nullptr);
    EXPECT_EQ(find(table, "/nn/vocabulary"), nullptr);
    EXPECT_EQ(find(table, "/nn/vocabulary.jso"), nullptr);
    EXPECT_EQ(find(table, "/nn/vocabulary.jsoN"), nullptr);
    EXPECT_EQ(find(table, "/nn/vocabulary.json/"), nullptr);
    EXPECT_EQ(find(table, "/NN/vocabulary.json"), nullptr);
    EXPECT_EQ(find(table, "nn/vocabulary.json"), nullptr);
}

TEST(Find, EmbeddedTableMatchesExactPathsOnly) {
    expect_exact_matches_only(embedded_table());
}

TEST(Find, EmptyTableFindsNothing) {
    const Table empty{};
    EXPECT_EQ(find(empty, "/index.html"), nullptr);
    EXPECT_EQ(find(empty, ""), nullptr);
    EXPECT_FALSE(has_start_page(empty));
}

TEST(Find, StartPageCheck) {
    EXPECT_TRUE(has_start_page(test::fixture_table()));
    EXPECT_TRUE(has_start_page(embedded_table()));
    const test::MemoryTable without_start_page{
        {{.path = "/app.js", .content = "x"}, {.path = "/index.htm", .content = "<p>"}}};
    // The only page here is "/index.htm", so has_start_page must not accept a near match of the
    // start page's path.
    EXPECT_FALSE(has_start_page(without_start_page.table()));
}

}  // namespace
}  // namespace corvexa::assets
