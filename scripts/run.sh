#!/usr/bin/env bash
# Sets up what is missing, builds what changed, and runs the client.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Only what this command runs: the window and the local devserver.
setup_and_build corvexa corvexa-devserver
web_engine_env

# The local stand-in for the service backend, on the port the local build's servers name.
devserver_data="$build_dir/devserver-data"
mkdir -p "$devserver_data"
if ! (exec 3<>/dev/tcp/127.0.0.1/8787) 2>/dev/null; then
    log "starting the local devserver on 127.0.0.1:8787 (log: $build_dir/devserver.log)"
    "$build_dir/bin/corvexa-devserver" --port 8787 --data-dir "$devserver_data" --dev-control \
        >"$build_dir/devserver.log" 2>&1 &
    devserver_pid=$!
    trap 'kill "$devserver_pid" 2>/dev/null || true' EXIT
fi

log "starting Corvexa"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    log "no display found: running on a virtual X display (xvfb-run)"
    xvfb-run -a -s "-screen 0 1280x1024x24" "$build_dir/bin/corvexa" "$@"
else
    "$build_dir/bin/corvexa" "$@"
fi
