#include "keys/save_file.h"

#include <fstream>
#include <memory>
#include <system_error>
#include <utility>

#include "base/asio.h"

namespace corvexa::keys {
namespace {

Error write_failure(const std::filesystem::path& path, std::string_view reason) {
    return Error{.status = 0,
                 .message = "cannot write " + path.filename().string() + ": " + std::string(reason),
                 .body = nullptr};
}

Task<std::optional<std::filesystem::path>> nothing_chosen() {
    co_return std::nullopt;
}

}  // namespace

Task<std::optional<std::filesystem::path>> pick_save_path(const SaveFilePicker& picker,
                                                          std::string suggested_name) {
    using Chosen = std::optional<std::filesystem::path>;
    if (!picker) {
        return nothing_chosen();
    }
    auto initiation = [&picker](auto handler, std::string name) {
        // The answer may come from another thread: the coroutine resumes on its own executor.
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        auto executor = asio::get_associated_executor(*shared);
        picker(std::move(name), [shared, executor](Chosen chosen) {
            asio::post(executor, [shared, chosen = std::move(chosen)]() mutable {
                (*shared)(std::move(chosen));
            });
        });
    };
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(Chosen)>(
        std::move(initiation), asio::use_awaitable, std::move(suggested_name));
}

SaveFilePicker folder_save_file_picker(std::optional<std::filesystem::path> folder) {
    if (!folder) {
        return nullptr;
    }
    return [folder = std::move(*folder)](std::string suggested_name, SaveFileAnswer answer) {
        const std::filesystem::path name(suggested_name);
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error || name.empty() || name != name.filename() || name == "." || name == "..") {
            answer(std::nullopt);
            return;
        }
        answer(folder / name);
    };
}

Result<Done> write_private_text_file(const std::filesystem::path& path, std::string_view text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return write_failure(path, "the file cannot be opened");
    }
    // Narrowed before anything is written.
    std::error_code ignored;
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, ignored);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) {
        return write_failure(path, "writing failed");
    }
    return Done{};
}

}  // namespace corvexa::keys
