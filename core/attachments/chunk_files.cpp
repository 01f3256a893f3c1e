/*
 * Keeps each attachment's chunks as files named "<id>_<k>" in the data directory's attachments
 * folder. It builds their paths and writes each chunk through a ".part" file that is then renamed
 * into place. It reads one chunk back only if it is no larger than kChunkBytes, and removes chunk
 * files either by id or whenever their id is not in a kept set. Ids are checked with
 * is_attachment_id before any write or read, and id_of_file parses file names back into ids, so
 * only names of the form "<id>_<digits>" count as chunks. Failures come back as false or nullopt,
 * or are ignored by the removals.
 */
#include "attachments/chunk_files.h"

#include <fstream>
#include <system_error>

#include "attachments/attachment_rules.h"

namespace corvexa::attachments {
namespace {

namespace fs = std::filesystem;

// The attachment id a chunk file's name starts with ("<id>_<k>"); empty for any other name.
std::string id_of_file(const std::string& name) {
    // Cuts at the first underscore, so "abc_12" gives id "abc" and index "12", while "abc_1_2"
    // gives index "1_2", which is not all digits and yields an empty id.
    const std::size_t cut = name.find('_');
    if (cut == std::string::npos) {
        return {};
    }
    const std::string id = name.substr(0, cut);
    const std::string index = name.substr(cut + 1);
    // A temporary "abc_12.part" leaves index "12.part", so left-over temporary files are never
    // taken for chunks.
    const bool numbered =
        !index.empty() && index.find_first_not_of("0123456789") == std::string::npos;
    return numbered && is_attachment_id(id) ? id : std::string();
}

}  // namespace

fs::path chunk_folder(const fs::path& data_dir) {
    return data_dir / "attachments";
}

fs::path chunk_path(const fs::path& folder, std::string_view id, std::int64_t index) {
    return folder / (std::string(id) + "_" + std::to_string(index));
}

bool write_chunk_file(const fs::path& folder, std::string_view id, std::int64_t index,
                      std::string_view bytes) {
    if (!is_attachment_id(id) || index < 0) {
        return false;
    }
    std::error_code error;
    // The folder is made on demand; its error is not looked at, because the open below fails
    // anyway when the folder cannot be made.
    fs::create_directories(folder, error);
    const fs::path target = chunk_path(folder, id, index);
    // Writing to "<target>.part" and renaming means the final name only ever holds a whole chunk;
    // the rename replaces an earlier chunk of the same index.
    fs::path temporary = target;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        // A failed open or write leaves the stream failed; the partial file is removed and false
        // returned.
        if (!out) {
            fs::remove(temporary, error);
            return false;
        }
    }
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

std::optional<std::string> read_chunk_file(const fs::path& folder, std::string_view id,
                                           std::int64_t index) {
    if (!is_attachment_id(id) || index < 0) {
        return std::nullopt;
    }
    std::ifstream in(chunk_path(folder, id, index), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::error_code error;
    // The size is checked before reading, so a file larger than kChunkBytes is refused rather than
    // loaded into memory.
    const auto size = fs::file_size(chunk_path(folder, id, index), error);
    if (error || size > static_cast<std::uintmax_t>(kChunkBytes)) {
        return std::nullopt;
    }
    // A zero-size file gives an empty string as a value, which is distinct from nullopt.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in) {
        return std::nullopt;
    }
    return bytes;
}

void remove_chunks(const fs::path& folder, std::string_view id) {
    std::error_code error;
    // Iteration stops at the first error, so a missing folder removes nothing.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // Matching by the parsed id rather than by prefix keeps "ab_1" from being taken as a chunk
        // of "a".
        if (id_of_file(entry->path().filename().string()) == id) {
            std::error_code ignored;
            fs::remove(entry->path(), ignored);
        }
    }
}

std::size_t remove_unnamed_chunks(const fs::path& folder,
                                  const std::set<std::string, std::less<>>& kept) {
    std::size_t removed = 0;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!entry->is_regular_file(error)) {
            continue;
        }
        const std::string id = id_of_file(entry->path().filename().string());
        // Any regular file that is not a chunk of a kept id goes, including left-over ".part"
        // files; the count is of files actually removed.
        if (id.empty() || !kept.contains(id)) {
            std::error_code ignored;
            removed += fs::remove(entry->path(), ignored) ? 1 : 0;
        }
    }
    return removed;
}

}  // namespace corvexa::attachments
