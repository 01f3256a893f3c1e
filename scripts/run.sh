#!/usr/bin/env bash
# Sets up what is missing, builds what changed, and runs the client.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Only what this command runs: the window and the local devserver.
setup_and_build corvexa corvexa-devserver
web_engine_env

# The local stand-in for the service backend, on the port the local build's servers name.
devserver_data="$build_dir/devserver-data"
mkdir -p "$devserver_data"
# With --demo it seeds the demo accounts and says here how to sign in; its log goes to the file,
# and each one-time code line of the log is copied here as the code is sent.
if ! (exec 3<>/dev/tcp/127.0.0.1/8787) 2>/dev/null; then
    log "starting the local devserver on 127.0.0.1:8787 (log: $build_dir/devserver.log)"
    "$build_dir/bin/corvexa-devserver" --port 8787 --data-dir "$devserver_data" --dev-control --demo \
        2> >(tee "$build_dir/devserver.log" | grep --line-buffered '^one-time code' | sed -u 's/^/  /') &
    devserver_pid=$!
    trap 'kill "$devserver_pid" 2>/dev/null || true' EXIT
    # The sign-in text comes before the window opens.
    for _ in $(seq 50); do
        (exec 3<>/dev/tcp/127.0.0.1/8787) 2>/dev/null && break
        sleep 0.1
    done
else
    log "a devserver already runs on 127.0.0.1:8787: sign in as demo@example.com (when it was started"
    log "with --demo); its one-time codes are in its log and at http://127.0.0.1:8787/dev/codes"
fi

log "starting Corvexa"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    log "no display found: running on a virtual X display (xvfb-run)"
    xvfb-run -a -s "-screen 0 1280x1024x24" "$build_dir/bin/corvexa" "$@"
else
    "$build_dir/bin/corvexa" "$@"
fi
