#!/usr/bin/env bash
# scripts/bench-lister.sh [BUILD_DIR] [RUNS]
# Times veltrane-ls, text, --json and --check, on the benchmark tapes that veltrane-mktape makes (1,000
# files; 100,000 blocks; 1,000,000 blocks of files; 1,000,000 tiny blocks), best of RUNS runs
# (default 5), beside the bare loop (veltrane-mktape --walk: read the file, walk its length
# words) and Debian's tape lister tzxlist on the same file, and measures the peak memory of each
# with /usr/bin/time. All are whole processes, so start-up counts on every side. Then it checks
# the goals on the two tapes of a million blocks: the text listing at least 5 times faster than
# tzxlist, at most 64 MiB of memory, and --json at most 2.5 times the text listing's time. The
# time --check adds (a second pass that reads every block's bytes) is shown beside them.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-5}"
lister="$build/bin/veltrane-ls"
mktape="$build/bin/veltrane-mktape"
tzxlist="$(command -v tzxlist || true)"
if [ -z "$tzxlist" ]; then
    echo "bench-lister: tzxlist is not installed (Debian's fuse-emulator-utils; scripts/install-deps.sh"
    echo "              installs it where the archive has it): the comparison with it is left out"
fi
bench_name=bench-lister
# shellcheck source=scripts/bench-measure.sh
. "$here/scripts/bench-measure.sh"
require_built "$lister" "$mktape"
work="$(mktemp -d "${TMPDIR:-/tmp}/veltrane-bench-lister.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# name, the generator's arguments
tapes=(
    "files-1k|--pairs 1000"
    "blocks-100k|100000"
    "blocks-1m|1000000"
    "tiny-1m|--tiny 1000000"
)

printf '%-12s %8s %8s %10s %10s %10s %10s %10s %9s %9s %9s %8s %8s %8s\n' tape blocks "file MB" "bare ms" \
    "text ms" "json ms" "check ms" "tzxlist ms" "text MiB" "json MiB" "tzx MiB" "tzx/text" "json/text" "chk/text"
goals=()
for entry in "${tapes[@]}"; do
    name="${entry%%|*}"
    read -r -a args <<<"${entry#*|}"
    tape="$work/$name.tap"
    "$mktape" "${args[@]}" "$tape"
    blocks=$("$mktape" --walk "$tape" | awk '{ print $1 }') # also warms the page cache
    size_mb=$(awk -v b="$(stat -c %s "$tape")" 'BEGIN { printf "%.1f", b / 1048576 }')
    bare=$(best_ms "$mktape" --walk "$tape")
    text=$(best_ms "$lister" "$tape")
    json=$(best_ms "$lister" --json "$tape")
    checked=$(best_ms "$lister" --check "$tape")
    text_mib=$(peak_mib "$lister" "$tape")
    json_mib=$(peak_mib "$lister" --json "$tape")
    peer="-"
    peer_mib="-"
    if [ -n "$tzxlist" ]; then
        peer=$(best_ms "$tzxlist" "$tape")
        peer_mib=$(peak_mib "$tzxlist" "$tape")
    fi
    faster=$(ratio "$peer" "$text")
    json_ratio=$(ratio "$json" "$text")
    check_ratio=$(ratio "$checked" "$text")
    printf '%-12s %8s %8s %10s %10s %10s %10s %10s %9s %9s %9s %8s %8s %8s\n' "$name" "$blocks" "$size_mb" "$bare" \
        "$text" "$json" "$checked" "$peer" "$text_mib" "$json_mib" "$peer_mib" "$faster" "$json_ratio" "$check_ratio"
    if [ "$blocks" = 1000000 ]; then
        goals+=("$name|$faster|$text_mib|$json_ratio")
    fi
done

echo
echo "goals on the tapes of a million blocks:"
for goal in "${goals[@]}"; do
    IFS='|' read -r name faster text_mib json_ratio <<<"$goal"
    check "$name: tzxlist time / text time (>= 5)" "$faster" ge 5
    check "$name: text peak memory in MiB (<= 64)" "$text_mib" le 64
    check "$name: --json time / text time (<= 2.5)" "$json_ratio" le 2.5
done
echo "  $met met, $missed missed"
