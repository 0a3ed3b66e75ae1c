#!/usr/bin/env bash
# Compiles for Windows (MinGW-w64, syntax only) every source of the programs that has a Windows
# branch, or a branch that Windows does not take: the Win32 file streams, volume query and
# registry settings, the window's and the lister's Windows code, which a Linux build never
# compiles. The sources are found by grepping the tree for the platform macros, so a new
# branch is checked as soon as it is written. It takes the options as a Windows build has them:
# VELTRANE_WITH_ARCHIVES and VELTRANE_WITH_CONTAINERS off, so the sources that only they build are
# left out, and the stubs that stand in for them are compiled.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cxx="$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++ || true)"
if [ -z "$cxx" ]; then
    echo "note: no MinGW-w64 compiler here; the Windows compile check is skipped"
    exit 0
fi
qt="$(find /usr/include -maxdepth 3 -type d -name qt6 | head -n 1)"
cd "$here"

# Folders that are no sources: git's, and every build folder (the scripts' build*, and any
# folder that CMake configured).
prune=(-path ./.git -o -path './build*')
for cache in */CMakeCache.txt; do
    [ -f "$cache" ] && prune+=(-o -path "./$(dirname "$cache")")
done
# The test suite builds and runs on Linux only, so tests/ is left out: the Windows tests are
# tests/windows, which scripts/test-windows.sh builds and runs under Wine.
prune+=(-o -path ./tests)
platform='\b(_WIN32|_WIN64|_MSC_VER|__MINGW32__|__MINGW64__|Q_OS_WIN|Q_OS_WIN32|Q_OS_WIN64|Q_OS_WINDOWS|Q_OS_UNIX|Q_OS_LINUX|__unix__|__unix|__linux__)\b'
mapfile -d '' sources < <(find . \( "${prune[@]}" \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) \
    -exec grep -lZE "$platform" {} + | sed -z 's|^\./||' | sort -z)
if [ ${#sources[@]} -eq 0 ]; then
    echo "FAILED: no source with a Windows branch was found; the search is broken"
    exit 1
fi
# What a Windows build has of archive/ and media/'s disk library (archive/CMakeLists.txt,
# media/CMakeLists.txt): the archive unit's names and reports over its stub, and the media's
# container stub. The rest of archive/ (the archive reader and the program's side of it, POSIX
# processes and descriptors) and libdsk's side of media/ are no part of it.
stubs=(archive/Archive.cpp archive/ArchiveStub.cpp media/DiskContainerStub.cpp)
not_on_windows() {
    case "$1" in
    archive/Archive.h | archive/Archive.cpp | archive/ArchiveStub.cpp) return 1 ;;
    archive/* | media/DiskContainer.cpp | media/SealedCopy.*) return 0 ;;
    *) return 1 ;;
    esac
}
windows_sources=()
for source in "${sources[@]}"; do
    not_on_windows "$source" || windows_sources+=("$source")
done
for source in "${stubs[@]}"; do
    if [ ! -f "$source" ]; then
        echo "FAILED: the stub $source is missing; this list is out of date"
        exit 1
    fi
    case " ${windows_sources[*]} " in
    *" $source "*) ;;
    *) windows_sources+=("$source") ;;
    esac
done
# extract/PngPicture.cpp, the PNG writer, has no Windows branch, so the search leaves it out; it
# could not be compiled here in any case, since MinGW-w64 has no libpng header.

# Every folder of the programs that holds a header, and Qt's headers from the Linux Qt: MinGW-w64
# has no Qt of its own, and a syntax check needs no moc.
includes=()
while IFS= read -r -d '' dir; do
    includes+=(-I"${dir#./}")
done < <(find . \( "${prune[@]}" \) -prune -o -type f -name '*.h' -printf '%h\0' | sort -zu)
qt_includes=()
if [ -n "$qt" ]; then
    qt_includes=(-I"$qt" -I"$qt/QtCore" -I"$qt/QtGui" -I"$qt/QtWidgets")
fi
flags=(-std=c++17 -fsyntax-only -Wall -Wextra -Werror -Wno-attributes)

# A header is compiled on its own, as the first thing its includer reads.
compile() { # SOURCE, then the include options
    local source="$1"
    shift
    case "$source" in
    *.h) "$cxx" "${flags[@]}" "$@" -x c++ -include "$source" /dev/null ;;
    *) "$cxx" "${flags[@]}" "$@" "$source" ;;
    esac
}

failed=0
for source in "${windows_sources[@]}"; do
    if ! compile "$source" "${includes[@]}" "${qt_includes[@]}"; then
        echo "FAILED for Windows: $source"
        failed=1
    fi
done
# The file streams, the volume query, the window's settings and their registry backend must build
# without Qt at all: scripts/test-windows.sh builds them on Windows, where there is no Qt, from
# the list in tests/windows/CMakeLists.txt, which this pass reads.
# shellcheck disable=SC2016 # the pattern matches CMake's ${VELTRANE_SOURCE_DIR} as written
mapfile -t qt_free < <(sed -n 's|.*\${VELTRANE_SOURCE_DIR}/\([^ )]*\.cpp\).*|\1|p' tests/windows/CMakeLists.txt)
if [ ${#qt_free[@]} -eq 0 ]; then
    echo "FAILED: tests/windows/CMakeLists.txt names no source of the programs; the search is broken"
    exit 1
fi
for source in "${qt_free[@]}"; do
    if ! compile "$source" -Isupport -Iui/main; then
        echo "FAILED for Windows without Qt: $source"
        failed=1
    fi
done
[ "$failed" = 0 ] && echo "ok   the ${#windows_sources[@]} sources with a Windows branch and the stubs of a Windows build compile for Windows, and the ${#qt_free[@]} of the Windows tests without Qt"
exit "$failed"
