#!/usr/bin/env bash
# Sets up what is missing, builds what changed, and runs the client.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

setup_and_build
web_engine_env
log "starting Corvexa"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    log "no display found: running on a virtual X display (xvfb-run)"
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build_dir/bin/corvexa" "$@"
fi
exec "$build_dir/bin/corvexa" "$@"
