// The kept chunk files: chunk k of the attachment `id` is the file "<id>_<k>" in the folder
// `attachments/` of the app's data directory, holding the slice's raw bytes. Named by the
// attachment's own id (made by the core), never by a picked file's name. Blocking: call these on
// the thread pool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace corvexa::attachments {

[[nodiscard]] std::filesystem::path chunk_folder(const std::filesystem::path& data_dir);
[[nodiscard]] std::filesystem::path chunk_path(const std::filesystem::path& folder,
                                               std::string_view id, std::int64_t index);

// Writes the slice (through a temporary file renamed into place). False when it failed.
[[nodiscard]] bool write_chunk_file(const std::filesystem::path& folder, std::string_view id,
                                    std::int64_t index, std::string_view bytes);
// The slice, or nothing when it is missing or unreadable.
[[nodiscard]] std::optional<std::string> read_chunk_file(const std::filesystem::path& folder,
                                                         std::string_view id, std::int64_t index);
// Removes every chunk file of the attachment.
void remove_chunks(const std::filesystem::path& folder, std::string_view id);
// Removes every file of the folder that is not a chunk of one of `kept` (left-over temporary
// files too). The number removed.
std::size_t remove_unnamed_chunks(const std::filesystem::path& folder,
                                  const std::set<std::string, std::less<>>& kept);

}  // namespace corvexa::attachments
