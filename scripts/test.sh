#!/usr/bin/env bash
# Sets up what is missing, builds what changed, and runs every test.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

setup_and_build
ensure_npm_packages "$repo_root/tests/e2e"
web_engine_env

log "web UI tests"
(cd "$repo_root/ui" && npm test --silent)

log "end-to-end tests in Chromium"
(cd "$repo_root/tests/e2e" && CORVEXA_BUILD_DIR="$build_dir" npm test --silent)

log "native tests and the host smoke test"
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 600
