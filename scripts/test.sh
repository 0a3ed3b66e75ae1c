#!/usr/bin/env bash
# scripts/test.sh [--quick]
# Installs what is missing, builds, and runs every check the project has: the lint of the
# source tree (format, write opens), the test suite, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the window tests that need a window manager under Xvfb with
# openbox, a build of the programs without archives and containers, a bounded pass of every fuzz
# target over its seed corpus, the Debian package with lintian, a compile of the Windows code, and
# the Win32 branches' own tests under Wine. With --quick only the plain build and its test suite. The plain, sanitized and fuzz builds take a
# compiler warning for an error (VELTRANE_WERROR), so that none goes by in the scroll.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
fuzz_seconds="${VELTRANE_FUZZ_SECONDS:-30}"
quick=0
case "${1:-}" in
"") ;;
--quick) quick=1 ;;
*)
    echo "usage: scripts/test.sh [--quick]" >&2
    exit 2
    ;;
esac

"$here/scripts/install-deps.sh" test

# Each stage says how long the gate has run so far, so a slow stage shows.
stage() { printf '\n==== %s  [%dm%02ds]\n' "$*" $((SECONDS / 60)) $((SECONDS % 60)); }

if [ "$quick" = 0 ]; then
    stage "Lint the sources: format and write opens"
    "$here/scripts/lint.sh"
fi

stage "Build and test"
"$here/scripts/build.sh" "$here/build" -DVELTRANE_WITH_TESTS=ON -DVELTRANE_WITH_BENCH=ON -DVELTRANE_WITH_ASAN=OFF \
    -DVELTRANE_WERROR=ON
# The tests of other configurations (label `configuration`) build a tree of their own: the full
# gate runs them next, on their own.
(cd "$here/build" && ctest --output-on-failure -j "$jobs" -LE configuration)

if [ "$quick" = 1 ]; then
    stage "Quick check passed (the full gate is scripts/test.sh without --quick)"
    exit 0
fi

stage "Build the programs without archives and containers"
(cd "$here/build" && ctest --output-on-failure -L configuration)

stage "Window placement and focus under Xvfb with a window manager"
"$here/scripts/check-window-manager.sh" "$here/build"

stage "Build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
# Each test program runs whole, once: an instrumented program takes longer to start than most of
# its cases take to run, and the plain pass above has run every case alone already.
"$here/scripts/build.sh" "$here/build-asan" -DVELTRANE_WITH_ASAN=ON -DVELTRANE_WITH_TESTS=ON -DVELTRANE_WITH_BENCH=OFF \
    -DVELTRANE_WERROR=ON -DVELTRANE_TEST_EACH_CASE=OFF
(
    cd "$here/build-asan"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
    ctest --output-on-failure -j "$jobs" -LE configuration
)

stage "Fuzz each target for ${fuzz_seconds} s"
CC=clang CXX=clang++ "$here/scripts/build.sh" "$here/build-fuzz" \
    -DVELTRANE_WITH_FUZZ=ON -DVELTRANE_WITH_GUI=OFF -DVELTRANE_WITH_TESTS=OFF -DVELTRANE_WITH_BENCH=OFF -DVELTRANE_WERROR=ON
"$here/fuzz/run-all.sh" "$here/build-fuzz" "$fuzz_seconds"

stage "Build the Debian package and check it"
"$here/scripts/package.sh" "$here/build-package"

stage "Compile the Windows branches for Windows"
"$here/scripts/check-windows.sh"

stage "Run the Windows branches under Wine"
"$here/scripts/test-windows.sh" "$here/build-windows"

stage "All checks passed"
