#!/usr/bin/env bash
# Prints the slowest steps of the last native build, from Ninja's own log, slowest first.
#   scripts/slowest-units.sh [count] [build-dir]
# Each line: seconds, then the output the step built (an object file names its source).
# Run it after a build from scratch to see which translation units dominate; after an incremental
# build only the steps that ran are listed as they were last timed.
set -euo pipefail
count="${1:-10}"
build_dir="${2:-${CORVEXA_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}}"
log="$build_dir/.ninja_log"
if [[ ! -f "$log" ]]; then
    echo "no build log at $log: build first" >&2
    exit 1
fi
# .ninja_log v5: start-ms end-ms mtime output hash; a step built again appears again, the last wins.
awk -F'\t' '!/^#/ { took[$4] = ($2 - $1) / 1000.0 }
    END { for (out in took) printf "%8.1f  %s\n", took[out], out }' "$log" |
    sort -rn | head -n "$count"
