// The POSIX side of durable_file.h: open(2) flags and modes, fsync of file and folder.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "store/durable_file.h"
#include "store/store_error.h"

namespace corvexa::store {
namespace {

// Modes passed to open and mkdir, then forced with chmod or fchmod, because the umask can only
// narrow them.
constexpr mode_t kOwnerOnlyFile = 0600;
constexpr mode_t kOwnerOnlyDirectory = 0700;

// Only the file name, not the full path, goes into the message, followed by the strerror text for
// the given errno.
[[noreturn]] void throw_file_error(std::string_view operation, const std::filesystem::path& path,
                                   int error) {
    std::string message(operation);
    message.append(" ").append(path.filename().string()).append(": ").append(std::strerror(error));
    throw StoreError(message);
}

// open(2) is variadic; this is the one place that calls it.
int open_fd(const std::filesystem::path& path, int flags, mode_t mode = 0) {
    return ::open(path.c_str(), flags, mode);  // NOLINT(cppcoreguidelines-pro-type-vararg)
}

// Owns one descriptor and closes it on destruction; -1 means none, and a moved-from object holds
// -1, so only one owner closes it.
class UniqueFd {
  public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&&) = delete;
    ~UniqueFd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }

    // Closes now, reporting the failure a delayed write error would show as.
    void close_checked(const std::filesystem::path& path) {
        const int fd = std::exchange(fd_, -1);
        // fd_ is cleared before close, so the destructor never closes it again whatever close
        // returns; EINTR is not thrown.
        if (::close(fd) != 0 && errno != EINTR) {
            throw_file_error("close", path, errno);
        }
    }

  private:
    int fd_;
};

void write_all(const UniqueFd& fd, crypto::ByteView contents, const std::filesystem::path& path) {
    // write may take fewer bytes than asked: the view advances by what was written and EINTR
    // retries, so 100 bytes written as 60 then 40 take two rounds.
    while (!contents.empty()) {
        const ssize_t written = ::write(fd.get(), contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_file_error("write", path, errno);
        }
        contents = contents.subspan(static_cast<std::size_t>(written));
    }
}

void sync_file(const UniqueFd& fd, const std::filesystem::path& path) {
    if (::fsync(fd.get()) != 0) {
        throw_file_error("fsync", path, errno);
    }
}

// Makes a creation, rename or removal inside `directory` durable.
void sync_directory(const std::filesystem::path& directory) {
    // fsync on a read-only folder descriptor flushes the folder's entries, which is what makes a
    // new, renamed or removed name survive a crash.
    const UniqueFd fd(open_fd(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        throw_file_error("open folder", directory, errno);
    }
    sync_file(fd, directory);
}

std::filesystem::path parent_of(const std::filesystem::path& file) {
    // A bare name such as "store.key" has no parent path, so the current folder is synced instead.
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

}  // namespace

void ensure_private_directory(const std::filesystem::path& directory) {
    std::error_code error;
    if (std::filesystem::is_directory(directory, error)) {
        // A folder made earlier with the umask's mode (by a host, a shell, an older version) is
        // narrowed to its owner.
        struct stat status {};
        // Only a folder owned by the effective user and not already at 0700 is changed; a folder
        // owned by someone else is left as it is without error.
        if (::stat(directory.c_str(), &status) == 0 && status.st_uid == ::geteuid() &&
            (status.st_mode & 0777U) != kOwnerOnlyDirectory &&
            ::chmod(directory.c_str(), kOwnerOnlyDirectory) != 0) {
            throw_file_error("chmod", directory, errno);
        }
        return;
    }
    if (directory.has_parent_path()) {
        // Errors here are ignored; a missing parent then makes mkdir below fail and throw.
        std::filesystem::create_directories(directory.parent_path(), error);
    }
    // EEXIST is accepted so that a folder created meanwhile by another process still gets its mode
    // set below.
    if (::mkdir(directory.c_str(), kOwnerOnlyDirectory) != 0 && errno != EEXIST) {
        throw_file_error("create folder", directory, errno);
    }
    // mkdir's mode is narrowed by the umask only; this makes it exactly owner-only.
    if (::chmod(directory.c_str(), kOwnerOnlyDirectory) != 0) {
        throw_file_error("chmod", directory, errno);
    }
}

void ensure_owner_only_file(const std::filesystem::path& file) {
    const UniqueFd fd(
        open_fd(file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kOwnerOnlyFile));
    // An existing file, whatever its mode, counts as success.
    if (!fd.valid() && errno != EEXIST) {
        throw_file_error("create", file, errno);
    }
}

std::optional<crypto::SecureBytes> read_small_file(const std::filesystem::path& file,
                                                   std::size_t max_size) {
    // With O_NOFOLLOW a symbolic link at the path fails to open, and that error is thrown rather
    // than read through.
    const UniqueFd fd(open_fd(file, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid()) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw_file_error("open", file, errno);
    }
    // One byte beyond max_size is read so an oversized file shows up: with max_size 64, a 200-byte
    // file comes back as 65 bytes.
    crypto::SecureBytes contents(max_size + 1);
    std::size_t filled = 0;
    while (filled < contents.size()) {
        const ssize_t got = ::read(fd.get(), contents.data() + filled, contents.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_file_error("read", file, errno);
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    contents.resize(filled);
    return contents;
}

bool create_file_exclusively(const std::filesystem::path& file, crypto::ByteView contents) {
    // O_EXCL settles races between processes: only one creates the file, the others get EEXIST and
    // return false.
    UniqueFd fd(
        open_fd(file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kOwnerOnlyFile));
    if (!fd.valid()) {
        if (errno == EEXIST) {
            return false;
        }
        throw_file_error("create", file, errno);
    }
    // The umask can only narrow the mode given to open(); fchmod makes it exactly owner-only.
    if (::fchmod(fd.get(), kOwnerOnlyFile) != 0) {
        throw_file_error("chmod", file, errno);
    }
    // Contents are fsynced and the descriptor closed before the folder is synced, so both file and
    // entry are on the disk once true is returned.
    write_all(fd, contents, file);
    sync_file(fd, file);
    fd.close_checked(file);
    sync_directory(parent_of(file));
    return true;
}

void replace_file_atomically(const std::filesystem::path& file, crypto::ByteView contents) {
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    ::unlink(temporary.c_str());
    UniqueFd fd(
        open_fd(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kOwnerOnlyFile));
    if (!fd.valid()) {
        throw_file_error("create", temporary, errno);
    }
    write_all(fd, contents, temporary);
    sync_file(fd, temporary);
    fd.close_checked(temporary);
    // rename swaps the name in one step, so readers see either the old contents or the complete
    // new ones.
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        throw_file_error("rename", file, errno);
    }
    sync_directory(parent_of(file));
}

void remove_file_durably(const std::filesystem::path& file) {
    // An absent file is not an error and skips the folder sync.
    if (::unlink(file.c_str()) != 0) {
        if (errno == ENOENT) {
            return;
        }
        throw_file_error("remove", file, errno);
    }
    sync_directory(parent_of(file));
}

}  // namespace corvexa::store

#endif  // _WIN32
