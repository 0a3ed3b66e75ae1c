#!/usr/bin/env bash
# scripts/bench-tree.sh [BUILD_DIR] [RUNS]
# Times veltrane-ls -r over two collections that veltrane-mktree writes, copies of the small
# samples (the bundled tape, and the small images of ../shared/samples or of VELTRANE_SAMPLES_DIR
# where there are any) with a tenth of them zipped alone: 1,000 images and 100,000 images. Each is listed with one worker
# and with one a core (-j $(nproc)), as text and as JSON, best of RUNS runs (default 3) after a
# run that warms the page cache, and the peak memory of each is measured with /usr/bin/time.
# Then it checks the goals on the tree of 100,000: every core at least 5 times faster than one
# worker (on 8 cores or more), at most 64 MiB of memory, and the time per image no worse than on
# the tree of 1,000. The trees take some 2 GB under TMPDIR while it runs.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-3}"
lister="$build/bin/veltrane-ls"
mktree="$build/bin/veltrane-mktree"
bench_name=bench-tree
# shellcheck source=scripts/bench-measure.sh
. "$here/scripts/bench-measure.sh"
require_built "$lister" "$mktree"
work="$(mktemp -d "${TMPDIR:-/tmp}/veltrane-bench-tree.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cores="$(nproc)"

# The small samples: every image of under 64 KiB.
samples=()
for sample in "$build"/samples/* "${VELTRANE_SAMPLES_DIR:-$here/../shared/samples}"/*; do
    [ -f "$sample" ] || continue
    case "$sample" in *.tap | *.tzx | *.scl | *.trd | *.fdi | *.spc) ;; *) continue ;; esac
    [ "$(stat -c %s "$sample")" -lt 65536 ] && samples+=("$sample")
done
echo "samples: ${samples[*]##*/}"

per_image() { awk -v ms="$1" -v n="$2" 'BEGIN { printf "%.1f", ms * 1000 / n }'; }

printf '%-9s %7s %8s %8s %9s %9s %8s %8s %8s %8s %8s\n' tree images archives form "j1 ms" "j$cores ms" speedup \
    "j1 us/im" "jN us/im" "j1 MiB" "jN MiB"
declare -A per
for count in 1000 100000; do
    tree="$work/tree-$count"
    made="$("$mktree" "$tree" "$count" "${samples[@]}")"
    archives="$(echo "$made" | awk '{ print $3 }')"
    "$lister" -r -j "$cores" "$tree" >/dev/null 2>&1 || true # warms the page cache
    for form in text json; do
        args=(-r)
        [ "$form" = json ] && args+=(--json)
        one=$(best_ms "$lister" "${args[@]}" -j 1 "$tree")
        all=$(best_ms "$lister" "${args[@]}" -j "$cores" "$tree")
        one_mib=$(peak_mib "$lister" "${args[@]}" -j 1 "$tree")
        all_mib=$(peak_mib "$lister" "${args[@]}" -j "$cores" "$tree")
        speedup=$(ratio "$one" "$all")
        one_us=$(per_image "$one" "$count")
        all_us=$(per_image "$all" "$count")
        printf '%-9s %7s %8s %8s %9s %9s %8s %8s %8s %8s %8s\n' "$count" "$count" "$archives" "$form" "$one" "$all" \
            "$speedup" "$one_us" "$all_us" "$one_mib" "$all_mib"
        per["$count-$form"]="$speedup|$one_us|$all_us|$all_mib"
    done
    rm -rf "$tree"
done

echo
echo "goals on the tree of 100,000 ($cores cores):"
check_width=58
for form in text json; do
    IFS='|' read -r speedup one_us all_us all_mib <<<"${per[100000-$form]}"
    IFS='|' read -r _ small_one_us small_all_us _ <<<"${per[1000-$form]}"
    if [ "$cores" -ge 8 ]; then
        check "$form: -j 1 time / -j $cores time (>= 5)" "$speedup" ge 5
    else
        echo "  $form: fewer than 8 cores here; the speed-up goal is not checked ($speedup)"
    fi
    check "$form: -j $cores peak memory in MiB (<= 64)" "$all_mib" le 64
    check "$form: -j 1 us per image, at 100,000 (<= at 1,000: $small_one_us)" "$one_us" le "$small_one_us"
    check "$form: -j $cores us per image, at 100,000 (<= at 1,000: $small_all_us)" "$all_us" le "$small_all_us"
done
echo "  $met met, $missed missed"
