#!/usr/bin/env bash
# Installs what is missing, builds, and opens the bundled sample disk in the window.
# Without a display it lists the samples with veltrane-ls instead, and says so.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build" -DVELTRANE_WITH_TESTS=OFF -DVELTRANE_WITH_BENCH=OFF
bin="$here/build/bin"
samples="$here/build/samples"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$bin/veltrane" "$samples/sample.trd"
fi
echo "No display found: listing the bundled samples with veltrane-ls instead of opening the window."
echo
"$bin/veltrane-ls" "$samples/sample.trd"
echo
"$bin/veltrane-ls" "$samples/sample.tap"
