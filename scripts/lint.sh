#!/usr/bin/env bash
# Checks of the source tree that need no build: every C++ source follows .clang-format, no
# source of the programs opens a file for writing (scripts/WriteOpenScan.cpp, compiled here
# with the standard library only and checked on its own cases before it scans the tree), and
# formats and file kinds are decided by value, never by their texts (scripts/identity-scan.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cxx="${CXX:-c++}"

"$here/scripts/format.sh" --check

work="$(mktemp -d "${TMPDIR:-/tmp}/veltrane-lint.XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$cxx" -std=c++17 -O1 -Wall -Wextra -o "$work/write-open-scan" "$here/scripts/WriteOpenScan.cpp"
"$work/write-open-scan" --self-test
"$work/write-open-scan" "$here"

"$here/scripts/identity-scan.sh" --self-test
"$here/scripts/identity-scan.sh" "$here"
