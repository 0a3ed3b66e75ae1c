#!/usr/bin/env bash
# Installs, from Debian's or Ubuntu's own archive, whatever of the build and test tools is missing.
set -euo pipefail

required=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libicu-dev libpng-dev libarchive-dev
    libgtest-dev libbenchmark-dev
    clang fonts-dejavu-core
    clang-format
    # The installed tree and the Debian package: validators, the MIME database and its readers,
    # the package tools, and strace to see which package file the installed program opens.
    desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin
    file man-db strace dpkg-dev lintian
    # /usr/bin/time measures the lister's peak memory in scripts/bench-lister.sh.
    time
)
# Not every release packages these under one name; the build works around their absence, and
# the tests that compare with the peers' tools (zmakebas, listbasic, tapeconv) skip without them,
# as the Windows tests do without the MinGW-w64 compiler, GoogleTest's sources or Wine, the
# window-manager check without Xvfb and openbox, and scripts/bench-lister.sh leaves out its
# comparison with tzxlist (fuse-emulator-utils). Symbola (fonts-symbola) draws the circled letters
# that stand for UDGs in the viewer's BASIC listing; without it they show as boxes.
optional=(libclang-rt-dev xvfb xauth openbox zmakebas fuse-emulator-utils
    g++-mingw-w64-x86-64-posix googletest wine wine64 fonts-symbola)

missing=()
for pkg in "${required[@]}" "${optional[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
for pkg in "${required[@]}"; do
    if [[ " ${missing[*]} " == *" $pkg "* ]]; then
        $sudo apt-get install -y -qq --no-install-recommends "$pkg"
    fi
done
for pkg in "${optional[@]}"; do
    if [[ " ${missing[*]} " == *" $pkg "* ]]; then
        $sudo apt-get install -y -qq --no-install-recommends "$pkg" || echo "note: $pkg is not available here; going on without it"
    fi
done
