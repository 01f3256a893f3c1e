// What a process and its descendants hold in memory, read from Linux's /proc.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <vector>

namespace corvexa::bench {

// `root` and every process below it.
[[nodiscard]] std::vector<pid_t> process_tree(pid_t root);

// The proportional set size of one process in KiB (0 when it is gone).
[[nodiscard]] std::uint64_t pss_kib(pid_t pid);

}  // namespace corvexa::bench
