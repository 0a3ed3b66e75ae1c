#!/usr/bin/env bash
# scripts/install-deps.sh [run|test]
# Installs, from Debian's or Ubuntu's own archive, whatever is missing of what a mode needs:
#   run   what building and running the programs needs (scripts/run.sh);
#   test  that, and every tool of the tests and of the full gate (scripts/test.sh, and a build by
#         hand that runs ctest); the default.
# One line names what is installed; apt's own output is shown only when it fails.
set -euo pipefail
mode="${1:-test}"
case "$mode" in
run | test) ;;
*)
    echo "usage: scripts/install-deps.sh [run|test]" >&2
    exit 2
    ;;
esac

# Building and running: the compiler and build tools, Qt (its xcb plugin comes with the
# development package), ICU, libpng, libdsk (the disk containers), and a font for the window.
run_required=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libicu-dev libpng-dev libarchive-dev libdsk4-dev
    fonts-dejavu-core
)
# Symbola (fonts-symbola) draws the circled letters that stand for UDGs in the viewer's BASIC
# listing; without it they show as boxes.
run_optional=(fonts-symbola)

test_required=(
    libgtest-dev libbenchmark-dev
    clang clang-format
    # The installed tree and the Debian package: validators, the MIME database and its readers,
    # the package tools, and strace to see which package file the installed program opens.
    desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin
    file man-db strace dpkg-dev lintian
    # /usr/bin/time measures the lister's peak memory in scripts/bench-lister.sh.
    time
)
# Not every release packages these under one name; the build works around their absence, and
# the tests that compare with the peers' tools (zmakebas, listbasic, tapeconv, and libdsk-utils'
# dskform and dsktrans and cpmtools, which make the container and +3 images) skip without them,
# as the Windows tests do without the MinGW-w64 compiler, GoogleTest's sources or Wine, the
# window-manager check without Xvfb and openbox, and scripts/bench-lister.sh leaves out its
# comparison with tzxlist (fuse-emulator-utils).
test_optional=(libclang-rt-dev xvfb xauth openbox zmakebas fuse-emulator-utils libdsk-utils cpmtools
    g++-mingw-w64-x86-64-posix googletest wine wine64)

required=("${run_required[@]}")
optional=("${run_optional[@]}")
if [ "$mode" = test ]; then
    required+=("${test_required[@]}")
    optional+=("${test_optional[@]}")
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing_required=()
for pkg in "${required[@]}"; do
    installed "$pkg" || missing_required+=("$pkg")
done
missing_optional=()
for pkg in "${optional[@]}"; do
    installed "$pkg" || missing_optional+=("$pkg")
done
if [ ${#missing_required[@]} -eq 0 ] && [ ${#missing_optional[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
log="$(mktemp "${TMPDIR:-/tmp}/veltrane-install-deps.XXXXXX")"
trap 'rm -f "$log"' EXIT
apt_quietly() { # apt-get ARGS...: silent unless it fails, then its whole output
    if ! $sudo apt-get -qq "$@" >"$log" 2>&1; then
        cat "$log" >&2
        return 1
    fi
}

apt_quietly update
# An optional package that this archive does not have is left out with a note.
available_optional=()
for pkg in "${missing_optional[@]}"; do
    if apt-cache show --no-all-versions "$pkg" >/dev/null 2>&1; then
        available_optional+=("$pkg")
    else
        echo "note: $pkg is not available here; going on without it"
    fi
done
to_install=("${missing_required[@]}" "${available_optional[@]}")
[ ${#to_install[@]} -eq 0 ] && exit 0
echo "Installing: ${to_install[*]}"
if [ ${#missing_required[@]} -gt 0 ] && ! apt_quietly install -y --no-install-recommends "${missing_required[@]}"; then
    echo "install-deps: apt-get could not install what the $mode mode needs: ${missing_required[*]}" >&2
    exit 1
fi
# The optional ones together, and one by one if that fails, so that one of them that cannot be
# installed here takes none of the others with it.
if [ ${#available_optional[@]} -gt 0 ] &&
    ! apt_quietly install -y --no-install-recommends "${available_optional[@]}" 2>/dev/null; then
    for pkg in "${available_optional[@]}"; do
        apt_quietly install -y --no-install-recommends "$pkg" 2>/dev/null ||
            echo "note: $pkg could not be installed here; going on without it"
    done
fi
