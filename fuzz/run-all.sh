#!/usr/bin/env bash
# fuzz/run-all.sh BUILD_DIR SECONDS
# Runs every fuzz target of BUILD_DIR/fuzz for SECONDS on a scratch copy of its seed corpus
# (the committed corpus is never changed). Fails when any target finds a crash, a leak, a
# sanitizer report or a time-out; the failing input is kept under BUILD_DIR/fuzz-artifacts.
set -uo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS" >&2
    exit 2
fi
build="$(cd "$1" && pwd)"
seconds="$2"
here="$(cd "$(dirname "$0")" && pwd)"
list="$build/fuzz/targets" # written by fuzz/CMakeLists.txt
if [ ! -f "$list" ]; then
    echo "FAIL: $list is missing: $build is no fuzz build (configure it with -DVELTRANE_WITH_FUZZ=ON and clang)"
    exit 1
fi
mapfile -t targets <"$list"
artifacts="$build/fuzz-artifacts"
work="$(mktemp -d "${TMPDIR:-/tmp}/veltrane-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# One target: one process, so -max_total_time bounds it; -timeout catches a hang on one input.
run_target() {
    local target="$1" exe="$build/fuzz/$1" corpus="$work/$1" log="$artifacts/$1.log" rc runs
    if [ ! -x "$exe" ]; then
        echo "FAIL $target: $exe not built"
        return 1
    fi
    mkdir -p "$corpus"
    if [ -d "$here/corpus/$target" ]; then
        cp "$here/corpus/$target"/* "$corpus"/ 2>/dev/null || true
    fi
    "$exe" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=200000 \
        -artifact_prefix="$artifacts/$target-" -print_final_stats=1 >"$log" 2>&1
    rc=$?
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)"
    if [ $rc -eq 0 ]; then
        echo "ok   $target: ${runs:-?} runs in ${seconds} s, corpus $(ls "$corpus" | wc -l) inputs"
        return 0
    fi
    echo "FAIL $target (exit $rc): see $log"
    grep -m5 -E 'ERROR|runtime error|SUMMARY|Test unit written' "$log" | sed 's/^/     /'
    return 1
}

# As many targets at once as there are processors, at most four: each may hold up to 2 GB.
parallel="${VELTRANE_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 1)}"
[ "$parallel" -gt 4 ] && parallel=4
[ "$parallel" -lt 1 ] && parallel=1

# A target that fails leaves a mark, since a job reaped early by wait -n keeps no status.
for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
        wait -n || true
    done
    (run_target "$target" || touch "$work/failed") &
done
wait
[ ! -e "$work/failed" ]
