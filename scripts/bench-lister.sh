#!/usr/bin/env bash
# scripts/bench-lister.sh [BUILD_DIR] [RUNS]
# Times veltrane-ls on generated tapes of 1,000, 100,000 and 1,000,000 blocks, best of RUNS runs
# (default 5), beside the bare loop (veltrane-mktape --walk: read the file, walk its length words)
# on the same file. Both are whole processes, so start-up counts on both sides.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-5}"
lister="$build/bin/veltrane-ls"
mktape="$build/bin/veltrane-mktape"
for tool in "$lister" "$mktape"; do
    if [ ! -x "$tool" ]; then
        echo "bench-lister: $tool is not built (build with benchmarks on: scripts/build.sh $build)" >&2
        exit 2
    fi
done
work="$(mktemp -d "${TMPDIR:-/tmp}/veltrane-bench-lister.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Best wall time of a command over the runs, in milliseconds; output goes to /dev/null.
best_ms() {
    local best="" start end ms
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        ms=$(( (end - start) / 1000 ))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    printf '%d.%03d' $((best / 1000)) $((best % 1000))
}

printf '%-10s %10s %12s %12s %12s %8s\n' blocks "file MB" "bare ms" "lister ms" "--json ms" ratio
for blocks in 1000 100000 1000000; do
    tape="$work/tape$blocks.tap"
    "$mktape" "$blocks" "$tape"
    "$mktape" --walk "$tape" >/dev/null # warms the page cache for both sides
    size_mb=$(awk -v b="$(stat -c %s "$tape")" 'BEGIN { printf "%.1f", b / 1048576 }')
    bare=$(best_ms "$mktape" --walk "$tape")
    plain=$(best_ms "$lister" "$tape")
    json=$(best_ms "$lister" --json "$tape")
    ratio=$(awk -v l="$plain" -v b="$bare" 'BEGIN { printf "%.1fx", (b > 0 ? l / b : 0) }')
    printf '%-10s %10s %12s %12s %12s %8s\n' "$blocks" "$size_mb" "$bare" "$plain" "$json" "$ratio"
done
