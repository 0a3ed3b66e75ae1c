#!/usr/bin/env bash
# scripts/test-windows.sh [build folder]
# Builds the Win32 branches of the Qt-free code and their tests for Windows with MinGW-w64 and
# GoogleTest's sources (tests/windows, into build-windows/ or the folder given), and runs them
# under Wine in one process: the share-deny-write file stream, the volume query and the
# registry settings backend. Wine keeps its own prefix inside the build folder, so the tests'
# registry and files touch no other Wine setup, and no display is used. Skips, saying why,
# where the compiler, GoogleTest's sources or Wine are missing.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-windows}"
jobs="$(nproc 2>/dev/null || echo 2)"
googletest="${VELTRANE_GOOGLETEST_DIR:-/usr/src/googletest}"

skip() {
    echo "note: $*; the Windows tests under Wine are skipped"
    exit 0
}
command -v x86_64-w64-mingw32-g++-posix >/dev/null || command -v x86_64-w64-mingw32-g++ >/dev/null ||
    skip "no MinGW-w64 compiler here (g++-mingw-w64-x86-64-posix)"
[ -f "$googletest/CMakeLists.txt" ] || skip "no GoogleTest sources in $googletest (package googletest)"
wine="$(command -v wine || command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || true)"
[ -n "$wine" ] || skip "no Wine here (packages wine and wine64)"

started=$SECONDS
cmake -S "$here/tests/windows" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
    -DVELTRANE_GOOGLETEST_DIR="$googletest" >/dev/null
cmake --build "$build" -j "$jobs"

export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
# No Mono and no Gecko: console programs need neither, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
server="$(command -v wineserver || { [ -x /usr/lib/wine/wineserver ] && echo /usr/lib/wine/wineserver; } || true)"
# The prefix's server outlives the programs by a few seconds; end it with the stage.
stop_server() { [ -n "$server" ] && "$server" -k 2>/dev/null || true; }
trap stop_server EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX"
    "$wine" wineboot -i >/dev/null 2>&1 || true
fi

"$wine" "$build/windows_tests.exe" --gtest_brief=1
echo "ok   the Windows branches pass under Wine ($((SECONDS - started)) s)"
