/*
 * Checks that a table and the directory it was generated from hold the same files. Each regular
 * file under the root is keyed as "/" plus its path relative to the root. That key must be found
 * in the table, report the file's size and decompress to the file's exact bytes. The table may
 * then hold no path without a file. The check runs for the embedded UI table and for the fixture
 * table.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "corvexa/assets/decompress.hpp"
#include "corvexa/assets/embedded_table.hpp"
#include "corvexa/assets/table.hpp"
#include "test_tables.hpp"

namespace corvexa::assets {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream input(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

// Every file of `root` is in the table and decompresses to its bytes; the table holds nothing else.
void expect_table_mirrors_directory(const Table& table, const std::filesystem::path& root) {
    ASSERT_TRUE(std::filesystem::is_directory(root))
        << root << " does not exist: build the UI first (cd ui && npm ci && npm run build)";
    std::set<std::string> keys;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        // root/nn/vocabulary.json gives "/nn/vocabulary.json"; generic_string separates components
        // with '/'.
        const std::string key = "/" + entry.path().lexically_relative(root).generic_string();
        keys.insert(key);
        const Asset* asset = find(table, key);
        ASSERT_NE(asset, nullptr) << key << " is not in the table";
        EXPECT_EQ(asset->path, key);
        const std::string original = read_file(entry.path());
        EXPECT_EQ(asset->original_size, original.size()) << key;
        // decompress returns an empty optional for a stream it cannot decode, and the ASSERT stops
        // before that value is used.
        const auto decompressed = decompress(*asset);
        ASSERT_TRUE(decompressed.has_value()) << key;
        EXPECT_TRUE(*decompressed == original) << key << " differs from its file";
    }
    // The count check and the loop below together require the same set of paths in both
    // directions.
    EXPECT_EQ(table.assets.size(), keys.size());
    for (const Asset& asset : table.assets) {
        EXPECT_TRUE(keys.contains(std::string(asset.path))) << asset.path << " has no file";
    }
}

TEST(RoundTrip, EmbeddedTableMirrorsUiDist) {
    expect_table_mirrors_directory(embedded_table(), std::filesystem::path(test::ui_dist_dir));
}

TEST(RoundTrip, FixtureTableMirrorsFixtureDirectory) {
    expect_table_mirrors_directory(test::fixture_table(), std::filesystem::path(test::fixture_dir));
}

}  // namespace
}  // namespace corvexa::assets
