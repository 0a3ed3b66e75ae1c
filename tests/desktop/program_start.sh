#!/usr/bin/env bash
# The program before its window: --help (or -h) and --version print and end with 0 without any display,
# and with no display to open the program says so in one line and ends with 1 instead of
# aborting, whatever the first argument (an image named like an option included).
#   program_start.sh PROGRAM VERSION
set -u
program="$1"
version="$2"
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/config"
# The sanitizers of an instrumented build would otherwise have their say at every exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM)

# run WHAT -- COMMAND...: runs it and keeps its status, output and error output.
run() {
    what="$1"
    shift 2
    "$@" >"$tmp/out" 2>"$tmp/err"
    status=$?
}
lines() { wc -l <"$1" | tr -d ' '; }

for help in --help -h; do
    run "$help" -- "${no_display[@]}" "$program" "$help"
    [ "$status" = 0 ] || fail "$what ended with $status"
    [ "$(head -n 1 "$tmp/out")" = "Usage: veltrane [IMAGE]" ] || fail "$what printed: $(head -n 1 "$tmp/out")"
    [ -s "$tmp/err" ] && fail "$what wrote to stderr: $(cat "$tmp/err")"
done

run "--version" -- "${no_display[@]}" "$program" --version
[ "$status" = 0 ] || fail "$what ended with $status"
[ "$(head -n 1 "$tmp/out")" = "veltrane $version" ] || fail "$what printed: $(cat "$tmp/out")"
[ "$(tail -n +2 "$tmp/out")" = "Copyright (c) 2026 the Veltrane developers
License: MIT <https://opensource.org/licenses/MIT>" ] || fail "$what printed: $(cat "$tmp/out")"
[ -s "$tmp/err" ] && fail "$what wrote to stderr: $(cat "$tmp/err")"

printf 'not an image' >"$tmp/--help"
for args in "" "$tmp/game.trd" "./--help" "./-h"; do
    run "no display, arguments '$args'" -- "${no_display[@]}" "$program" $args
    [ "$status" = 1 ] || fail "$what ended with $status"
    [ -s "$tmp/out" ] && fail "$what printed on stdout: $(cat "$tmp/out")"
    [ "$(lines "$tmp/err")" = 1 ] || fail "$what wrote $(lines "$tmp/err") lines: $(cat "$tmp/err")"
    grep -q '^veltrane: cannot show the window: there is no display' "$tmp/err" || fail "$what said: $(cat "$tmp/err")"
done

# A display that names no server: the platform plugin fails, and Qt would abort.
display=":$((9000 + RANDOM % 900))"
if [ -e "/tmp/.X11-unix/X${display#:}" ]; then
    echo "note: $display has a server here; the check of a display that cannot be opened is left out"
else
    run "display $display" -- env -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM DISPLAY="$display" \
        "$program" "$tmp/game.trd"
    [ "$status" = 1 ] || fail "$what ended with $status"
    [ "$(lines "$tmp/err")" = 1 ] || fail "$what wrote $(lines "$tmp/err") lines: $(cat "$tmp/err")"
    grep -q "^veltrane: cannot show the window: no display could be opened (DISPLAY=$display," "$tmp/err" ||
        fail "$what said: $(cat "$tmp/err")"
fi

[ "$failed" = 0 ] && echo "ok   the program's texts and its start without a display"
exit "$failed"
