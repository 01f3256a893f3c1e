// The content check as a service: the verdict on a message text, worked out on the thread pool.
// The model is read on the first check and kept; concurrent first checks wait for that one read.
// A failed read leaves it unread, so the next check tries again. Any thread may own it; a check
// in progress keeps what it needs alive.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/task.h"
#include "base/thread_pool.h"
#include "content_check/network.h"

namespace corvexa::content_check {

// The text of a model file by its path (`/nn/behavior.json`, `/nn/vocabulary.json`).
using ReadModelFile = std::function<std::optional<std::string>(std::string_view path)>;

// Reads the files embedded in the core.
[[nodiscard]] ReadModelFile embedded_model_files();

class ContentChecker {
  public:
    ContentChecker(ThreadPool& pool, ReadModelFile read_file);

    // The verdict on `text`; an error when the model cannot be read (nothing is answered for the
    // text then).
    Task<Result<Verdict>> check(std::string text);

  private:
    struct Shared;
    ThreadPool& pool_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace corvexa::content_check
