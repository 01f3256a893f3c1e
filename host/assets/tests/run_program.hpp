#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace corvexa::assets::test {

// Runs `program` with `arguments` (no shell), its standard output going to `output_file` (or
// /dev/null when empty), and waits for it. Returns its exit status, or -1 when it could not run
// or did not exit normally.
int run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& output_file = {});

}  // namespace corvexa::assets::test
