#include "keys/save_file.h"

#include "store/durable_file.h"
#include "store/store_error.h"

#include <cstdint>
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
    // A temporary file created exclusively, owner-only from the start and without following a
    // link, then renamed over the path: a link planted at the path is replaced, never written
    // through, and the file is never readable by others, not even for a moment.
    try {
        store::replace_file_atomically(path, crypto::as_bytes(text));
    } catch (const store::StoreError& failure) {
        return write_failure(path, failure.what());
    }
    return Done{};
}

}  // namespace corvexa::keys
