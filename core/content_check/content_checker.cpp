/*
 * Works out a verdict on a text on the thread pool, reading the model at most once and keeping it
 * for later checks. `check` packs the text and a shared pointer to `Shared` into a job and runs it
 * on the pool. The job calls `Shared::loaded`, which reads both files and builds the model under
 * the mutex, then judges the text with it. A load failure comes back as a reason string, which
 * `check` logs and turns into a generic error. Only a successful load is stored, so a failed load
 * is tried again by the next check.
 */
#include "content_check/content_checker.h"

#include <mutex>
#include <variant>

#include "base/log.h"
#include "content_check/embedded_model.h"
#include "content_check/model.h"

namespace corvexa::content_check {

struct ContentChecker::Shared {
    ReadModelFile read_file;
    std::mutex mutex;
    std::shared_ptr<const Model> model;  // guarded by mutex

    // The model, read now if it is not yet; why not when it cannot be read.
    std::variant<std::shared_ptr<const Model>, std::string> loaded() {
        // The lock is held for the whole read. A second check that arrives during the first load
        // waits here, then finds `model` set instead of reading the files again.
        const std::scoped_lock lock(mutex);
        if (model) {
            return model;
        }
        // Both files are read before either result is looked at. A failed load therefore still
        // costs two calls to `read_file`.
        const auto behavior = read_file(kBehaviorPath);
        const auto vocabulary = read_file(kVocabularyPath);
        // Returning here leaves `model` null, so the next call reads the files again.
        if (!behavior || !vocabulary) {
            return std::string("a model file is missing");
        }
        auto read = read_model(*behavior, *vocabulary);
        if (auto* why = std::get_if<std::string>(&read)) {
            return std::move(*why);
        }
        // `model` is assigned only on success; until then it stays null.
        model = std::make_shared<const Model>(std::move(std::get<Model>(read)));
        return model;
    }
};

ReadModelFile embedded_model_files() {
    // The `string_view` from the embedded table is copied into an owned `std::string`, because
    // `ReadModelFile` returns strings.
    return [](std::string_view path) -> std::optional<std::string> {
        const auto file = embedded_model_file(path);
        return file ? std::optional<std::string>(*file) : std::nullopt;
    };
}

ContentChecker::ContentChecker(ThreadPool& pool, ReadModelFile read_file)
    : pool_(pool), shared_(std::make_shared<Shared>()) {
    // Set in the constructor body before any `check` can run, so jobs always see a reader.
    shared_->read_file = std::move(read_file);
}

Task<Result<Verdict>> ContentChecker::check(std::string text) {
    // Named, not a temporary inside the co_await (see run_on_pool).
    auto job = [shared = shared_, text = std::move(text)]() -> std::variant<Verdict, std::string> {
        auto model = shared->loaded();
        if (auto* why = std::get_if<std::string>(&model)) {
            return std::move(*why);
        }
        return check_text(*std::get<std::shared_ptr<const Model>>(model), text);
    };
    auto outcome = co_await run_on_pool(pool_, std::move(job));
    if (auto* why = std::get_if<std::string>(&outcome)) {
        // The detailed reason goes only to the log; callers get the fixed message, so no model or
        // file detail reaches them.
        log_error("The content check's model does not read", *why);
        co_return Error{.message = "content check unavailable"};
    }
    co_return std::get<Verdict>(outcome);
}

}  // namespace corvexa::content_check
