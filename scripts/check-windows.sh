#!/usr/bin/env bash
# Compiles every source with a Windows branch for Windows (MinGW-w64, syntax only): the Win32
# file streams, volume query and registry settings are otherwise never compiled on Linux.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cxx="$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++ || true)"
if [ -z "$cxx" ]; then
    echo "note: no MinGW-w64 compiler here; the Windows compile check is skipped"
    exit 0
fi
qt="$(find /usr/include -maxdepth 3 -type d -name qt6 | head -n 1)"
cd "$here"
flags=(-std=c++17 -fsyntax-only -Wall -Wextra -Werror -Wno-attributes)
failed=0
for source in support/*.cpp media/*.cpp package/PAK_format.cpp catalogue/*.cpp content/*.cpp extract/*.cpp cli/*.cpp; do
    # The PNG writer has no Windows branch, and MinGW-w64 has no libpng header to compile it with.
    [ "$source" = extract/PngPicture.cpp ] && continue
    if ! "$cxx" "${flags[@]}" -Isupport -Imedia -Icatalogue -Ipackage -Iui/main -Icontent -Iextract -Icli \
        ${qt:+-I"$qt" -I"$qt/QtCore"} "$source"; then
        echo "FAILED for Windows: $source"
        failed=1
    fi
done
# The file streams, the volume query, the window's settings and their registry backend must build
# without Qt at all: scripts/test-windows.sh runs them on Windows, where there is no Qt.
for source in support/FileStreaming.cpp support/UtilitiesVolume.cpp ui/main/WindowSettings.cpp ui/main/SettingsRegistry.cpp; do
    if ! "$cxx" "${flags[@]}" -Isupport -Iui/main "$source"; then
        echo "FAILED for Windows without Qt: $source"
        failed=1
    fi
done
[ "$failed" = 0 ] && echo "ok   every Windows branch compiles"
exit "$failed"
