#!/usr/bin/env bash
# scripts/format.sh [--check]
# Runs clang-format, with the checked-in .clang-format, over every C++ source of the project
# (build folders aside): in place, or with --check listing each file that differs and failing.
# The house style is that of clang-format 14, Debian 12's; CLANG_FORMAT names another binary.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
mode="${1:-}"
if [ -n "$mode" ] && [ "$mode" != "--check" ]; then
    echo "usage: scripts/format.sh [--check]" >&2
    exit 2
fi
tool="${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}"
if [ -z "$tool" ]; then
    echo "format: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
    exit 2
fi
version="$("$tool" --version | sed -n 's/.*version \([0-9]*\).*/\1/p')"
if [ "$version" != 14 ]; then
    echo "note: $tool is version ${version:-unknown}; the house style is checked with clang-format 14" >&2
fi

cd "$here"
# Build folders: any folder CMake configured, and the build* folders the scripts and presets use.
prune=(-path ./.git -o -path './build*')
for cache in */CMakeCache.txt; do
    [ -f "$cache" ] && prune+=(-o -path "./$(dirname "$cache")")
done
mapfile -d '' sources < <(find . \( "${prune[@]}" \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print0 | sort -z)

if [ "$mode" = "--check" ]; then
    if ! "$tool" --dry-run --Werror --style=file "${sources[@]}"; then
        echo "format: the files above differ from .clang-format; scripts/format.sh (or the format target) fixes them" >&2
        exit 1
    fi
    echo "ok   ${#sources[@]} sources follow .clang-format"
else
    "$tool" -i --style=file "${sources[@]}"
fi
