// Saving a file the person chooses where to keep: the host asks with its native save dialog
// (corvexa-web, for browser tests, answers a path in its downloads folder at once). The core
// writes the file itself, so what it holds never passes through the UI.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/task.h"

namespace corvexa::keys {

// The chosen path, or nothing when the person cancelled. Called exactly once, from any thread.
using SaveFileAnswer = std::function<void(std::optional<std::filesystem::path> chosen)>;

// Asks where to save a file suggested as `suggested_name` ("private_key.txt"). Called on the
// core's loop; must not block it (answer later, from the dialog's own thread).
using SaveFilePicker = std::function<void(std::string suggested_name, SaveFileAnswer answer)>;

// A picker without a dialog: every file goes into `folder` (created when missing) under its
// suggested name at once, as a browser's downloads do. For corvexa-web (--downloads-dir) and tests.
// No folder: no picker. A suggested name with a folder part is refused (nothing chosen).
[[nodiscard]] SaveFilePicker folder_save_file_picker(std::optional<std::filesystem::path> folder);

// The picker's answer, resumed on the awaiting coroutine's executor. Nothing at once when there
// is no picker.
Task<std::optional<std::filesystem::path>> pick_save_path(const SaveFilePicker& picker,
                                                          std::string suggested_name);

// Writes `text` to `path` (replacing what is there), readable and writable by the owner only.
// Fails with the reason when the file cannot be written.
[[nodiscard]] Result<Done> write_private_text_file(const std::filesystem::path& path,
                                                   std::string_view text);

}  // namespace corvexa::keys
