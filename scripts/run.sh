#!/usr/bin/env bash
# Installs what building and running need, builds the programs, and opens the bundled sample disk
# in the window. Without a display it lists the samples with veltrane-ls instead, and says so.
# It builds into build-run/, without the tests: build/ stays the folder that scripts/test.sh and
# a build by hand configure with their tests, so that ctest there finds them after this script.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build-run"
"$here/scripts/install-deps.sh" run
"$here/scripts/build.sh" "$build" -DVELTRANE_WITH_TESTS=OFF -DVELTRANE_WITH_BENCH=OFF
bin="$build/bin"
samples="$build/samples"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$bin/veltrane" "$samples/sample.trd"
fi
echo "No display found: listing the bundled samples with veltrane-ls instead of opening the window."
echo
"$bin/veltrane-ls" "$samples/sample.trd"
echo
"$bin/veltrane-ls" "$samples/sample.tap"
