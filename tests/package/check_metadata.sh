#!/usr/bin/env bash
# Installs the "applications" component into a scratch prefix and checks what
# a desktop reads there: every program the build packages is installed; each
# window program has a desktop entry and AppStream metadata that pass their
# validators, name each other and the program, and an icon in the hicolor
# theme whose PNGs are as large as their folders say; every program with a
# page in man/ has it installed; each manual page, and every man/*.1 of the
# source tree, formats without a warning and has a NAME line that whatis reads.
# Exits 77 (skipped) when a validator is not installed.
# Usage: check_metadata.sh BUILD_DIR WORK_DIR MAN_SOURCE_DIR
set -euo pipefail
build="$1"
work="$2"
man_sources="$3"

for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
prefix="$work/usr"
cmake --install "$build" --component applications --prefix "$prefix" >"$work/install.log"
shopt -s nullglob

# The width and height that a PNG file's header gives.
png_size() {
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ printf "%dx%d\n", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }'
}

check_icon() {
    local name="$1" file folder pngs=0
    for file in "$prefix"/share/icons/hicolor/*/apps/"$name".png; do
        pngs=$((pngs + 1))
        folder="$(basename "$(dirname "$(dirname "$file")")")"
        [[ "$(png_size "$file")" == "$folder" ]] ||
            fail "$file is $(png_size "$file") pixels, not $folder"
    done
    [[ -f "$prefix/share/icons/hicolor/48x48/apps/$name.png" ]] ||
        fail "icon $name has no 48x48 PNG, the size every hicolor icon needs ($pngs PNGs found)"
}

# Formats a manual page as man would, and fails on any warning; reads its NAME
# section as mandb does for whatis and apropos.
check_manual() {
    local warnings
    command -v man >/dev/null || { echo "note: man is not installed, $1 not formatted"; return; }
    warnings="$(MANWIDTH=80 man --warnings -E UTF-8 -l "$1" 2>&1 >/dev/null)" ||
        fail "man cannot format $1"
    [[ -z "$warnings" ]] || fail "$1 formats with warnings: $warnings"
    lexgrog "$1" >/dev/null || fail "whatis cannot read the NAME section of $1"
}

field() { sed -n "s/^$1=//p" "$2"; }

for entry in "$prefix"/share/applications/*.desktop; do
    if ! out="$(desktop-file-validate --no-hints "$entry" 2>&1)"; then
        fail "desktop-file-validate rejects $entry: $out"
    elif [[ -n "$out" ]]; then
        fail "desktop-file-validate warns: $out"
    fi
    program="$(field Exec "$entry")"
    [[ -x "$prefix/bin/${program%% *}" ]] || fail "$entry starts ${program%% *}, which is not installed"
    check_icon "$(field Icon "$entry")"
done

for metainfo in "$prefix"/share/metainfo/*.metainfo.xml; do
    # Strict: infos fail too, but for the one that any domain the validator
    # does not know gives (the default site's .example).
    appstreamcli validate --no-net --strict --override=cid-maybe-not-rdns=pedantic "$metainfo" ||
        fail "appstreamcli rejects $metainfo"
    id="$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")"
    [[ "$(basename "$metainfo")" == "$id.metainfo.xml" ]] || fail "$metainfo is not named after its id $id"
    launchable="$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")"
    [[ -f "$prefix/share/applications/$launchable" ]] ||
        fail "$metainfo launches $launchable, which is not installed"
done

while read -r kind program title; do
    [[ -x "$prefix/bin/$program" ]] || fail "$program is not installed in the component"
    if [[ -f "$man_sources/$program.1" ]]; then
        [[ -f "$prefix/share/man/man1/$program.1.gz" ]] || fail "$program's manual page is not installed"
    fi
    case "$kind" in
        window)
            entries=()
            for entry in "$prefix"/share/applications/*.desktop; do
                [[ "$(field Exec "$entry")" == "$program" ]] && entries+=("$entry")
            done
            if [[ ${#entries[@]} -ne 1 ]]; then
                fail "$program has ${#entries[@]} desktop entries, not one"
                continue
            fi
            [[ "$(field Name "${entries[0]}")" == "$title" ]] ||
                fail "${entries[0]} names the program \"$(field Name "${entries[0]}")\", not \"$title\""
            grep -lqs "<binary>$program</binary>" "$prefix"/share/metainfo/*.metainfo.xml ||
                fail "no AppStream metadata provides $program"
            ;;
    esac
done <"$build/packaging/programs.txt"

for page in "$prefix"/share/man/man1/*.1.gz "$man_sources"/*.1; do
    check_manual "$page"
done

if [[ $failures -gt 0 ]]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "the installed desktop entries, AppStream metadata, icons and manual pages are valid"
