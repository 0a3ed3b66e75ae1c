#!/usr/bin/env bash
# Installs the build under /usr in a staging folder, as a package does, and checks the tree as a
# desktop meets it: the layout, the desktop entry, the AppStream metadata, the MIME types of
# each format, the icons, the manual pages, the programs started through their links, and the
# thumbnailer run as a file manager runs it, through its entry's Exec line.
#   installed_tree.sh BUILD VERSION PIXELCHECK ARCHIVES
# ARCHIVES is ON where the build reads archives (VELTRANE_WITH_ARCHIVES), and has the archive
# reader beside the programs.
set -u
build="$(cd "$1" && pwd)"
version="$2"
pixelcheck="$3"
archives="${4:-ON}"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
ok() { echo "ok   $*"; }

for tool in desktop-file-validate appstreamcli update-mime-database xdg-mime mimetype gio file man strace readelf gzip; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is missing; scripts/install-deps.sh installs it"
        exit 1
    fi
done

stage="$build/installed-tree"
rm -rf "$stage"
mkdir -p "$stage/files" "$stage/home"
root="$stage/root"
usr="$root/usr"
if ! DESTDIR="$root" cmake --install "$build" --prefix /usr >"$stage/install.log" 2>&1; then
    cat "$stage/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi
export HOME="$stage/home" XDG_CONFIG_HOME="$stage/home/config" XDG_DATA_HOME="$stage/home/data"
export XDG_RUNTIME_DIR="$stage/home/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# --- Layout: the programs and their package in a folder of their own, links in bin/.
sizes="16 32 48 64 128 256"
types="application-x-spectrum-trd application-x-spectrum-fdi application-x-spectrum-tap application-x-spectrum-spc
    application-x-spectrum-scl application-x-spectrum-tzx"
{
    echo usr/bin/veltrane
    echo usr/bin/veltrane-ls
    echo usr/bin/veltrane-thumbnailer
    echo usr/libexec/veltrane/newpak1.pak
    echo usr/libexec/veltrane/veltrane
    echo usr/libexec/veltrane/veltrane-ls
    [ "$archives" = ON ] && echo usr/libexec/veltrane/veltrane-unpack
    echo usr/libexec/veltrane/veltrane-thumbnailer
    echo usr/share/applications/veltrane.desktop
    echo usr/share/doc/veltrane/changelog.gz
    echo usr/share/doc/veltrane/copyright
    for size in $sizes; do
        echo "usr/share/icons/hicolor/${size}x${size}/apps/veltrane.png"
        for type in $types; do
            echo "usr/share/icons/hicolor/${size}x${size}/mimetypes/$type.png"
        done
    done
    echo usr/share/man/man1/veltrane-ls.1.gz
    echo usr/share/man/man1/veltrane-thumbnailer.1.gz
    echo usr/share/man/man1/veltrane.1.gz
    echo usr/share/metainfo/org.orlambe.veltrane.metainfo.xml
    echo usr/share/mime/packages/veltrane.xml
    echo usr/share/thumbnailers/veltrane.thumbnailer
} | LC_ALL=C sort >"$stage/expected-files"
(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$stage/installed-files"
if diff -u "$stage/expected-files" "$stage/installed-files" >"$stage/files.diff"; then
    ok "the installed files"
else
    cat "$stage/files.diff"
    fail "the installed files differ from the layout"
fi
for program in veltrane veltrane-ls veltrane-thumbnailer; do
    link="$usr/bin/$program"
    if [ ! -L "$link" ]; then
        fail "bin/$program is not a link"
    elif [ "$(readlink "$link")" != "../libexec/veltrane/$program" ]; then
        fail "bin/$program links to $(readlink "$link")"
    fi
    case "$(file -b "$usr/libexec/veltrane/$program")" in
    *ELF*", stripped"*) ;;
    *) fail "libexec/veltrane/$program is not a stripped executable: $(file -b "$usr/libexec/veltrane/$program")" ;;
    esac
done
if [ "$archives" = ON ]; then
    case "$(file -b "$usr/libexec/veltrane/veltrane-unpack")" in
    *ELF*", stripped"*) ;;
    *) fail "libexec/veltrane/veltrane-unpack is not a stripped executable: $(file -b "$usr/libexec/veltrane/veltrane-unpack")" ;;
    esac
fi
for size in $sizes; do
    for name in apps/veltrane $(printf 'mimetypes/%s ' $types); do
        picture="$usr/share/icons/hicolor/${size}x${size}/$name.png"
        case "$(file -b "$picture")" in
        "PNG image data, $size x $size, "*) ;;
        *) fail "${size}x${size}/$name.png: $(file -b "$picture")" ;;
        esac
    done
done

# --- The desktop entry and the AppStream metadata.
desktop_file="$usr/share/applications/veltrane.desktop"
metainfo="$usr/share/metainfo/org.orlambe.veltrane.metainfo.xml"
mime_package="$usr/share/mime/packages/veltrane.xml"
out="$(desktop-file-validate "$desktop_file" 2>&1)"
status=$?
[ "$status" = 0 ] && [ -z "$out" ] && ok "desktop-file-validate" || fail "desktop-file-validate ($status): $out"
grep -qx 'Exec=veltrane %f' "$desktop_file" || fail "the desktop entry does not start 'veltrane %f'"
out="$(appstreamcli validate --no-net "$metainfo" 2>&1)"
status=$?
[ "$status" = 0 ] && ok "appstreamcli validate" || fail "appstreamcli validate ($status): $out"
# The metadata's licence, and its release: this version, on the day that the manual pages carry too.
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "the metadata's project_license is not MIT"
release_date="$(sed -n 's|.*<release version="'"$version"'" date="\([0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\)"/>.*|\1|p' "$metainfo")"
[ -n "$release_date" ] || fail "the metadata has no release $version with its date"
# The same check over the whole tree also finds the desktop entry and the icon the metadata names.
out="$(appstreamcli validate-tree --no-net "$root" 2>&1)"
status=$?
[ "$status" = 0 ] && ok "appstreamcli validate-tree" || fail "appstreamcli validate-tree ($status): $out"

# The formats the entry opens, the types the MIME package defines and the metadata's media types
# are one list.
entry_types="$(sed -n 's/^MimeType=//p' "$desktop_file" | tr ';' '\n' | sed '/^$/d' | LC_ALL=C sort)"
package_types="$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$mime_package" | LC_ALL=C sort)"
metainfo_types="$(sed -n 's/.*<mediatype>\([^<]*\)<.*/\1/p' "$metainfo" | LC_ALL=C sort)"
[ "$entry_types" = "$package_types" ] || fail "MimeType= ($entry_types) is not the MIME package ($package_types)"
[ "$metainfo_types" = "$package_types" ] || fail "the metadata's types ($metainfo_types) are not the MIME package's"
for type in $types; do
    echo "$package_types" | grep -qx "${type/-//}" || fail "the icon $type names no type of the MIME package"
done

# --- MIME types: each format by its name, and the FDI, SCL and TZX signatures under a name that
# says nothing (game.bin), as three readers see them: gio (GNOME's and Xfce's file managers, and
# xdg-mime on those desktops), mimetype (File::MimeInfo) and xdg-mime with no desktop named, which
# runs mimetype. Each in two databases: the one that the package's trigger builds, the
# distribution's types and ours together in /usr/share/mime; and ours in a database of its own
# before the distribution's, as an install under /usr/local or a home folder has it. The
# distribution gives *.spc to PKCS#7 certificates too: packaging/veltrane-mime.xml says how the
# tape wins it, and why File::MimeInfo cannot give it to the tape in the second database.
if ! update-mime-database "$usr/share/mime" >"$stage/mime.log" 2>&1; then
    cat "$stage/mime.log"
    fail "update-mime-database"
fi
together="$stage/together/share"
mkdir -p "$together/mime/packages"
cp /usr/share/mime/packages/*.xml "$together/mime/packages/"
cp "$mime_package" "$together/mime/packages/veltrane.xml"
if ! update-mime-database "$together/mime" >"$stage/mime-together.log" 2>&1; then
    cat "$stage/mime-together.log"
    fail "update-mime-database of the distribution's types with ours"
fi
cp "$build/samples/sample.trd" "$stage/files/sample.trd"
cp "$build/samples/sample.trd" "$stage/files/UPPER.TRD"
cp "$build/samples/sample.tap" "$stage/files/sample.tap"
cp "$build/samples/sample.tap" "$stage/files/sample.spc"
cp "$build/samples/sample.tap" "$stage/files/GAME.SPC"
{
    printf 'FDI'
    head -c 509 /dev/zero
} >"$stage/files/sample.fdi"
cp "$stage/files/sample.fdi" "$stage/files/floppy-without-extension"
cp "$stage/files/sample.fdi" "$stage/files/floppy.bin"
# An archive of no files with its sum, and a tape of one pause.
printf 'SINCLAIR\000\125\002\000\000' >"$stage/files/sample.scl"
cp "$stage/files/sample.scl" "$stage/files/archive-without-extension"
cp "$stage/files/sample.scl" "$stage/files/archive.bin"
printf 'ZXTape!\032\001\024\040\350\003' >"$stage/files/sample.tzx"
# The containers by their names, and the ones with a signature under a name that says nothing.
printf 'TD\000\000\025\000\000\000\000\001\000\000\377' >"$stage/files/disk.td0"
printf 'IMD 1.18: 01/01/2026 00:00:00\r\n\032' >"$stage/files/disk.imd"
cp "$stage/files/disk.imd" "$stage/files/imagedisk.bin"
{
    printf 'MV - CPCEMU Disk-File\r\nDisk-Info\r\n'
    head -c 222 /dev/zero
} >"$stage/files/disk.dsk"
cp "$stage/files/disk.dsk" "$stage/files/cpc.bin"
{
    printf 'EXTENDED CPC DSK File\r\nDisk-Info\r\n'
    head -c 222 /dev/zero
} >"$stage/files/extended.bin"
printf 'game    C\000\200\000\033\000\033' >"$stage/files/GAME.\$C"
cp "$stage/files/GAME.\$C" "$stage/files/boot.!b"
cp "$stage/files/sample.tzx" "$stage/files/tape-without-extension"
cp "$stage/files/sample.tzx" "$stage/files/game.bin"
type_by() { # READER DATA_DIRS FILE
    case "$1" in
    gio)
        XDG_DATA_DIRS="$2" GIO_USE_VFS=local gio info -a standard::content-type "$3" 2>&1 |
            sed -n 's/^ *standard::content-type: //p'
        ;;
    mimetype) XDG_DATA_DIRS="$2" mimetype --brief "$3" 2>&1 ;;
    xdg-mime)
        env -u XDG_CURRENT_DESKTOP -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID -u MATE_DESKTOP_SESSION_ID \
            -u DESKTOP_SESSION XDG_DATA_DIRS="$2" xdg-mime query filetype "$3" 2>&1
        ;;
    esac
}
types_of_files="
sample.trd application/x-spectrum-trd
UPPER.TRD application/x-spectrum-trd
sample.fdi application/x-spectrum-fdi
floppy-without-extension application/x-spectrum-fdi
floppy.bin application/x-spectrum-fdi
sample.tap application/x-spectrum-tap
sample.spc application/x-spectrum-spc
GAME.SPC application/x-spectrum-spc
sample.scl application/x-spectrum-scl
archive-without-extension application/x-spectrum-scl
archive.bin application/x-spectrum-scl
sample.tzx application/x-spectrum-tzx
tape-without-extension application/x-spectrum-tzx
game.bin application/x-spectrum-tzx
disk.td0 application/x-spectrum-td0
disk.imd application/x-spectrum-imd
imagedisk.bin application/x-spectrum-imd
disk.dsk application/x-spectrum-dsk
cpc.bin application/x-spectrum-dsk
extended.bin application/x-spectrum-dsk
GAME.\$C application/x-spectrum-hobeta
boot.!b application/x-spectrum-hobeta
"
failed_before="$failed"
failed=0
own_database_spc=""
while read -r name expected; do
    [ -n "$name" ] || continue
    for reader in gio mimetype xdg-mime; do
        got="$(type_by "$reader" "$together" "$stage/files/$name")"
        [ "$got" = "$expected" ] || fail "$reader $name with the distribution's types: '$got', not $expected"
        got="$(type_by "$reader" "$usr/share:/usr/share" "$stage/files/$name")"
        if [ "$reader" != gio ] && [[ "$name" == *.[sS][pP][cC] ]]; then
            own_database_spc+="$got"$'\n'
        else
            [ "$got" = "$expected" ] || fail "$reader $name with our types in a database of their own: '$got', not $expected"
        fi
    done
done <<<"$types_of_files"
[ "$failed" = 0 ] && ok "the MIME type of each format (gio, mimetype, xdg-mime; in the distribution's database and in one of its own)"
echo "note: with our types in a database of their own, File::MimeInfo (mimetype, xdg-mime) names a .spc" \
    "tape $(echo "$own_database_spc" | sed '/^$/d' | sort -u | paste -sd ' ')"
[ "$failed_before" = 0 ] || failed=1

# --- The lister through its link lists as the built one does.
if "$usr/bin/veltrane-ls" "$build/samples/sample.trd" >"$stage/listed" 2>"$stage/listed.err" &&
    "$build/bin/veltrane-ls" "$build/samples/sample.trd" >"$stage/listed.built" 2>&1 &&
    [ -s "$stage/listed" ] && cmp -s "$stage/listed" "$stage/listed.built" && [ ! -s "$stage/listed.err" ]; then
    ok "bin/veltrane-ls lists the sample"
else
    fail "bin/veltrane-ls does not list the sample as the built lister does: $(cat "$stage/listed.err")"
fi
# An archive is read by the archive reader that the lister finds beside itself, through the link;
# a build without archives says that it reads none.
gzip -c "$build/samples/sample.tap" >"$stage/files/sample.tap.gz"
if [ "$archives" = ON ]; then
    if env -u VELTRANE_UNPACK "$usr/bin/veltrane-ls" "$stage/files/sample.tap.gz" >"$stage/listed-gz" 2>"$stage/listed-gz.err" &&
        [ "$(tail -n +2 "$stage/listed-gz")" = "$("$build/bin/veltrane-ls" "$build/samples/sample.tap")" ] &&
        [ ! -s "$stage/listed-gz.err" ]; then
        ok "bin/veltrane-ls lists a gzipped sample through the installed archive reader"
    else
        fail "bin/veltrane-ls does not list a gzipped sample: $(cat "$stage/listed-gz.err")"
    fi
elif ! env -u VELTRANE_UNPACK "$usr/bin/veltrane-ls" "$stage/files/sample.tap.gz" >"$stage/listed-gz" 2>"$stage/listed-gz.err" &&
    grep -q "Message ID: #015 Causon: Images inside archives are not read by this build" "$stage/listed-gz.err"; then
    ok "bin/veltrane-ls says that this build reads no archives"
else
    fail "bin/veltrane-ls of a build without archives on a gzipped sample: $(cat "$stage/listed-gz.err")"
fi
[ "$("$usr/bin/veltrane-ls" --version | head -n 1)" = "veltrane-ls $version" ] || fail "bin/veltrane-ls --version"
[ "$("$usr/bin/veltrane" --version | head -n 1)" = "veltrane $version" ] || fail "bin/veltrane --version"
# After their first lines both print the same copyright and licence.
[ "$("$usr/bin/veltrane-ls" --version | tail -n +2)" = "$("$usr/bin/veltrane" --version | tail -n +2)" ] ||
    fail "bin/veltrane and bin/veltrane-ls --version differ after their first lines"

# --- The window through its link reads the package from the program's own folder, not bin/.
trace="$stage/window.trace"
QT_QPA_PLATFORM=offscreen strace -f -qq -e trace=openat -o "$trace" "$usr/bin/veltrane" &
tracer=$!
package_open='openat\(AT_FDCWD, "'"$(realpath "$usr/libexec/veltrane")"'/newpak1.pak", O_RDONLY[^)]*\) = [0-9]+$'
for _ in $(seq 1 100); do
    grep -Eq "$package_open" "$trace" 2>/dev/null && break
    kill -0 "$tracer" 2>/dev/null || break
    sleep 0.2
done
traced="$(head -n 1 "$trace" | cut -d ' ' -f 1)"
[ -n "$traced" ] && kill "$traced" 2>/dev/null
wait "$tracer" 2>/dev/null
if grep -Eq "$package_open" "$trace"; then
    ok "bin/veltrane opens libexec/veltrane/newpak1.pak"
else
    grep newpak1 "$trace"
    fail "bin/veltrane did not open the package beside the program"
fi
grep -q "$usr/bin/newpak1.pak" "$trace" && fail "bin/veltrane looked for the package in bin/"

# --- The thumbnailer, as a file manager that follows the freedesktop convention meets it: its
# entry names the program and every type it draws (the image types of the MIME package, and the
# archives' types as the distribution's database names them), and its Exec line, run with a size,
# an image and an output, writes the loading screen that the lister's --screen takes, scaled, or
# nothing and a non-zero status for an image without one.
entry="$usr/share/thumbnailers/veltrane.thumbnailer"
[ "$(head -n 1 "$entry")" = "[Thumbnailer Entry]" ] || fail "the thumbnailer's entry does not start [Thumbnailer Entry]"
grep -qx 'TryExec=veltrane-thumbnailer' "$entry" || fail "the thumbnailer's entry has no TryExec=veltrane-thumbnailer"
exec_line="$(sed -n 's/^Exec=//p' "$entry")"
[ "$exec_line" = "veltrane-thumbnailer -s %s %i %o" ] || fail "the thumbnailer's Exec line is '$exec_line'"
thumbnail_types="$(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | sed '/^$/d' | LC_ALL=C sort)"
for type in $package_types; do
    echo "$thumbnail_types" | grep -qx "$type" || fail "the thumbnailer's entry leaves out $type"
done
mkdir -p "$stage/archives"
for name in x.zip x.7z x.rar x.tar x.tar.gz x.tgz x.tar.bz2 x.tar.xz game.tap.gz game.trd.bz2 game.tzx.xz; do
    : >"$stage/archives/$name"
    type="$(XDG_DATA_DIRS="$together" mimetype --brief "$stage/archives/$name" 2>&1)"
    echo "$thumbnail_types" | grep -qx "$type" || fail "the thumbnailer's entry leaves out $type, the type of $name"
done
readelf -d "$usr/libexec/veltrane/veltrane-thumbnailer" | grep -q 'NEEDED.*libQt' &&
    fail "the thumbnailer needs Qt: $(readelf -d "$usr/libexec/veltrane/veltrane-thumbnailer" | grep NEEDED)"
thumbs="$stage/thumbnails"
mkdir -p "$thumbs"
gzip -c "$build/samples/sample.tap" >"$stage/files/zipped-sample.tap.gz"
samples=("$build"/samples/*.t?? "$stage/files/zipped-sample.tap.gz" "$stage/files/sample.tzx")
[ -d "$source_dir/../shared/samples" ] && samples+=("$source_dir"/../shared/samples/*.[st][cazr][lxpd])
with=0
without=0
failed_before="$failed"
failed=0
for sample in "${samples[@]}"; do
    [ -f "$sample" ] || continue
    base="$(basename "$sample")"
    screen="$thumbs/$base.screen.png"
    has_screen=0
    "$build/bin/veltrane-ls" --screen "$sample" >"$screen" 2>/dev/null && has_screen=1
    for size in 48 128 256 600; do
        output="$thumbs/$base.$size.png"
        command=()
        for word in $exec_line; do
            case "$word" in
            %s) command+=("$size") ;;
            %i) command+=("$sample") ;;
            %o) command+=("$output") ;;
            *) command+=("$word") ;;
            esac
        done
        PATH="$usr/bin:$PATH" "${command[@]}" 2>"$thumbs/$base.$size.err"
        status=$?
        if [ "$has_screen" = 1 ]; then
            [ "$status" = 0 ] || fail "the thumbnailer gave $status for $base at $size: $(cat "$thumbs/$base.$size.err")"
            out="$("$pixelcheck" "$size" "$output" "$screen")" || fail "the thumbnail of $base at $size: $out"
        else
            [ "$status" != 0 ] || fail "the thumbnailer gave 0 for $base, which has no loading screen"
            [ -e "$output" ] && fail "the thumbnailer wrote $output for $base, which has no loading screen"
        fi
    done
    if [ "$has_screen" = 1 ]; then with=$((with + 1)); else without=$((without + 1)); fi
done
[ "$with" -ge 3 ] || fail "only $with samples with a loading screen were thumbnailed"
[ "$without" -ge 1 ] || fail "no sample without a loading screen was tried"
[ "$failed" = 0 ] && ok "the thumbnailer through its Exec line: $with samples with a screen, $without without"
[ "$failed_before" = 0 ] || failed=1

# --- Manual pages: clean under man's own checks, and every option of the lister described.
for page in veltrane veltrane-ls veltrane-thumbnailer; do
    file="$usr/share/man/man1/$page.1.gz"
    warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "man $page: $warnings"
    zcat "$file" | grep -q "^\.TH ${page^^} 1 \"$release_date\" \"Veltrane $version\"" ||
        fail "man $page does not carry the date $release_date and version $version: $(zcat "$file" | grep '^\.TH')"
done
for option in $("$usr/bin/veltrane-ls" --help | grep -oE '(^|[[:space:]])--?[a-z][a-z-]*' | tr -d ' ' | sort -u); do
    zcat "$usr/share/man/man1/veltrane-ls.1.gz" | grep -q -- "${option//-/\\\\-}" ||
        fail "veltrane-ls(1) does not describe $option"
done
for option in $("$usr/bin/veltrane" --help | grep -oE '(^|[[:space:]])--[a-z][a-z-]*' | tr -d ' ' | sort -u); do
    zcat "$usr/share/man/man1/veltrane.1.gz" | grep -q -- "${option//-/\\\\-}" ||
        fail "veltrane(1) does not describe $option"
done
for option in $("$usr/bin/veltrane-thumbnailer" --help | grep -oE '(^|[[:space:]])--?[a-z][a-z-]*' | tr -d ' ' | sort -u); do
    zcat "$usr/share/man/man1/veltrane-thumbnailer.1.gz" | grep -q -- "${option//-/\\\\-}" ||
        fail "veltrane-thumbnailer(1) does not describe $option"
done
ok "the manual pages"

if [ "$failed" = 0 ]; then
    rm -rf "$stage"
    ok "the installed tree"
fi
exit "$failed"
