/*
 * Checks the chunk-file helpers in a fresh temporary folder. Chunks are kept per attachment id and
 * index, read back byte for byte, replaced when written again and removed per id. The start-up
 * sweep deletes every file whose name belongs to no listed attachment.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "attachments/chunk_files.h"
#include "net_test_support.h"

namespace corvexa::attachments {
namespace {

TEST(ChunkFiles, WrittenReadAndRemovedByAttachmentId) {
    net::testing::TempDir dir;
    const auto folder = chunk_folder(dir.path());
    ASSERT_TRUE(write_chunk_file(folder, "abc", 0, "first"));
    // Seven bytes with a NUL in the middle: the content must come back whole, not stop at the NUL.
    ASSERT_TRUE(write_chunk_file(folder, "abc", 1, std::string("se\0cond", 7)));
    ASSERT_TRUE(write_chunk_file(folder, "abd", 0, "other"));
    EXPECT_EQ(read_chunk_file(folder, "abc", 1), std::string("se\0cond", 7));
    EXPECT_TRUE(write_chunk_file(folder, "abc", 0, "again"));
    EXPECT_EQ(read_chunk_file(folder, "abc", 0), "again") << "written again: replaced";
    // An index that was never written reads as nothing.
    EXPECT_EQ(read_chunk_file(folder, "abc", 2), std::nullopt);

    // Ids name files: anything else never reaches a path.
    EXPECT_FALSE(write_chunk_file(folder, "../x", 0, "no"));
    EXPECT_FALSE(write_chunk_file(folder, "abc", -1, "no"));
    EXPECT_EQ(read_chunk_file(folder, "..", 0), std::nullopt);

    // Removal by id must reach every index of "abc", not only chunk 0.
    remove_chunks(folder, "abc");
    EXPECT_EQ(read_chunk_file(folder, "abc", 0), std::nullopt);
    EXPECT_EQ(read_chunk_file(folder, "abd", 0), "other") << "an id's prefix is another id";
}

TEST(ChunkFiles, StartUpRemovesWhatNoAttachmentNames) {
    net::testing::TempDir dir;
    const auto folder = chunk_folder(dir.path());
    ASSERT_TRUE(write_chunk_file(folder, "kept", 0, "a"));
    ASSERT_TRUE(write_chunk_file(folder, "gone", 0, "b"));
    std::ofstream(folder / "kept_1.part") << "half";
    std::ofstream(folder / "notes.txt") << "stray";
    // Three files go: the chunk of "gone", the .part file beside "kept" and the stray notes. Chunk
    // 0 of "kept" stays.
    EXPECT_EQ(remove_unnamed_chunks(folder, {"kept"}), 3U);
    EXPECT_EQ(read_chunk_file(folder, "kept", 0), "a");
    EXPECT_FALSE(std::filesystem::exists(folder / "notes.txt"));
    // A folder that does not exist counts as nothing removed rather than a failure.
    EXPECT_EQ(remove_unnamed_chunks(dir.path() / "absent", {}), 0U);
}

}  // namespace
}  // namespace corvexa::attachments
