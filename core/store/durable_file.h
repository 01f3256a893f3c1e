// Small files of the data folder (the key file, the device id) written so that a crash leaves
// either the old state or the complete new file, never a torn one in its place.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

#include "crypto/bytes.h"
#include "crypto/secure_bytes.h"

namespace corvexa::store {

// Creates the folder (and its parents) when missing. The folder itself ends up readable only by
// its owner (mode 0700 on POSIX), also when it already existed with a wider mode.
void ensure_private_directory(const std::filesystem::path& directory);

// Creates an empty file readable only by its owner when there is none, so that a library that
// creates the file later (SQLite) inherits that mode.
void ensure_owner_only_file(const std::filesystem::path& file);

// The file's contents, or nothing when it does not exist. Reads at most `max_size` + 1 bytes so
// a caller can tell an oversized file. Throws StoreError on other failures.
[[nodiscard]] std::optional<crypto::SecureBytes> read_small_file(const std::filesystem::path& file,
                                                                 std::size_t max_size);

// Creates `file` (failing when it exists: returns false), readable only by its owner, writes
// `contents`, and flushes file and folder to the disk before returning.
[[nodiscard]] bool create_file_exclusively(const std::filesystem::path& file,
                                           crypto::ByteView contents);

// Writes `contents` to a temporary file, flushes it and renames it over `file`.
void replace_file_atomically(const std::filesystem::path& file, crypto::ByteView contents);

// Removes the file (nothing when absent) and flushes the folder.
void remove_file_durably(const std::filesystem::path& file);

}  // namespace corvexa::store
