/*
 * Manages the root folder of stored files and its uploads/ and files/ subfolders. The default
 * constructor makes a unique temporary folder and marks it for removal. The move operations pass
 * that duty to the new owner and clear it on the source, so one folder is deleted by one store
 * only. Path lookups run every name through checked_name before joining it to the root.
 */
#include "devserver/file_store.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace corvexa::devserver {
namespace {

std::filesystem::path make_temporary_folder() {
    auto pattern = (std::filesystem::temp_directory_path() / "corvexa-devserver-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the pattern string becomes the path of the new
    // folder.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    return pattern;
}

void make_layout(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "uploads");
    std::filesystem::create_directories(root / "files");
}

const std::string& checked_name(const std::string& name) {
    // Only letters, digits, '-' and '.' are allowed, with no leading '.', so "chunk-1.part" passes
    // while "../x", "a/b" and "" throw; with no '/' and no leading dot, a name cannot leave its
    // folder.
    const bool safe = !name.empty() && name.front() != '.' && name.size() <= 128 &&
                      std::ranges::all_of(name, [](char c) {
                          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                 (c >= '0' && c <= '9') || c == '-' || c == '.';
                      });
    if (!safe) {
        throw std::invalid_argument("not a stored file name");
    }
    return name;
}

}  // namespace

FileStore::FileStore() : root_(make_temporary_folder()), temporary_(true) {
    make_layout(root_);
}

FileStore::FileStore(std::filesystem::path root) : root_(std::move(root)) {
    make_layout(root_);
}

FileStore::FileStore(FileStore&& other) noexcept
    : root_(std::move(other.root_)),
      temporary_(std::exchange(other.temporary_, false)),
      public_base_(std::move(other.public_base_)) {}

FileStore& FileStore::operator=(FileStore&& other) noexcept {
    if (this != &other) {
        // The temporary folder this store may own is removed before it takes over another, or it
        // would be left on disk.
        remove_if_temporary();
        root_ = std::move(other.root_);
        temporary_ = std::exchange(other.temporary_, false);
        public_base_ = std::move(other.public_base_);
    }
    return *this;
}

FileStore::~FileStore() {
    remove_if_temporary();
}

void FileStore::remove_if_temporary() noexcept {
    if (temporary_) {
        std::error_code ignored;
        // Errors are ignored because this runs from the destructor and must not throw.
        std::filesystem::remove_all(root_, ignored);
        temporary_ = false;
    }
}

std::filesystem::path FileStore::upload_path(std::string_view upload_id) const {
    return root_ / "uploads" / checked_name(std::string(upload_id));
}

std::filesystem::path FileStore::file_path(std::string_view stored_name) const {
    return root_ / "files" / checked_name(std::string(stored_name));
}

}  // namespace corvexa::devserver
