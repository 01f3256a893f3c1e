/*
 * Tests two helpers for lists of wrapped keys. keys_to_try gives the current key first, then the
 * stored ones in order, each once; it skips entries that are not texts, empty keys and stored
 * values that are not arrays. It keeps at most kMostEarlierKeys stored entries. remember_wrapped
 * puts a new key at the front, moves a repeated key there instead of adding it twice, and drops
 * the oldest entry when the list is full.
 */
#include "chats/earlier_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvexa::chats {
namespace {

using nlohmann::json;

// Builds texts "w" plus index. For example, numbered(0, 3) gives ["w0", "w1", "w2"].
json numbered(std::size_t from, std::size_t count) {
    json list = json::array();
    for (std::size_t i = from; i < from + count; ++i) {
        list.push_back("w" + std::to_string(i));
    }
    return list;
}

TEST(EarlierKeys, KeysToTryPutTheCurrentFirstThenTheStoredOnesOnce) {
    struct Case {
        const char* name;
        std::optional<std::string> current;
        json earlier;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"current and earlier", "c", json{"b", "a"}, {"c", "b", "a"}},
        {"current also stored", "b", json{"b", "a"}, {"b", "a"}},
        {"current stored later", "a", json{"b", "a", "b"}, {"a", "b"}},
        {"no current", std::nullopt, json{"b", "a"}, {"b", "a"}},
        {"nothing stored", "c", nullptr, {"c"}},
        {"not a list", "c", json{{"b", "a"}}, {"c"}},
        {"entries that are not texts", "c", json{1, "", nullptr, "a"}, {"c", "a"}},
        {"empty current", "", json{"a"}, {"a"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keys_to_try(c.current, c.earlier), c.expected) << c.name;
    }
}

TEST(EarlierKeys, KeysToTryAreBounded) {
    // From 40 stored entries only the first kMostEarlierKeys are kept, so the last one returned is
    // "w(k-1)", after the current key.
    const auto with_current = keys_to_try(std::string("c"), numbered(0, 40));
    ASSERT_EQ(with_current.size(), 1 + kMostEarlierKeys);
    EXPECT_EQ(with_current.front(), "c");
    EXPECT_EQ(with_current.back(), "w" + std::to_string(kMostEarlierKeys - 1));

    const auto without = keys_to_try(std::nullopt, numbered(0, 40));
    EXPECT_EQ(without.size(), kMostEarlierKeys);
}

TEST(EarlierKeys, RememberedKeysAreNewestFirstOnceAndBounded) {
    EXPECT_EQ(remember_wrapped(nullptr, "a"), json({"a"}));
    EXPECT_EQ(remember_wrapped(json{"a"}, "b"), json({"b", "a"}));
    // Seen again: it moves to the front, never twice.
    EXPECT_EQ(remember_wrapped(json{"b", "a", "c"}, "a"), json({"a", "b", "c"}));
    // The repeat "b", the number 3 and the empty text are all dropped, and the empty new key is
    // not added.
    EXPECT_EQ(remember_wrapped(json{"b", 3, "", "b"}, ""), json({"b"}));

    const json full = numbered(0, kMostEarlierKeys);
    const json kept = remember_wrapped(full, "new");
    ASSERT_EQ(kept.size(), kMostEarlierKeys);
    EXPECT_EQ(kept.front(), "new");
    // A full list of k entries plus "new" drops its last entry, so "w(k-2)" becomes the last.
    EXPECT_EQ(kept.back(), "w" + std::to_string(kMostEarlierKeys - 2));  // the oldest went
}

}  // namespace
}  // namespace corvexa::chats
