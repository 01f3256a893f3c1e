#!/usr/bin/env bash
# Builds test programs with AddressSanitizer and UndefinedBehaviorSanitizer in their own build
# folder (build-sanitize/, or CORVEXA_SANITIZE_BUILD_DIR) and runs them; any finding fails the run.
#
#   ./scripts/sanitize.sh                 # the core's tests of what reads outside input
#   ./scripts/sanitize.sh <test target>…  # the named test programs instead
#
# Needs a built web UI (ui/dist), like every configure of the project; run ./scripts/test.sh or
# ./scripts/run.sh once first.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

sanitize_dir="${CORVEXA_SANITIZE_BUILD_DIR:-$repo_root/build-sanitize}"
targets=("$@")
if ((${#targets[@]} == 0)); then
    targets=(
        corvexa_core_base_tests     # bounded JSON, clipped texts, loop and pool teardown
        corvexa_core_crypto_tests   # public and private keys
        corvexa_core_store_tests    # stored values, the data folder
        corvexa_core_bridge_tests   # bridge messages, launch secret
        corvexa_core_net_tests      # API bodies, time-outs, body bounds
        corvexa_core_keys_tests     # specific_key, key backup files, chat key wrapping
    )
fi

if [[ ! -f "$sanitize_dir/build.ninja" ]]; then
    log "configuring the sanitizer build in ${sanitize_dir#"$repo_root"/}"
    cmake -S "$repo_root" -B "$sanitize_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCORVEXA_SANITIZE=ON
fi
log "building ${targets[*]}"
cmake --build "$sanitize_dir" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=()
for target in "${targets[@]}"; do
    program="$(find "$sanitize_dir" -type f -name "$target" -perm -u+x | head -n 1)"
    if [[ -z "$program" ]]; then
        failed+=("$target (not built)")
        continue
    fi
    log "running $target"
    if ! (cd "$(dirname "$program")" && "$program"); then
        failed+=("$target")
    fi
done
if ((${#failed[@]})); then
    log "failed under the sanitizers: ${failed[*]}"
    exit 1
fi
log "all clean under AddressSanitizer and UndefinedBehaviorSanitizer"
