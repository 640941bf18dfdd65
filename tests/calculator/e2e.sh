#!/usr/bin/env bash
# End to end: starts the real calculator on its own Xvfb display, pastes a
# network with the middle button, copies the description it shows through the
# right-click menu, presses "Split" from the keyboard, dumps the screen and
# checks that the window is up and drew the result rows, then copies the rows
# from the keyboard; both copies are read back from the real clipboard. Last,
# atspi_tree.py reads the window's accessible tree over AT-SPI, on a session
# bus of the test's own that the program runs on.
# Usage: e2e.sh PROGRAM XWD_CHECK WORK_DIR
set -euo pipefail
program="$1"
checker="$2"
work="$3"
mkdir -p "$work"
rm -f "$work/display" "$work/screen.xwd" "$work/program.log" "$work/xvfb.log" \
      "$work/bus" "$work/bus.log" "$work/atspi.log"
# pyatspi is a package of the system's python3, which a python3 earlier on
# PATH may not see.
python=/usr/bin/python3

for tool in Xvfb xdotool xwd xclip dbus-daemon dbus-send setsid; do
    command -v "$tool" >/dev/null || { echo "e2e: $tool is not installed" >&2; exit 1; }
done
"$python" -c 'import pyatspi' 2>/dev/null || { echo "e2e: pyatspi is not installed" >&2; exit 1; }

xvfb_pid=""
bus_pid=""
app_pid=""
runtime=""
cleanup() {
    local pid
    for pid in "$app_pid" "$bus_pid" "$xvfb_pid"; do
        if [[ -n "$pid" ]]; then
            # The bus leads a process group of its own, with the services
            # it started (the accessibility bus and its registry): end them all.
            [[ "$pid" == "$bus_pid" ]] && kill -- "-$pid" 2>/dev/null
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    [[ -z "$runtime" ]] || rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "e2e: $*" >&2
    [[ -s "$work/program.log" ]] && { echo "--- program output" >&2; tail -n 40 "$work/program.log" >&2; }
    exit 1
}

# Waits up to 10 s for the server WHAT, process PID, to write to REPORT that
# it is ready; its errors are in LOG.
await_report() {
    local what="$1" pid="$2" report="$3" log="$4"
    for _ in $(seq 100); do
        [[ -s "$report" ]] && return
        kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; fail "$what could not start"; }
        sleep 0.1
    done
    fail "$what did not report that it is ready within 10 s"
}

# Xvfb picks a free display and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -br 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
await_report Xvfb "$xvfb_pid" "$work/display" "$work/xvfb.log"
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

# A session bus for the program and the accessibility check, in a process
# group of its own. It prints its address once it is ready. The
# accessibility bus it starts listens in XDG_RUNTIME_DIR (in ~/.cache
# without one), a fixed place that another run, or the desktop's own
# accessibility bus, would share: give this run a folder of its own.
runtime=$(mktemp -d /tmp/tarnwick-e2e.XXXXXX)
export XDG_RUNTIME_DIR="$runtime"
env -u DISPLAY setsid dbus-daemon --session --nofork --print-address=3 \
    3>"$work/bus" >"$work/bus.log" 2>&1 </dev/null &
bus_pid=$!
await_report "the session bus" "$bus_pid" "$work/bus" "$work/bus.log"
export DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$work/bus")"
unset AT_SPI_BUS_ADDRESS
# Qt joins the accessibility bus that the session bus has, as on a desktop,
# but does not start one: start it now (org.a11y.Bus), so that the program
# is on it from the start.
timeout 20 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress >/dev/null 2>>"$work/bus.log" ||
    { cat "$work/bus.log" >&2; fail "the session bus could not start the accessibility bus"; }

QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$work/program.log" 2>&1 &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name "Tarnwick Subnet Calculator" | head -n 1) ||
    fail "the window did not appear within 20 s"
[[ -n "$window" ]] || fail "the window did not appear"

# No window manager runs: give the window the keyboard focus ourselves.
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 500 20
sleep 0.5

# The text on the clipboard, or on its failure nothing.
clipboard() {
    timeout 5 xclip -o -selection clipboard 2>/dev/null || true
}

# The network entry has the focus at start: empty it, then paste the network
# into it with the middle button, which no key release follows.
xdotool key --delay 30 ctrl+a BackSpace
printf '10.0.0.0/22' | xclip -i -selection primary
xdotool mousemove --window "$window" 100 83 click 2
sleep 0.5

# A right-click on the description between its values offers "Copy all".
xdotool mousemove --window "$window" 720 250 click 3
sleep 0.5
xdotool key --delay 60 Down Return
sleep 0.3
copied=$(clipboard)
grep -qx 'CIDR: 10.0.0.0/22' <<<"$copied" && grep -qx 'Total addresses: 1,024' <<<"$copied" ||
    fail "the description of the pasted network was not copied (clipboard: ${copied:0:200})"

# Back in the entry, Tab past "Calculate" and the new-prefix entry ("26") to
# "Split" and press it.
xdotool mousemove --window "$window" 100 83 click 1
xdotool key --delay 60 Tab Tab Tab space
sleep 1.5

kill -0 "$app_pid" 2>/dev/null || fail "the program ended early"
xwd -root -silent >"$work/screen.xwd" || fail "xwd could not dump the screen"
"$checker" "$work/screen.xwd" 4 || fail "the screen does not show the split (see $work/screen.xwd)"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended while being checked"

# Tab on past the fit card to the list, select every row and copy them.
xdotool key --delay 60 Tab Tab Tab ctrl+a ctrl+c
sleep 0.3
rows=$(clipboard)
[[ $(wc -l <<<"$rows") -eq 16 && "$(head -n 1 <<<"$rows")" == $'10.0.0.0/26\t10.0.0.1\t10.0.0.62\t62' &&
   "$(tail -n 1 <<<"$rows")" == $'10.0.3.192/26\t10.0.3.193\t10.0.3.254\t62' ]] ||
    fail "the rows were not copied (clipboard: ${rows:0:200})"

# The window as a screen reader finds it.
timeout 40 "$python" "$(dirname "$0")/atspi_tree.py" >"$work/atspi.log" 2>&1 ||
    { cat "$work/atspi.log" >&2; fail "the accessible tree is not as shown (see $work/atspi.log)"; }
kill -0 "$app_pid" 2>/dev/null || fail "the program ended while its accessible tree was read"
echo "e2e: the calculator is up, shows the split, copies through the clipboard," \
     "and screen readers find its parts in the order shown"
