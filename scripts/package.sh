#!/usr/bin/env bash
# Builds the Debian package from a Release build with Debian's build flags, in build-package/
# (or the folder given as $1), shows its file list, checks its layout and runs lintian on it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-package}"
jobs="$(nproc 2>/dev/null || echo 2)"

# Debian's hardening and reproducibility flags, as a package build would use them.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
cppflags="$(dpkg-buildflags --get CPPFLAGS)"
cxxflags="$(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELTRANE_WITH_TESTS=OFF -DVELTRANE_WITH_BENCH=OFF -DVELTRANE_WITH_ASAN=OFF \
    -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j "$jobs"
rm -f "$build"/veltrane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/veltrane_*_"$(dpkg --print-architecture)".deb)"
echo "built $deb"
dpkg-deb -f "$deb"
dpkg-deb -c "$deb" | tee "$build/deb-contents.txt"

failed=0
expect() { # PATTERN WHAT
    grep -Eq "$1" "$build/deb-contents.txt" || {
        echo "FAIL: the package has no $2"
        failed=1
    }
}
expect '^-rwxr-xr-x root/root .* \./usr/libexec/veltrane/veltrane$' "usr/libexec/veltrane/veltrane"
expect '^-rwxr-xr-x root/root .* \./usr/libexec/veltrane/veltrane-ls$' "usr/libexec/veltrane/veltrane-ls"
expect '^-rwxr-xr-x root/root .* \./usr/libexec/veltrane/veltrane-unpack$' "usr/libexec/veltrane/veltrane-unpack"
expect '^-rwxr-xr-x root/root .* \./usr/libexec/veltrane/veltrane-thumbnailer$' "usr/libexec/veltrane/veltrane-thumbnailer"
expect '^-rw-r--r-- root/root .* \./usr/libexec/veltrane/newpak1\.pak$' "usr/libexec/veltrane/newpak1.pak"
expect '^lrwxrwxrwx root/root .* \./usr/bin/veltrane -> \.\./libexec/veltrane/veltrane$' "link usr/bin/veltrane"
expect '^lrwxrwxrwx root/root .* \./usr/bin/veltrane-ls -> \.\./libexec/veltrane/veltrane-ls$' "link usr/bin/veltrane-ls"
expect '^lrwxrwxrwx root/root .* \./usr/bin/veltrane-thumbnailer -> \.\./libexec/veltrane/veltrane-thumbnailer$' \
    "link usr/bin/veltrane-thumbnailer"
expect ' \./usr/share/thumbnailers/veltrane\.thumbnailer$' "thumbnailer entry"
expect ' \./usr/share/applications/veltrane\.desktop$' "desktop entry"
expect ' \./usr/share/mime/packages/veltrane\.xml$' "MIME package"
expect ' \./usr/share/metainfo/org\.orlambe\.veltrane\.metainfo\.xml$' "AppStream metadata"
expect ' \./usr/share/icons/hicolor/256x256/apps/veltrane\.png$' "256-pixel icon"
expect ' \./usr/share/man/man1/veltrane\.1\.gz$' "manual page veltrane(1)"
expect ' \./usr/share/man/man1/veltrane-ls\.1\.gz$' "manual page veltrane-ls(1)"
expect ' \./usr/share/man/man1/veltrane-thumbnailer\.1\.gz$' "manual page veltrane-thumbnailer(1)"
# Qt for the window, libarchive for the images inside archives (the archive reader that both
# programs start links it), libdsk for the disk containers (both programs open them).
for library in libqt6widgets6 libarchive13 libdsk4; do
    dpkg-deb -f "$deb" Depends | grep -q "$library" || {
        echo "FAIL: $library is not among the dependencies that dpkg-shlibdeps found: $(dpkg-deb -f "$deb" Depends)"
        failed=1
    }
done

echo "lintian:"
# Every tag is shown, the informational ones too (-I), and a warning fails the package as an
# error does. lintian refuses to run as root without --allow-root; it only reads the package.
if ! lintian --allow-root -I --fail-on error,warning "$deb"; then
    echo "FAIL: lintian reports warnings or errors"
    failed=1
fi
[ "$failed" = 0 ] && echo "ok   the Debian package"
exit "$failed"
