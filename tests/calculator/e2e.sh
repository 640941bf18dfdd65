#!/usr/bin/env bash
# End to end: starts the real calculator on its own Xvfb display, pastes a
# network with the middle button, copies the description it shows through the
# right-click menu, presses "Split" from the keyboard, dumps the screen and
# checks that the window is up and drew the result rows, then copies the rows
# from the keyboard; both copies are read back from the real clipboard. Last,
# atspi_tree.py reads the window's accessible tree over AT-SPI, on a session
# bus of the test's own that the program runs on; then a run of the keyboard
# alone (Tab, typing, Enter) splits a network, and Ctrl+W closes the window.
# With a screen, a scale and a number of rows, it checks instead, under a
# window manager, that the window fits that screen at that scale and that a
# split of 10.0.0.0/16 into /24s, pressed and reached from the keyboard,
# shows at least that many whole rows.
# Usage: e2e.sh PROGRAM XWD_CHECK WORK_DIR [SCREEN SCALE MIN_ROWS]
set -euo pipefail
program="$1"
checker="$2"
work="$3"
screen="${4:-}"
# shellcheck source=tests/e2e_x11.sh
source "$(dirname "$0")/../e2e_x11.sh"

if [[ -n "$screen" ]]; then
    export QT_SCALE_FACTOR="$5"
    need_tools Xvfb xdotool xwd matchbox-window-manager wmctrl
    start_display
    start_window_manager
    start_program "Tarnwick Subnet Calculator" "$program"
    xdotool windowfocus --sync "$window"
    sleep 0.5
    # The network entry has the focus; Tab past "Calculate" to the new prefix,
    # then to "Split".
    xdotool key --delay 30 ctrl+a
    xdotool type --delay 30 10.0.0.0/16
    xdotool key --delay 60 Tab Tab ctrl+a
    xdotool type --delay 30 24
    xdotool key --delay 60 Tab space
    sleep 1.5
    # Past the fit card's entry and button to the list.
    check_fits_screen "$6" Tab Tab Tab
    echo "e2e: the calculator fits a ${screen} screen at ${QT_SCALE_FACTOR}x and shows its rows"
    exit 0
fi
rm -f "$work/screen.xwd" "$work/atspi.log"
# pyatspi is a package of the system's python3, which a python3 earlier on
# PATH may not see.
python=/usr/bin/python3

need_tools Xvfb xdotool xwd xclip dbus-daemon dbus-send setsid
"$python" -c 'import pyatspi' 2>/dev/null || fail "pyatspi is not installed"
start_display
start_session_bus
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_program "Tarnwick Subnet Calculator" "$program"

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
# On a loaded machine the paste may not have been described yet: the copy
# is tried again, for up to 10 s.
pasted_copied() {
    grep -qx 'CIDR: 10.0.0.0/22' <<<"$copied" && grep -qx 'Total addresses: 1,024' <<<"$copied"
}
for _ in $(seq 10); do
    xdotool mousemove --window "$window" 720 250 click 3
    sleep 0.5
    xdotool key --delay 60 Down Return
    sleep 0.3
    copied=$(clipboard)
    pasted_copied && break
    sleep 0.2
done
pasted_copied || fail "the description of the pasted network was not copied (clipboard: ${copied:0:200})"

# Back in the entry, Tab past "Calculate" and the new-prefix entry ("26") to
# "Split" and press it.
xdotool mousemove --window "$window" 100 83 click 1
xdotool key --delay 60 Tab Tab Tab space
sleep 1.5

kill -0 "$app_pid" 2>/dev/null || fail "the program ended early"
dump_screen "$work/screen.xwd"
"$checker" split "$work/screen.xwd" 4 ||
    fail "the screen does not show the split (see $work/screen.xwd)"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended while being checked"

# Tab on past the fit card to the list, select every row and copy them.
xdotool key --delay 60 Tab Tab Tab ctrl+a ctrl+c
sleep 0.3
rows=$(clipboard)
[[ $(wc -l <<<"$rows") -eq 17 && "$(head -n 1 <<<"$rows")" == $'Network\tFirst\tLast\tUsable' &&
   "$(sed -n 2p <<<"$rows")" == $'10.0.0.0/26\t10.0.0.1\t10.0.0.62\t62' &&
   "$(tail -n 1 <<<"$rows")" == $'10.0.3.192/26\t10.0.3.193\t10.0.3.254\t62' ]] ||
    fail "the rows were not copied (clipboard: ${rows:0:200})"

# The window as a screen reader finds it.
timeout 40 "$python" "$(dirname "$0")/atspi_tree.py" >"$work/atspi.log" 2>&1 ||
    { cat "$work/atspi.log" >&2; fail "the accessible tree is not as shown (see $work/atspi.log)"; }
kill -0 "$app_pid" 2>/dev/null || fail "the program ended while its accessible tree was read"

# The keyboard alone: from the list, Tab goes round by the title strip's "?"
# to the network entry; type a network, Tab past "Calculate" to "into /",
# type a length and press Enter there; Tab on to the list and copy its rows.
xdotool windowfocus --sync "$window"
xdotool key --delay 60 Tab Tab ctrl+a
xdotool type --delay 40 '192.168.0.0/16'
xdotool key --delay 60 Tab Tab ctrl+a
xdotool type --delay 40 '20'
xdotool key --delay 60 Return
sleep 1
xdotool key --delay 60 Tab Tab Tab Tab ctrl+a ctrl+c
sleep 0.3
rows=$(clipboard)
grep -q $'^192.168.0.0/20\t' <<<"$rows" && grep -q $'^192.168.240.0/20\t' <<<"$rows" ||
    fail "Enter in \"into /\" did not split the typed network (clipboard: ${rows:0:200})"

# Ctrl+W closes the window, and the program ends.
xdotool key ctrl+w
status=0
wait_for_program 10 || status=$?
[[ $status -eq 0 ]] || fail "the program ended with status $status after Ctrl+W"
echo "e2e: the calculator is up, shows the split, copies through the clipboard," \
     "screen readers find its parts in the order shown, and the keyboard alone splits" \
     "a typed network and closes the window"
