#!/usr/bin/env bash
# Runs in the test system that the package was installed in, on an X server
# (xvfb-run), and tries each program listed in PROGRAMS.txt as a user would:
# - every program answers --help, and --version with the package's upstream
#   version (the Debian revision left out), a window program without opening
#   a window (with no display to open one on); its manual page opens;
# - a window program ("window PROGRAM TITLE") starts under a window manager;
#   its window appears with its title and with the icon it read from the
#   installed data files; closing the window ends it with status 0;
# - tarnwick-ip ("command PROGRAM") describes 10.0.0.0/8.
# Usage: try_programs.sh PROGRAMS.txt
set -euo pipefail
programs="$1"
version="$(dpkg-query -W -f '${Version}' tarnwick-tools)"
version="${version%-*}"
logs=/tmp/try
mkdir -p "$logs"

fail() {
    echo "try: $*" >&2
    exit 1
}

# Waits up to ten seconds for a process to end; false if it has not.
ended() {
    local _
    for _ in $(seq 100); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

wm_pid=""
start_window_manager() {
    [[ -n "$wm_pid" ]] && return
    matchbox-window-manager -use_titlebar no >"$logs/wm.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 300); do
        wmctrl -m >/dev/null 2>&1 && return
        kill -0 "$wm_pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "the window manager did not start within 30 s: $(cat "$logs/wm.log")"
}

# --help, --version and the manual page, with no display.
try_options() {
    local program="$1" out
    echo "== $program"
    env -u DISPLAY QT_QPA_PLATFORM=xcb timeout 10 "$program" --help >"$logs/$program.help" ||
        fail "$program --help failed"
    [[ -s "$logs/$program.help" ]] || fail "$program --help printed nothing"
    out="$(env -u DISPLAY QT_QPA_PLATFORM=xcb timeout 10 "$program" --version)" ||
        fail "$program --version failed"
    [[ "$out" == *"$version"* ]] || fail "$program --version says \"$out\", not $version"
    if [[ -f "/usr/share/man/man1/$program.1.gz" ]]; then
        MANWIDTH=80 man "$program" >"$logs/$program.man" || fail "man $program failed"
        echo "man $program: $(head -n 1 "$logs/$program.man" | tr -s ' ')"
    fi
}

try_window() {
    local program="$1" title="$2" pid window sizes status=0
    start_window_manager
    QT_QPA_PLATFORM=xcb "$program" >"$logs/$program.log" 2>&1 &
    pid=$!
    window="$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)" ||
        fail "no window titled \"$title\" appeared within 20 s: $(cat "$logs/$program.log")"
    sizes="$(xprop -id "$window" _NET_WM_ICON |
        sed -n 's/.*Icon (\([0-9]*\) x \([0-9]*\)).*/\1x\2/p' | tr '\n' ' ')"
    [[ -n "$sizes" ]] ||
        fail "\"$title\" has no icon: $program did not find /usr/share/tarnwick/icon.ico"
    echo "window \"$title\" is up, with its icon at $sizes"
    wmctrl -i -c "$window"  # as the window's close button does
    ended "$pid" || fail "$program still runs 10 s after its window was closed"
    wait "$pid" || status=$?
    [[ $status -eq 0 ]] || fail "$program exited with status $status: $(cat "$logs/$program.log")"
    echo "closing the window ended $program with status 0"
}

try_command() {
    local program="$1" out
    case "$program" in
        tarnwick-ip)
            out="$(tarnwick-ip describe 10.0.0.0/8)" || fail "tarnwick-ip describe 10.0.0.0/8 failed"
            echo "$out"
            [[ "$out" == *10.255.255.255* ]] ||
                fail "tarnwick-ip describe 10.0.0.0/8 does not give the broadcast address 10.255.255.255"
            ;;
    esac
}

while read -r -u 3 kind program title; do
    try_options "$program"
    case "$kind" in
        window) try_window "$program" "$title" ;;
        command) try_command "$program" ;;
        *) fail "$programs: unknown kind of program \"$kind\"" ;;
    esac
done 3<"$programs"
[[ -z "$wm_pid" ]] || kill "$wm_pid"
echo "every program works in the installed system"
