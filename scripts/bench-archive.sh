#!/usr/bin/env bash
# scripts/bench-archive.sh [BUILD_DIR] [RUNS]
# The lister on archives, best of RUNS runs (default 3), with peak memory:
#  1. the tape of a million blocks that veltrane-mktape makes, bare, gzipped and zipped, beside
#     the inflation alone (gzip -dc, unzip -p) and the start of the archive reader alone
#     (veltrane-unpack listing a one-member zip); then a bzip2 bomb of a few KB that inflates to
#     3 GiB and claims no size;
#  2. the archives that libarchive would pay for without bound: zips of 65,536 and 1,000,000 empty
#     members (veltrane-mkzip), a 7z of 300,000 empty files, an xz that declares a 1.5 GiB
#     dictionary; and the largest legitimate needs: a tape under xz -9e and under 7z -mx=9 (the
#     largest dictionaries of Debian's tools, 64 and 256 MiB). For
#     each, the peak of the lister with its archive reader, and of the reader alone (run by hand
#     on the same job); the address space the reader needs is found by lowering its limit
#     (VELTRANE_UNPACK_MEMORY_MIB) until the job fails;
#  3. the time per archive of small archives as the tests make them: the bundled samples zipped,
#     7-zipped, tarred and gzipped, and the fuzz seeds.
# /usr/bin/time reports the largest resident set of a process and the children it waited for,
# not their sum: for the lister with its reader that is the larger of the two. With
# VELTRANE_BASELINE_LS set to another build's veltrane-ls, parts 2 and 3 time it beside this one.
# The goal: an archive's listing costs at most the bare listing plus its inflation plus the two
# starts of the reader (a listing and an inflation), with 10 % slack for the noise of
# whole-process timings. Leaves out what needs a tool that is not installed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-3}"
lister="$build/bin/veltrane-ls"
mktape="$build/bin/veltrane-mktape"
mkzip="$build/bin/veltrane-mkzip"
reader="$build/bin/veltrane-unpack"
baseline="${VELTRANE_BASELINE_LS:-}"
work="$(mktemp -d "${TMPDIR:-/tmp}/veltrane-bench-archive.XXXXXX")"
trap 'rm -rf "$work"' EXIT

bench_name=bench-archive
# shellcheck source=scripts/bench-measure.sh
. "$here/scripts/bench-measure.sh"
require_built "$lister" "$mktape" "$mkzip" "$reader"

# The archive reader run by hand, as the program runs it: the archive on descriptor 3, the answer
# on 4, a member's files on 5 and 6. JOB KIND IMAGE INDEX NAME ARCHIVE
unpack() {
    local archive="${*: -1}"
    "$reader" "${@:1:5}" 3<"$archive" 4>"$work/answer" 5>/dev/null 6>/dev/null 2>/dev/null
}
# True when the answer ends with its end record saying the job was done.
unpack_done() { [ "$(tail -c 6 "$work/answer" | od -An -tx1 | tr -d ' \n')" = "450100000001" ]; }
# The least address space, in MiB, under which the job is done; "-" when even the limit is too little.
reader_need() {
    local low=1 high=512 middle
    VELTRANE_UNPACK_MEMORY_MIB=511 unpack "$@" || true
    unpack_done || {
        echo "-"
        return
    }
    while [ $((high - low)) -gt 1 ]; do
        middle=$(((low + high) / 2))
        if VELTRANE_UNPACK_MEMORY_MIB=$middle unpack "$@" && unpack_done; then high=$middle; else low=$middle; fi
    done
    echo "$high"
}
size_mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", b / 1048576 }'; }

echo "== 1. a tape of a million blocks"
tape="$work/blocks-1m.tap"
"$mktape" 1000000 "$tape"
gzip -k -6 "$tape"
have_zip=0
if command -v zip >/dev/null && command -v unzip >/dev/null; then
    (cd "$work" && zip -q -6 blocks-1m.zip blocks-1m.tap)
    have_zip=1
fi
printf '%-26s %10s %10s %10s\n' case "file MB" "ms" "peak MiB"
row() { printf '%-26s %10s %10s %10s\n' "$1" "$(size_mb "$2")" "$3" "$4"; }
bare=$(best_ms "$lister" "$tape")
row "bare listing" "$tape" "$bare" "$(peak_mib "$lister" "$tape")"
# The reader's start: listing a zip of one empty member, by hand.
"$mkzip" 1 "$work/one.zip"
spawn_ms=$(best_ms unpack list members "" -1 "" "$work/one.zip")
row "  reader start alone" "$work/one.zip" "$spawn_ms" "$(peak_mib "$reader" list members "" -1 "" 3<"$work/one.zip" 4>/dev/null)"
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
    rm "$work/one.bz2"
    bomb=$(best_ms "$lister" "$work/bomb.tap.bz2")
    row "bomb.tap.bz2 (3 GiB)" "$work/bomb.tap.bz2" "$bomb" "$(peak_mib "$lister" "$work/bomb.tap.bz2")"
    { "$lister" "$work/bomb.tap.bz2" 2>&1 >/dev/null || true; } | sed "s/^/  /"
else
    echo "bench-archive: bzip2 is not installed: the bomb is left out"
fi

echo
echo "== 2. archives that ask libarchive for memory, and the largest legitimate needs"
# NAME|ARCHIVE|JOB KIND IMAGE INDEX NAME (the reader's job on it)
cases=()
"$mkzip" 65536 "$work/empty-64k.zip"
cases+=("zip, 65,536 empty|$work/empty-64k.zip|list members - -1 -")
"$mkzip" 1000000 "$work/empty-1m.zip"
cases+=("zip, 1,000,000 empty|$work/empty-1m.zip|list members - -1 -")
if command -v 7z >/dev/null; then
    mkdir "$work/entries"
    (cd "$work/entries" && seq 0 299999 | sed 's/$/.txt/' | xargs touch)
    (cd "$work/entries" && 7z a -bd "$work/empty-300k.7z" . >/dev/null)
    rm -rf "$work/entries"
    cases+=("7z, 300,000 empty|$work/empty-300k.7z|list members - -1 -")
    # A tape larger than the 256 MiB dictionary of -mx=9, so that 7z keeps all of it (the
    # dictionary shrinks to a smaller file's size). Two minutes and 3 GB for 7z alone.
    "$mktape" 10000000 "$work/big.tap"
    (cd "$work" && 7z a -bd -mx=9 big.7z big.tap >/dev/null)
    rm "$work/big.tap"
    cases+=("7z -mx=9, 285 MB tape|$work/big.7z|inflate members - 0 big.tap")
else
    echo "bench-archive: 7z is not installed: its archives are left out"
fi
if command -v xz >/dev/null; then
    # xz's dictionary is the preset's whatever the input's size: a small tape needs all of it.
    "$mktape" 100000 "$work/strong.tap"
    xz -T1 -9e "$work/strong.tap"
    cases+=("xz -9e, 2.8 MB tape|$work/strong.tap.xz|inflate one strong.tap 0 strong.tap")
    "$mktape" 10 "$work/dict.tap"
    xz -T1 --lzma2=dict=1536MiB "$work/dict.tap"
    cases+=("xz, 1.5 GiB dictionary|$work/dict.tap.xz|inflate one dict.tap 0 dict.tap")
else
    echo "bench-archive: xz is not installed: its streams are left out"
fi
printf '%-24s %8s %9s %10s %10s %10s %10s %10s\n' case "file MB" "ms" "peak MiB" "reader MiB" "needs MiB" \
    "before ms" "before MiB"
for entry in "${cases[@]}"; do
    IFS='|' read -r name archive job <<<"$entry"
    # The job's empty words were written as "-"; the reader takes them as empty arguments.
    read -r -a words <<<"$job"
    for i in "${!words[@]}"; do [ "${words[$i]}" = "-" ] && words[i]=""; done
    listed=$(best_ms "$lister" "$archive")
    peak=$(peak_mib "$lister" "$archive")
    alone=$(peak_mib "$reader" "${words[@]}" 3<"$archive" 4>/dev/null 5>/dev/null 6>/dev/null)
    need=$(reader_need "${words[@]}" "$archive")
    before_ms="-"
    before_mib="-"
    if [ -n "$baseline" ]; then
        before_ms=$(best_ms "$baseline" "$archive")
        before_mib=$(peak_mib "$baseline" "$archive")
    fi
    printf '%-24s %8s %9s %10s %10s %10s %10s %10s\n' "$name" "$(size_mb "$archive")" "$listed" "$peak" "$alone" \
        "$need" "$before_ms" "$before_mib"
    { "$lister" "$archive" 2>&1 >/dev/null || true; } | sed "s/^/  /" | cut -c 1-160
done
echo "  (needs MiB: the least address space under which the reader does the job; - where its own limit is too little)"

echo
echo "== 3. small archives, as the tests make them"
small="$work/small"
mkdir "$small"
for image in "$build"/samples/*; do
    name="$(basename "$image")"
    cp "$image" "$small/$name"
    (cd "$small" && gzip -k "$name")
    (cd "$small" && tar czf "$name.tgz" "$name")
    if [ "$have_zip" = 1 ]; then (cd "$small" && zip -q "$name.zip" "$name"); fi
    if command -v 7z >/dev/null; then (cd "$small" && 7z a -bd "$name.7z" "$name" >/dev/null); fi
    rm "$small/$name"
done
cp "$here"/fuzz/corpus/fuzz_archive/*.zip "$small"/
printf '%-24s %10s %10s\n' archive "ms" "before ms"
total=0
count=0
for archive in "$small"/*; do
    listed=$(best_ms "$lister" "$archive")
    before="-"
    [ -n "$baseline" ] && before=$(best_ms "$baseline" "$archive")
    printf '%-24s %10s %10s\n' "$(basename "$archive")" "$listed" "$before"
    total=$(awk -v t="$total" -v l="$listed" 'BEGIN { print t + l }')
    count=$((count + 1))
done
echo "  mean $(awk -v t="$total" -v n="$count" 'BEGIN { printf "%.1f", t / n }') ms over $count archives"

echo
echo "goal: an archive's listing at most the bare listing plus its inflation plus two starts of the reader (+10 %):"
for goal in "${goals[@]}"; do
    IFS='|' read -r name listed bare_ms inflate_ms <<<"$goal"
    bound=$(awk -v b="$bare_ms" -v i="$inflate_ms" -v s="$spawn_ms" 'BEGIN { printf "%.1f", (b + i + 2 * s) * 1.1 }')
    verdict=$(awk -v l="$listed" -v b="$bound" 'BEGIN { print (l <= b) ? "met" : "MISSED" }')
    printf '  %-10s %8s ms <= %8s ms  %s\n' "$name" "$listed" "$bound" "$verdict"
done
