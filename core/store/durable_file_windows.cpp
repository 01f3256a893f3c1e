// The Windows side of durable_file.h. The data folder lies in the user's profile, whose ACL already
// keeps other users out; FlushFileBuffers and MOVEFILE_WRITE_THROUGH make writes durable.
#ifdef _WIN32

#include <windows.h>

#include <memory>
#include <string>
#include <system_error>

#include "store/durable_file.h"
#include "store/store_error.h"

namespace corvexa::store {
namespace {

// Deleter for UniqueHandle; it skips INVALID_HANDLE_VALUE, which CreateFileW returns on failure,
// so a failed open can still be wrapped and tested.
struct HandleCloser {
    void operator()(HANDLE handle) const noexcept {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

[[noreturn]] void throw_file_error(std::string_view operation, const std::filesystem::path& path,
                                   DWORD error) {
    std::string message(operation);
    message.append(" ")
        .append(path.filename().string())
        .append(": ")
        .append(std::system_category().message(static_cast<int>(error)));
    throw StoreError(message);
}

// Only FILE_SHARE_READ is granted, so while the handle is open other openers may read the file but
// not write or delete it.
UniqueHandle open_handle(const std::filesystem::path& file, DWORD access, DWORD disposition) {
    return UniqueHandle(CreateFileW(file.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

void write_and_flush(HANDLE handle, crypto::ByteView contents, const std::filesystem::path& file) {
    DWORD written = 0;
    // A short write is treated as a failure too, reported with whatever GetLastError then holds.
    if (WriteFile(handle, contents.data(), static_cast<DWORD>(contents.size()), &written,
                  nullptr) == 0 ||
        written != contents.size()) {
        throw_file_error("write", file, GetLastError());
    }
    if (FlushFileBuffers(handle) == 0) {
        throw_file_error("flush", file, GetLastError());
    }
}

}  // namespace

// No permissions are set here: the folder is only created along with its parents, and an existing
// folder is not an error.
void ensure_private_directory(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        throw StoreError("create folder " + directory.filename().string() + ": " + error.message());
    }
}

// Nothing to do on this side: no permission is set on the file.
void ensure_owner_only_file(const std::filesystem::path& /*file*/) {}

std::optional<crypto::SecureBytes> read_small_file(const std::filesystem::path& file,
                                                   std::size_t max_size) {
    const UniqueHandle handle = open_handle(file, GENERIC_READ, OPEN_EXISTING);
    if (handle.get() == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return std::nullopt;
        }
        throw_file_error("open", file, error);
    }
    // As on POSIX, room for max_size + 1 bytes lets an oversized file show as longer than
    // max_size.
    crypto::SecureBytes contents(max_size + 1);
    std::size_t filled = 0;
    for (;;) {
        DWORD got = 0;
        if (ReadFile(handle.get(), contents.data() + filled,
                     static_cast<DWORD>(contents.size() - filled), &got, nullptr) == 0) {
            throw_file_error("read", file, GetLastError());
        }
        filled += got;
        // Stops at end of file, when ReadFile reports 0 bytes, or once the buffer is full.
        if (got == 0 || filled == contents.size()) {
            break;
        }
    }
    contents.resize(filled);
    return contents;
}

bool create_file_exclusively(const std::filesystem::path& file, crypto::ByteView contents) {
    // CREATE_NEW fails with ERROR_FILE_EXISTS when the file is already there; the caller then gets
    // false and can read the file another process made.
    const UniqueHandle handle = open_handle(file, GENERIC_WRITE, CREATE_NEW);
    if (handle.get() == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS) {
            return false;
        }
        throw_file_error("create", file, error);
    }
    // The contents reach the disk through write_and_flush before true is returned.
    write_and_flush(handle.get(), contents, file);
    return true;
}

void replace_file_atomically(const std::filesystem::path& file, crypto::ByteView contents) {
    std::filesystem::path temporary = file;
    temporary += L".tmp";
    {
        // CREATE_ALWAYS truncates any leftover temporary, and the handle closes at the end of this
        // block, before the move below.
        const UniqueHandle handle = open_handle(temporary, GENERIC_WRITE, CREATE_ALWAYS);
        if (handle.get() == INVALID_HANDLE_VALUE) {
            throw_file_error("create", temporary, GetLastError());
        }
        write_and_flush(handle.get(), contents, temporary);
    }
    // MOVEFILE_REPLACE_EXISTING lets the temporary take the place of an existing file;
    // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk.
    if (MoveFileExW(temporary.c_str(), file.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        throw_file_error("rename", file, GetLastError());
    }
}

void remove_file_durably(const std::filesystem::path& file) {
    // A missing file or folder counts as already removed.
    if (DeleteFileW(file.c_str()) == 0) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            throw_file_error("remove", file, error);
        }
    }
}

}  // namespace corvexa::store

#endif  // _WIN32
