/*
 * The host's callback-style picker becomes an awaitable. pick_open_path wraps it in an Asio
 * initiation whose completion handler is shared with the answer callback and posted back to the
 * handler's executor. Without a picker the answer is nothing at once. fixed_open_file_picker
 * answers a set path only while it names a regular file.
 */
#include "base/open_file.h"

#include <memory>
#include <system_error>
#include <utility>

#include "base/asio.h"

namespace corvexa {
namespace {

Task<std::optional<std::filesystem::path>> nothing_chosen() {
    co_return std::nullopt;
}

}  // namespace

Task<std::optional<std::filesystem::path>> pick_open_path(const OpenFilePicker& picker,
                                                          OpenFileKinds kinds) {
    using Chosen = std::optional<std::filesystem::path>;
    if (!picker) {
        // A coroutine, so the empty answer has the same Task type as the real one.
        return nothing_chosen();
    }
    // The picker is captured by reference, so it must outlive the co_await of the returned task.
    auto initiation = [&picker](auto handler, OpenFileKinds offered) {
        // The answer may come from another thread: the coroutine resumes on its own executor.
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        auto executor = asio::get_associated_executor(*shared);
        picker(std::move(offered), [shared, executor](Chosen chosen) {
            asio::post(executor, [shared, chosen = std::move(chosen)]() mutable {
                (*shared)(std::move(chosen));
            });
        });
    };
    // The signature void(Chosen) makes co_await yield the optional path.
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(Chosen)>(
        std::move(initiation), asio::use_awaitable, std::move(kinds));
}

OpenFilePicker fixed_open_file_picker(std::optional<std::filesystem::path> file) {
    if (!file) {
        // No file gives no picker, which pick_open_path answers with nothing at once.
        return nullptr;
    }
    return [file = std::move(*file)](OpenFileKinds /*kinds*/, OpenFileAnswer answer) {
        std::error_code error;
        // The error_code overload never throws: a missing path, a directory or a failed check all
        // answer nothing.
        const bool present = std::filesystem::is_regular_file(file, error);
        answer(present && !error ? std::optional<std::filesystem::path>(file) : std::nullopt);
    };
}

}  // namespace corvexa
