# Shared helpers of the project's scripts; sourced, not run.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${CORVEXA_BUILD_DIR:-$repo_root/build}"
jobs="${CORVEXA_JOBS:-2}"

log() { printf '\033[1m==> %s\033[0m\n' "$*"; }

as_root() {
    if [[ $(id -u) -eq 0 ]]; then
        "$@"
    else
        sudo "$@"
    fi
}

# Installs the Debian packages that are missing; does nothing when all are there.
ensure_apt_packages() {
    local wanted missing=()
    mapfile -t wanted < <(grep -v '^\s*#' "$repo_root/scripts/apt-packages.txt" | grep -v '^\s*$')
    for pkg in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
        missing+=(nodejs npm)
    fi
    if ((${#missing[@]})); then
        log "installing Debian packages: ${missing[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# Runs `npm ci` in a folder when its lock file changed since the last install.
ensure_npm_packages() {
    local dir="$1" stamp lock_sum
    stamp="$dir/node_modules/.corvexa-lock.sha256"
    lock_sum="$(sha256sum "$dir/package-lock.json" | cut -d' ' -f1)"
    if [[ ! -f "$stamp" || "$(cat "$stamp")" != "$lock_sum" ]]; then
        log "installing npm packages in ${dir#"$repo_root"/}"
        (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
        echo "$lock_sum" >"$stamp"
    fi
}

# Builds the web UI when its sources, or the bridge contracts its wrappers come from, changed
# since the last build.
build_ui() {
    local stamp="$build_dir/ui-sources.sha256" sum
    mkdir -p "$build_dir"
    sum="$({ (cd "$repo_root/ui" && find index.html src public package-lock.json ./*.json ./*.ts \
        -path src/core/generated -prune -o -type f -print0 2>/dev/null | sort -z | xargs -0 sha256sum)
        (cd "$repo_root" && find core browser-host tools/contract \( -name '*.contract.json' -o -name '*.py' \) \
        -type f -print0 | sort -z | xargs -0 sha256sum); } | sha256sum | cut -d' ' -f1)"
    if [[ ! -f "$repo_root/ui/dist/index.html" || ! -f "$stamp" || "$(cat "$stamp")" != "$sum" ]]; then
        log "building the web UI"
        (cd "$repo_root/ui" && npm run --silent build)
        echo "$sum" >"$stamp"
    fi
}

# The build type of the scripts' build folder: Dev compiles fast and keeps assertions on;
# CORVEXA_BUILD_TYPE=Release gives the optimised build that ships.
build_type="${CORVEXA_BUILD_TYPE:-Dev}"

# The meeting server of the scripts' build: the local devserver, which serves a stand-in of the
# meeting API script, so that calls work in a local run and in the browser tests.
meeting_server="${CORVEXA_MEETING_SERVER-http://127.0.0.1:8787}"

# Configures the native build when it is new, or its build type or meeting server changed.
configure_native() {
    local cached="" cached_meeting=""
    if [[ -f "$build_dir/CMakeCache.txt" ]]; then
        cached="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build_dir/CMakeCache.txt")"
        cached_meeting="$(sed -n 's/^CORVEXA_MEETING_SERVER:[A-Z]*=//p' "$build_dir/CMakeCache.txt")"
    fi
    if [[ ! -f "$build_dir/build.ninja" || "$cached" != "$build_type" ||
        "$cached_meeting" != "$meeting_server" ]]; then
        log "configuring the native build in ${build_dir#"$repo_root"/} ($build_type)"
        cmake -S "$repo_root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
            -DCORVEXA_MEETING_SERVER="$meeting_server"
    fi
}

# Builds the given native targets, or all of them (tests and benchmarks included) when none is given.
build_native() {
    configure_native
    if (($#)); then
        log "building $*"
        cmake --build "$build_dir" -j "$jobs" --target "$@"
    else
        log "building everything"
        cmake --build "$build_dir" -j "$jobs"
    fi
}

# Installs what is missing, builds the web UI, then the given native targets (all when none).
setup_and_build() {
    ensure_apt_packages
    ensure_npm_packages "$repo_root/ui"
    build_ui
    build_native "$@"
}

# Root cannot use the web engine's sandbox.
web_engine_env() {
    if [[ $(id -u) -eq 0 ]]; then
        export QTWEBENGINE_DISABLE_SANDBOX=1
    fi
}
