// The folder where the storage service keeps its files: `uploads/` holds chunked uploads in
// progress (one file per upload id), `files/` the stored files under their stored names. Every
// name on disk is one the server made; names picked by clients never reach a path.
// A store without a folder of its own makes a temporary one and removes it when it goes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvexa::devserver {

class FileStore {
  public:
    // A fresh temporary folder, removed with the store.
    FileStore();
    // A folder that is kept (created when missing).
    explicit FileStore(std::filesystem::path root);
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;
    FileStore(FileStore&& other) noexcept;
    FileStore& operator=(FileStore&& other) noexcept;
    ~FileStore();

    [[nodiscard]] const std::filesystem::path& root() const { return root_; }

    // Throw std::invalid_argument for a name that is not one the server makes (letters, digits,
    // '-' and '.', not starting with '.').
    [[nodiscard]] std::filesystem::path upload_path(std::string_view upload_id) const;
    [[nodiscard]] std::filesystem::path file_path(std::string_view stored_name) const;

    // "http://media.test-api.localhost:<port>": where links to stored files point.
    void set_public_base(std::string base) { public_base_ = std::move(base); }
    [[nodiscard]] const std::string& public_base() const { return public_base_; }

  private:
    void remove_if_temporary() noexcept;

    std::filesystem::path root_;
    bool temporary_ = false;
    std::string public_base_ = "http://media.test-api.localhost:8787";
};

}  // namespace corvexa::devserver
