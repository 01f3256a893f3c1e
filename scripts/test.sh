#!/usr/bin/env bash
# Sets up what is missing, builds what changed, and runs every test.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

setup_and_build
web_engine_env

log "web UI tests"
(cd "$repo_root/ui" && npm test --silent)

log "native and end-to-end tests"
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 600
