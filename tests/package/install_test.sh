#!/usr/bin/env bash
# Installs the package in a fresh Debian 12 system, as a user would, and tries
# it there: apt pulls in runtime libraries only (no -dev package, no compiler,
# no test framework), every program listed in PROGRAMS.txt is installed and
# built with Debian's hardening (hardening-check, run from this machine on the
# installed files), and tests/package/try_programs.sh runs each one in the new
# system.
#
# The system is a debootstrap --variant=minbase chroot. It is bootstrapped
# once from the Debian mirror that this machine's apt sources name (or
# $TARNKIT_DEBIAN_MIRROR) and kept as a tarball in CACHE_DIR; every run
# starts from a fresh copy of it in WORK_DIR, which is removed afterwards.
# Needs root (debootstrap, chroot, mount).
# Usage: install_test.sh PACKAGE.deb PROGRAMS.txt CACHE_DIR WORK_DIR
set -euo pipefail
deb="$(realpath "$1")"
programs="$(realpath "$2")"
cache="$3"
work="$(realpath -m "$4")"
here="$(cd "$(dirname "$0")" && pwd)"
suite=bookworm

say() { echo "== $*"; }
fail() {
    echo "install test: $*" >&2
    exit 1
}
[[ $(id -u) -eq 0 ]] || fail "needs root, for debootstrap, chroot and mount"
for tool in debootstrap hardening-check; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup package)"
done

# The first URI that the apt sources give for the suite, in deb822 files
# (*.sources) or one-line ones (sources.list, *.list).
debian_mirror() {
    local file line key value types="" uris="" suites="" enabled=yes
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -f "$file" ]] || continue
        while IFS= read -r line || [[ -n "$line" ]]; do
            if [[ -z "${line//[[:space:]]/}" ]]; then
                if [[ " $types " == *" deb "* && " $suites " == *" $suite "* && $enabled != no ]]; then
                    echo "${uris%% *}"
                    return
                fi
                types="" uris="" suites="" enabled=yes
                continue
            fi
            [[ "$line" == \#* || "$line" != *:* ]] && continue
            key="${line%%:*}"
            value="$(echo "${line#*:}" | xargs)"
            case "$key" in
                Types) types="$value" ;;
                URIs) uris="$value" ;;
                Suites) suites="$value" ;;
                Enabled) enabled="$value" ;;
            esac
        done < <(cat "$file"; echo)
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f "$file" ]] || continue
        # deb [options] URI SUITE COMPONENTS...
        sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$file" |
            awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2; exit }'
    done | head -n 1
}

mirror="${TARNKIT_DEBIAN_MIRROR:-$(debian_mirror)}"
base="$cache/$suite-minbase.tar"
if [[ ! -f "$base" ]]; then
    [[ -n "$mirror" ]] || fail "no apt source names a $suite mirror; set TARNKIT_DEBIAN_MIRROR"
    say "Bootstrapping a minimal Debian $suite from $mirror (kept in $base)"
    mkdir -p "$cache"
    rm -rf "$cache/bootstrap"
    debootstrap --variant=minbase "$suite" "$cache/bootstrap" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
        { tail -n 20 "$cache/debootstrap.log" >&2; fail "debootstrap failed (see $cache/debootstrap.log)"; }
    tar --numeric-owner -C "$cache/bootstrap" -cf "$base.partial" .
    mv "$base.partial" "$base"
    rm -rf "$cache/bootstrap"
fi

root="$work/root"
mounts=()
cleanup() {
    local pid i
    # Whatever still runs inside the chroot was started by this test.
    for pid in /proc/[0-9]*; do
        if [[ "$(readlink "$pid/root" 2>/dev/null)" == "$root" ]]; then
            kill -9 "${pid#/proc/}" 2>/dev/null || true
        fi
    done
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" || true
    done
    # Never remove the tree while anything is still mounted inside it.
    if grep -q " $root[/ ]" /proc/mounts; then
        echo "install test: $root still has mounts; left in place" >&2
    else
        rm -rf --one-file-system "$work"
    fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

mount_in() {  # mount_in TARGET mount-arguments...
    local target="$root/$1"
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounts+=("$target")
}

say "A fresh copy of the base system in $root"
rm -rf --one-file-system "$work"
mkdir -p "$root"
tar --numeric-owner -C "$root" -xf "$base"
cp /etc/resolv.conf "$root/etc/resolv.conf"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"  # start no services
chmod +x "$root/usr/sbin/policy-rc.d"
mount_in proc -t proc proc
mount_in dev --bind /dev
mount_in dev/pts --bind /dev/pts
mkdir -p "$root/tmp/package"
cp "$deb" "$programs" "$here/try_programs.sh" "$root/tmp/package/"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
apt_install() {
    in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@" \
        >>"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log" >&2; fail "apt-get install $* failed"; }
}
installed() { in_root dpkg-query -W -f '${Package}\n' | sort; }

in_root apt-get update -q >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get update failed"; }
installed >"$work/before"
say "apt-get install ./$(basename "$deb")"
apt_install "/tmp/package/$(basename "$deb")"
installed >"$work/after"
pulled="$(comm -13 "$work/before" "$work/after")"
echo "$(wc -l <<<"$pulled") packages installed: $(tr '\n' ' ' <<<"$pulled")"
grep -qx tarnwick-tools <<<"$pulled" || fail "tarnwick-tools is not installed"
unwanted="$(grep -E -- '-dev$|-dev-bin$|^(gcc|g\+\+|cpp|clang|llvm|binutils|make|cmake|ninja-build)(-[0-9.]+)?$|^(googletest|libgtest|libgmock|libbenchmark)' <<<"$pulled" || true)"
[[ -z "$unwanted" ]] || fail "the package pulls in build or test packages: $(tr '\n' ' ' <<<"$unwanted")"

say "hardening-check on the installed programs"
while read -r _ program _; do
    in_root test -x "/usr/bin/$program" || fail "the package does not install /usr/bin/$program"
    # Every check but control-flow protection, which no program linked on
    # Debian 12 can have: its C start files are built without it, and its
    # dpkg-buildflags does not ask for it.
    hardening-check --nocfprotection "$root/usr/bin/$program" ||
        fail "/usr/bin/$program lacks some of Debian's hardening"
done <"$programs"

say "Test tools (not the package's): Xvfb, a window manager, xdotool, xprop, wmctrl, man"
apt_install xvfb xauth matchbox-window-manager xdotool x11-utils wmctrl man-db
# The programs run without the network, with an X server of their own.
unshare --net chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 \
    xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    bash /tmp/package/try_programs.sh /tmp/package/programs.txt
