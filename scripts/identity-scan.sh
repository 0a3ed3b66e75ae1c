#!/usr/bin/env bash
# scripts/identity-scan.sh [--self-test] [ROOT]
# Formats and disk files' kinds are decided by value: a format by its MediaFormat, a file by its
# NativeKind. Their texts (a format's description, a native type) are made from the value in one
# place each and shown, never compared, so that rewording one cannot quietly change a decision.
# This scan fails where a program source (tests are not scanned: they check the texts) compares
# FormatName or a description, or where a native-type text stands outside the rules that make it.
set -euo pipefail

scan() {
    local root="$1" status=0 sources others texts text hits
    cd "$root"
    sources=$(find . \( -path ./tests -o -path './build*' -o -path ./fuzz/corpus -o -path ./.git \) -prune -o \
        \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
    [ -n "$sources" ] || return 0
    # shellcheck disable=SC2086 # the list is of paths without spaces, one per word
    hits=$(grep -HnE 'FormatName[^;]*(==|!=|\.compare|\.find|\.rfind|starts_with|substr)|(==|!=)[^;]*FormatName|(==|!=)[[:space:]]*(zxMedia::)?(Fdi|Trd|Tap|Spc|Scl|Tzx)Description|(Fdi|Trd|Tap|Spc|Scl|Tzx)Description[[:space:]]*(==|!=)' $sources || true)
    if [ -n "$hits" ]; then
        echo "identity: decide by the MediaFormat, not by the format's description:"
        echo "$hits"
        status=1
    fi
    local rules=media/NativeTypes.cpp
    [ -f "$rules" ] || return "$status"
    others=$(echo "$sources" | grep -vx -e "$rules" -e media/NativeTypes.h || true)
    texts=$(grep -o '"[^"\\]\{6,\}"' "$rules" | grep -v '\.h"$' | sort -u)
    while IFS= read -r text; do
        [ -n "$text" ] && [ -n "$others" ] || continue
        # A comment may quote a text; code may not.
        # shellcheck disable=SC2086
        hits=$(grep -HnF -- "$text" $others | awk -v t="$text" '{ c = index($0, "//"); if (c == 0 || c > index($0, t)) print }' || true)
        if [ -n "$hits" ]; then
            echo "identity: $text is a native type's text, the rules' own: decide by the NativeKind:"
            echo "$hits"
            status=1
        fi
    done <<<"$texts"
    return "$status"
}

self_test() {
    local here work
    here="$(cd "$(dirname "$0")/.." && pwd)"
    work="$(mktemp -d "${TMPDIR:-/tmp}/veltrane-identity.XXXXXX")"
    trap 'rm -rf "$work"' RETURN
    mkdir -p "$work/media" "$work/cli" "$work/tests"
    cp "$here/media/NativeTypes.cpp" "$work/media/"
    printf '%s\n' '// "Screen image" in a comment is fine' 'int f();' >"$work/cli/quiet.cpp"
    printf '%s\n' 'bool t(const T& t) { return t.text == "Screen image"; }' >"$work/tests/checks.cpp"
    (scan "$work") >/dev/null || { echo "identity self-test: a clean tree failed"; return 1; }
    local bad
    for bad in 'bool a(const I& i) { return i.FormatName == "x"; }' \
        'bool b(F f) { return zxMedia::TapDescription == f; }' \
        'bool c(const std::string& s) { return s.substr(0, 3) == "x" || s == "Screen image"; }' \
        'auto d(const I& i) { return i.FormatName.substr(0, 3); }'; do
        printf '%s\n' "$bad" >"$work/cli/bad.cpp"
        if (scan "$work") >/dev/null; then
            echo "identity self-test: not caught: $bad"
            return 1
        fi
    done
    echo "ok   identity scan self-test"
}

case "${1:-}" in
--self-test) self_test ;;
*)
    root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
    scan "$root" && echo "ok   formats and file kinds are decided by value"
    ;;
esac
