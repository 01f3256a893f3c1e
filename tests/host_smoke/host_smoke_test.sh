#!/usr/bin/env bash
# Starts the real host, lets it load a history-style route from the embedded assets, checks what the
# page itself reports, and checks that closing the window ends the process with status 0 and leaves
# no web-engine process behind.
set -euo pipefail

host_exe="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A private data folder, so the test never touches a real profile.
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export QTWEBENGINE_DISABLE_SANDBOX=1
tag="corvexa-smoke-$$-$RANDOM"
export CORVEXA_SMOKE_TAG="$tag"

status=0
timeout 90 "$host_exe" --smoke-test /login >"$work/out" 2>"$work/err" || status=$?

fail() {
    echo "FAIL: $*"
    echo "--- stdout"; cat "$work/out"
    echo "--- stderr"; tail -n 40 "$work/err"
    exit 1
}

[[ $status -eq 0 ]] || fail "host exited with status $status"
report="$(sed -n 's/^SMOKE //p' "$work/out")"
[[ -n "$report" ]] || fail "no report from the page"

check() {
    local field="$1" expected="$2" actual
    actual="$(printf '%s' "$report" | python3 -c "import json,sys; print(json.load(sys.stdin).get('$field'))")"
    [[ "$actual" == "$expected" ]] || fail "$field is '$actual', expected '$expected'"
}
check ready Login
# The title names the screen once the page is shown, a frame after the screen reports itself ready.
title="$(printf '%s' "$report" | python3 -c "import json,sys; print(json.load(sys.stdin).get('title'))")"
[[ "$title" == "Corvexa" || "$title" == "Login – Corvexa" ]] || fail "title is '$title', expected 'Login – Corvexa'"
check path /login
check origin app://corvexa
check innerWidth 415
check innerHeight 900
check coreVersion 2.10.7

# Every process started for this run carries the tag in its environment.
sleep 1
leftovers=()
for environ in /proc/[0-9]*/environ; do
    if grep -qa "CORVEXA_SMOKE_TAG=$tag" "$environ" 2>/dev/null; then
        leftovers+=("${environ//[^0-9]/}")
    fi
done
((${#leftovers[@]} == 0)) || fail "processes left behind: ${leftovers[*]}"
echo "host smoke: page rendered ($report), window closed with status 0, no process left"
