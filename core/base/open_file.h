// Reading a file the person chooses: the host asks with its native open dialog (corvexa-web, for
// browser tests, answers the file named on its command line). The core reads the file itself.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/task.h"

namespace corvexa {

// The chosen path, or nothing when the person cancelled. Called exactly once, from any thread.
using OpenFileAnswer = std::function<void(std::optional<std::filesystem::path> chosen)>;

// What the dialog offers: a short description and the name patterns of the files it lists
// ("*.vcf"). The host adds an "All files" choice.
struct OpenFileKinds {
    std::string description;
    std::vector<std::string> patterns;
};

// Asks which file to open. Called on the core's loop; must not block it (answer later, from the
// dialog's own thread).
using OpenFilePicker = std::function<void(OpenFileKinds kinds, OpenFileAnswer answer)>;

// The picker's answer, resumed on the awaiting coroutine's executor. Nothing at once when there
// is no picker.
Task<std::optional<std::filesystem::path>> pick_open_path(const OpenFilePicker& picker,
                                                          OpenFileKinds kinds);

// A picker without a dialog that answers `file` while it exists, and nothing (cancelled) when it
// does not. For corvexa-web (--open-file) and tests. No file: no picker.
[[nodiscard]] OpenFilePicker fixed_open_file_picker(std::optional<std::filesystem::path> file);

}  // namespace corvexa
