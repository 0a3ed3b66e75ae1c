#!/usr/bin/env bash
# without_readers.sh SOURCE BUILD GENERATOR CXX GUI
# Configures and builds the programs with VELTRANE_WITH_ARCHIVES and VELTRANE_WITH_CONTAINERS off,
# as a Windows build has them, in a temporary folder: neither libarchive nor libdsk is looked for
# (LibArchive's package is disabled, and libdsk must leave no trace in the cache), no program is
# linked to either, there is no archive reader, and the lister says of an archive and of a disk
# container, in their numbered reports, that this build does not read them, while it lists the
# bundled samples of BUILD as that build does. The build is of the programs only, no tests.
set -euo pipefail
source_dir="$1"
main_build="$2"
generator="$3"
cxx="$4"
gui="$5"
jobs="$(nproc 2>/dev/null || echo 2)"
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
ok() { echo "ok   $*"; }

work="$(mktemp -d "${TMPDIR:-/tmp}/veltrane-without-readers.XXXXXX")"
trap 'rm -rf "$work"' EXIT
build="$work/build"
started=$SECONDS
if ! cmake -S "$source_dir" -B "$build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
    -DVELTRANE_WITH_ARCHIVES=OFF -DVELTRANE_WITH_CONTAINERS=OFF -DVELTRANE_WITH_GUI="$gui" \
    -DVELTRANE_WITH_TESTS=OFF -DVELTRANE_WITH_BENCH=OFF -DVELTRANE_WERROR=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_LibArchive=ON >"$work/configure.log" 2>&1; then
    cat "$work/configure.log"
    echo "FAIL: the configure without archives and containers"
    exit 1
fi
if grep -iE '^(LIBDSK|LibArchive)' "$build/CMakeCache.txt"; then
    fail "the configure looked for libdsk or libarchive"
else
    ok "the configure looks for neither libarchive nor libdsk"
fi
programs=(veltrane-ls veltrane-thumbnailer)
[ "$gui" = ON ] && programs+=(veltrane)
if ! cmake --build "$build" --target "${programs[@]}" -j "$jobs" >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    echo "FAIL: the build of ${programs[*]} without archives and containers"
    exit 1
fi
ok "${programs[*]} built without archives and containers ($((SECONDS - started)) s)"
for program in "${programs[@]}"; do
    if ldd "$build/bin/$program" | grep -E 'libarchive|libdsk'; then
        fail "$program is linked to libarchive or libdsk"
    fi
done
[ -e "$build/bin/veltrane-unpack" ] && fail "an archive reader was built"

lister="$build/bin/veltrane-ls"
images="$work/images"
mkdir "$images"
# The stubs read no byte of them: the names decide.
printf 'PK\003\004' >"$images/game.zip"
printf 'TD\000\025' >"$images/game.td0"
expect_report() { # IMAGE TEXT
    local image="$1" text="$2" status=0
    env -u VELTRANE_UNPACK "$lister" "$image" >"$work/out" 2>"$work/err" || status=$?
    if [ "$status" = 1 ] && [ ! -s "$work/out" ] && [ "$(wc -l <"$work/err")" = 1 ] && grep -qF "$text" "$work/err"; then
        ok "$(basename "$image"): $text"
    else
        fail "$(basename "$image") (exit status $status): $(cat "$work/out" "$work/err")"
    fi
}
expect_report "$images/game.zip" "Message ID: #015 Causon: Images inside archives are not read by this build."
expect_report "$images/game.td0" "Message ID: #074 Causon: Disk containers are not read by this build."
for sample in "$main_build/samples/sample.trd" "$main_build/samples/sample.tap"; do
    [ -f "$sample" ] || continue
    if "$lister" "$sample" >"$work/without" 2>&1 && "$main_build/bin/veltrane-ls" "$sample" >"$work/with" 2>&1 &&
        cmp -s "$work/without" "$work/with"; then
        ok "$(basename "$sample") lists as in the build with them"
    else
        fail "$(basename "$sample") lists otherwise: $(diff "$work/with" "$work/without")"
    fi
done
exit "$failed"
