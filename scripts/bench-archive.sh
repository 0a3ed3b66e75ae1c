#!/usr/bin/env bash
# scripts/bench-archive.sh [BUILD_DIR] [RUNS]
# Times veltrane-ls on the tape of a million blocks that veltrane-mktape makes, bare, gzipped and
# zipped, beside the inflation alone (gzip -dc, unzip -p), best of RUNS runs (default 3), with the
# peak memory of each; then a bzip2 bomb of a few KB that inflates to 3 GiB and claims no size.
# The goal: an archive's listing costs at most the bare listing plus its inflation (10 % slack
# for the noise of whole-process timings). Leaves out what needs a tool that is not installed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-3}"
lister="$build/bin/veltrane-ls"
mktape="$build/bin/veltrane-mktape"
for tool in "$lister" "$mktape"; do
    if [ ! -x "$tool" ]; then
        echo "bench-archive: $tool is not built (build with benchmarks on: scripts/build.sh $build)" >&2
        exit 2
    fi
done
work="$(mktemp -d "${TMPDIR:-/tmp}/veltrane-bench-archive.XXXXXX")"
trap 'rm -rf "$work"' EXIT

bench_name=bench-archive
# shellcheck source=scripts/bench-measure.sh
. "$here/scripts/bench-measure.sh"

tape="$work/blocks-1m.tap"
"$mktape" 1000000 "$tape"
gzip -k -6 "$tape"
have_zip=0
if command -v zip >/dev/null && command -v unzip >/dev/null; then
    (cd "$work" && zip -q -6 blocks-1m.zip blocks-1m.tap)
    have_zip=1
fi
printf '%-26s %10s %10s %10s\n' case "file MB" "ms" "peak MiB"
row() { printf '%-26s %10s %10s %10s\n' "$1" "$(awk -v b="$(stat -c %s "$2")" 'BEGIN { printf "%.1f", b / 1048576 }')" "$3" "$4"; }
bare=$(best_ms "$lister" "$tape")
row "bare listing" "$tape" "$bare" "$(peak_mib "$lister" "$tape")"
gz=$(best_ms "$lister" "$tape.gz")
gunzip_ms=$(best_ms gzip -dc "$tape.gz")
row "gzipped listing" "$tape.gz" "$gz" "$(peak_mib "$lister" "$tape.gz")"
row "  gzip -dc alone" "$tape.gz" "$gunzip_ms" "-"
goals=("gzipped|$gz|$bare|$gunzip_ms")
if [ "$have_zip" = 1 ]; then
    zipped=$(best_ms "$lister" "$work/blocks-1m.zip")
    unzip_ms=$(best_ms unzip -p "$work/blocks-1m.zip")
    row "zipped listing" "$work/blocks-1m.zip" "$zipped" "$(peak_mib "$lister" "$work/blocks-1m.zip")"
    row "  unzip -p alone" "$work/blocks-1m.zip" "$unzip_ms" "-"
    goals+=("zipped|$zipped|$bare|$unzip_ms")
else
    echo "bench-archive: zip or unzip is not installed: the zipped tape is left out"
fi

if command -v bzip2 >/dev/null; then
    # bzip2 streams concatenated inflate as one: 64 streams of 48 MiB of zeros are a 3 GiB image.
    head -c $((48 << 20)) /dev/zero | bzip2 -9 >"$work/one.bz2"
    for _ in $(seq 64); do cat "$work/one.bz2"; done >"$work/bomb.tap.bz2"
    bomb=$(best_ms "$lister" "$work/bomb.tap.bz2")
    row "bomb.tap.bz2 (3 GiB)" "$work/bomb.tap.bz2" "$bomb" "$(peak_mib "$lister" "$work/bomb.tap.bz2")"
    { "$lister" "$work/bomb.tap.bz2" 2>&1 >/dev/null || true; } | sed "s/^/  /"
else
    echo "bench-archive: bzip2 is not installed: the bomb is left out"
fi

echo
echo "goal: an archive's listing at most the bare listing plus its inflation (+10 %):"
for goal in "${goals[@]}"; do
    IFS='|' read -r name listed bare_ms inflate_ms <<<"$goal"
    bound=$(awk -v b="$bare_ms" -v i="$inflate_ms" 'BEGIN { printf "%.1f", (b + i) * 1.1 }')
    verdict=$(awk -v l="$listed" -v b="$bound" 'BEGIN { print (l <= b) ? "met" : "MISSED" }')
    printf '  %-10s %8s ms <= %8s ms  %s\n' "$name" "$listed" "$bound" "$verdict"
done
