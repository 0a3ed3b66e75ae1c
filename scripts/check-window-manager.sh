#!/usr/bin/env bash
# Runs the window tests whose outcome depends on a real window manager (where a framed window
# lands, which widget has the focus) on a real X display: Xvfb with openbox, both optional
# packages of scripts/install-deps.sh. The offscreen platform of the other runs fakes frames and
# focus; this run sees what a desktop does. Usage: scripts/check-window-manager.sh [BUILD_DIR]
# Exits 0 with a note when Xvfb or openbox is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"

for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skip window-manager check: $tool is not installed (scripts/install-deps.sh installs it)"
        exit 0
    fi
done

# Program and the test functions of it that are run, one line each.
checks=(
    "tst_window_settings aWindowOnNoScreenComesOntoThePrimaryScreen positionIsAppliedAsStoredWithinTheMinimumSize aWindowLargerThanTheScreenFitsItsAvailableArea"
    "tst_window_open anImageOpensWithoutAFocusFrame"
    "properties_dialog shownDialogStaysAboveTheBottomEdgeInItsOwnFrame controlTabReachesOnlyTheShownPages"
)
for check in "${checks[@]}"; do
    program="${check%% *}"
    if [ ! -x "$build/tests/$program" ]; then
        echo "window-manager check: $build/tests/$program is not built" >&2
        exit 1
    fi
done

# A display number that no other server holds.
display=""
for n in $(seq 91 140); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
        display=":$n"
        break
    fi
done
if [ -z "$display" ]; then
    echo "window-manager check: no free X display number" >&2
    exit 1
fi

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.05
done
if [ ! -e "/tmp/.X11-unix/X${display#:}" ]; then
    echo "window-manager check: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

# openbox with its own empty configuration folder, so that no user's settings change what it does.
mkdir -p "$work/config"
DISPLAY="$display" XDG_CONFIG_HOME="$work/config" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is up once it names itself on the root window.
for _ in $(seq 100); do
    if DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        break
    fi
    sleep 0.05
done
if ! DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "window-manager check: openbox did not start" >&2
    cat "$work/openbox.log" >&2
    exit 1
fi

failed=0
for check in "${checks[@]}"; do
    read -r program functions <<<"$check"
    # shellcheck disable=SC2086 # the functions are separate arguments
    if DISPLAY="$display" QT_QPA_PLATFORM=xcb VELTRANE_BINARY_DIR="$build" VELTRANE_SOURCE_DIR="$here" \
        "$build/tests/$program" $functions >"$work/$program.log" 2>&1; then
        echo "ok   $program under openbox: $(grep -o 'Totals:.*' "$work/$program.log")"
    else
        echo "FAIL $program under openbox:"
        grep -E 'FAIL|Actual|Expected|Loc:|Totals' "$work/$program.log" || cat "$work/$program.log"
        failed=1
    fi
done
exit "$failed"
