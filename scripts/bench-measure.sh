# Sourced by the benchmark scripts: the check that their programs are built, best wall time and
# peak memory of whole processes, and the verdicts of their goals. Needs `runs` set; `bench_name`
# names the script in its notes.
# Ends the script, status 2, unless every program named is built; needs `build` set.
require_built() {
    local tool
    for tool in "$@"; do
        if [ ! -x "$tool" ]; then
            echo "${bench_name:-bench}: $tool is not built (build with benchmarks on: scripts/build.sh $build)" >&2
            exit 2
        fi
    done
}

timer=""
if [ -x /usr/bin/time ]; then
    timer=/usr/bin/time
else
    echo "${bench_name:-bench}: /usr/bin/time is not installed (Debian's time): peak memory is left out"
fi

# Best wall time of a command over the runs, in milliseconds; output goes to /dev/null.
best_ms() {
    local best="" start end us
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        end=$(date +%s%N)
        us=$(((end - start) / 1000))
        if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; fi
    done
    printf '%d.%d' $((best / 1000)) $((best % 1000 / 100))
}

# Peak resident memory of one run, in MiB.
peak_mib() {
    if [ -z "$timer" ]; then
        echo "-"
        return
    fi
    local kb
    kb=$("$timer" -f %M "$@" 2>&1 >/dev/null | tail -n 1)
    awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }'
}

# The ratio of two times, "-" where the second is not measured.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

# check TEXT VALUE ge|le BOUND: one line with the goal's verdict, counted into met or missed;
# `check_width` sets the column of the texts.
met=0
missed=0
check() {
    local verdict
    if [ "$2" = "-" ]; then
        verdict="not measured"
    elif awk -v v="$2" -v b="$4" -v op="$3" 'BEGIN { exit !((op == "ge") ? v >= b : v <= b) }'; then
        verdict="met"
        met=$((met + 1))
    else
        verdict="MISSED"
        missed=$((missed + 1))
    fi
    printf "  %-${check_width:-46}s %8s  %s\n" "$1" "$2" "$verdict"
}
