#!/usr/bin/env bash
# A SIGTERM, as a desktop sends at logout, ends the program as closing its window does: with status
# 0 and the seven settings written.
#   termination.sh PROGRAM
set -u
program="$1"
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
settings="$tmp/config/Orlambe/Veltrane.ini"
values=(WindowState WindowPosition ListView1.GridLines ListView1.Columns.Width Options.flag_ShowErased
    Options.flag_ShowTapeHeaderSizes Options.flag_SortType)

# after SECONDS: starts the program, sends SIGTERM after that long, and checks how it ended.
after() {
    rm -rf "$tmp/config"
    "$program" >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    sleep "$1"
    kill -TERM "$pid"
    # Bounded: a program that ignored the signal is ended here, and that is a failure.
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null
        fail "SIGTERM after $1 s: the program was still running 10 s later"
        return
    fi
    wait "$pid"
    status=$?
    [ "$status" = 0 ] || fail "SIGTERM after $1 s: the program ended with $status: $(cat "$tmp/err")"
    for value in "${values[@]}"; do
        grep -q "^$value=" "$settings" 2>/dev/null || fail "SIGTERM after $1 s: $value was not saved"
    done
}

# Once it runs; a signal that comes while it starts waits in the pipe (the window tests raise one).
after 2

[ "$failed" = 0 ] && echo "ok   SIGTERM ends the program with its settings saved"
exit "$failed"
