#!/usr/bin/env bash
# End to end: starts the real planner on its own Xvfb display under a window
# manager, with a fresh per-user folder (so it opens on its example inputs),
# types a parent network and a list of requests, presses "Plan" where a screen
# dump shows it, and checks in the next dump that the new plan's rows (its
# blocks and free blocks) were drawn in the results area, and that the
# session file holds them. Then types more into the list box, kills the
# program with SIGKILL a second and a half later, starts it again and checks
# that the typed text came back, in the session file and in the list box
# (copied from it to the real clipboard), with the plan's rows on the screen;
# saves the plan through Ctrl+S and the file dialog; from the keyboard alone
# types a request, plans it with Enter in the parent entry and saves it; and
# closes the window, which ends the program with status 0, as Ctrl+Q ends it
# once it has started again.
# With a screen, a scale and a number of rows, it checks instead that the
# window fits that screen at that scale and that a summary of 40 blocks,
# pasted, pressed and reached from the keyboard, shows at least that many
# whole rows.
# With "accessible", atspi_planner.py instead reads the window over AT-SPI,
# on a session bus of the test's own that the program runs on, while it
# drives the window from the keyboard alone.
# Usage: e2e.sh PROGRAM XWD_CHECK WORK_DIR [SCREEN SCALE MIN_ROWS | accessible]
set -euo pipefail
program="$1"
checker="$2"
work="$3"
screen="${4:-}"
accessible=""
if [[ "$screen" == accessible ]]; then
    accessible=yes
    screen=""
fi
# shellcheck source=tests/e2e_x11.sh
source "$(dirname "$0")/../e2e_x11.sh"
rm -rf "$work/appdata" "$work"/*.xwd "$work/check.log" "$work/atspi.log"
mkdir -p "$work/appdata"
export APPDATA="$work/appdata"
state="$APPDATA/Tarnwick/planner/state.json"
# pyatspi is a package of the system's python3, which a python3 earlier on
# PATH may not see.
python=/usr/bin/python3

[[ -z "$screen" ]] || export QT_SCALE_FACTOR="$5"
need_tools Xvfb xdotool xwd xclip matchbox-window-manager wmctrl
if [[ -n "$accessible" ]]; then
    need_tools dbus-daemon dbus-send setsid
    "$python" -c 'import pyatspi' 2>/dev/null || fail "pyatspi is not installed"
fi
start_display
start_window_manager
if [[ -n "$accessible" ]]; then
    start_session_bus
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
fi
start_program "Tarnwick Address Planner" "$program"
xdotool windowfocus --sync "$window"
sleep 0.5

if [[ -n "$accessible" ]]; then
    # Every wait of the script is bounded; this bounds the whole of it.
    timeout 60 "$python" "$(dirname "$0")/atspi_planner.py" >"$work/atspi.log" 2>&1 ||
        { cat "$work/atspi.log" >&2; fail "the window does not read as shown (see $work/atspi.log)"; }
    cat "$work/atspi.log"
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended while it was read"
    echo "e2e: the planner reads over AT-SPI as shown while the keyboard alone drives it"
    exit 0
fi

if [[ -n "$screen" ]]; then
    # The parent entry has the focus; Tab past the check box to the list box
    # and paste 40 blocks apart from each other over its lines.
    for i in $(seq 0 2 78); do echo "10.0.$i.0/24"; done | xclip -i -selection clipboard
    xdotool key --delay 60 Tab Tab ctrl+a ctrl+v
    # Past "New", "Open…" and "Plan" to "Summarise" ("Save" and "Save as…"
    # are off without a document).
    xdotool key --delay 60 Tab Tab Tab Tab space
    sleep 1.5
    # Past "Free space" and "Export…" to the list.
    check_fits_screen "$6" Tab Tab Tab
    echo "e2e: the planner fits a ${screen} screen at ${QT_SCALE_FACTOR}x and shows its rows"
    exit 0
fi

parent="10.20.0.0/22"
requests=("Web 100" "Db 50" "Ops 10")

# The entry and the list box lie at fixed places from the window's top left
# corner (the state file checked below tells whether the clicks found them).
# Click into the parent entry, select its text and type over it.
xdotool mousemove --window "$window" 150 83 click 1
xdotool key --delay 30 ctrl+a
xdotool type --delay 30 "$parent"

# Click into the list box, select its lines and type the requests over them,
# each ended with Return: xdotool types "\n" as the Linefeed key, which Qt's
# text box does not take for a new line.
xdotool mousemove --window "$window" 400 180 click 1
xdotool key --delay 30 ctrl+a
for line in "${requests[@]}"; do
    xdotool type --delay 30 "$line"
    xdotool key Return
done
sleep 0.3

# "Plan" is the one BLUE button on the screen. Once pressed, the pointer
# leaves it, so that it is BLUE again, not in its hover colour, for the check.
# Nothing is planned yet in a fresh per-user folder.
dump_screen "$work/before.xwd"
at=$("$checker" button "$work/before.xwd") || fail "no \"Plan\" button on the screen (see $work/before.xwd)"
"$checker" rows "$work/before.xwd" 0 >/dev/null || fail "rows are shown before \"Plan\" was pressed"
read -r x y <<<"$at"
xdotool mousemove "$x" "$y" click 1
xdotool mousemove --window "$window" 500 20

# The plan's rows on the screen: ROWS of them, within 10 s; a dump in FILE.
expect_rows() {
    local rows="$1" file="$2" _
    for _ in $(seq 20); do
        sleep 0.5
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended early"
        dump_screen "$file"
        if "$checker" rows "$file" "$rows" >"$work/check.log" 2>&1; then
            cat "$work/check.log"
            return
        fi
    done
    cat "$work/check.log"
    fail "the screen does not show the plan's $rows rows within 10 s (see $file)"
}

# Waits up to 5 s for the session file to hold each of the texts given.
expect_kept() {
    local text _
    for _ in $(seq 50); do
        local all=yes
        for text in "$@"; do
            grep -qF -- "$text" "$state" 2>/dev/null || all=""
        done
        [[ -n "$all" ]] && return
        sleep 0.1
    done
    fail "the session file does not hold $*: $(cat "$state" 2>/dev/null)"
}

# The text on the clipboard, or on its failure nothing.
clipboard() {
    timeout 5 xclip -o -selection clipboard 2>/dev/null || true
}

# The plan shows a row for each request's block, and for each free block
# left: in 10.20.0.0/22, a /25, a /26 and a /28 leave a /28, a /27, a /24
# and a /23.
rows=7
expect_rows "$rows" "$work/screen.xwd"

# The session kept what was typed and the plan made of it, without a close.
expect_kept "\"parent\": \"$parent\"" '"name": "Web"' '"name": "Db"' '"name": "Ops"' \
    '"modified": true'

# Typed into the list box, then killed mid-session: a second and a half is
# more than the session takes to keep it.
kept="Kept 42"
xdotool mousemove --window "$window" 400 180 click 1
xdotool type --delay 30 "$kept"
sleep 1.5
kill -KILL "$app_pid"
status=0
wait_for_program 10 || status=$?
[[ $status -eq 137 ]] || fail "the program ended with status $status, not by SIGKILL"
expect_kept "\"list\": \"$kept\""

# Started again, it shows the plan, which is still unsaved ("Untitled plan*").
start_program ".* Tarnwick Address Planner" "$program"
xdotool windowfocus --sync "$window"
sleep 0.5
expect_rows "$rows" "$work/again.xwd"
# The list box holds the typed text: select it all and copy it.
xdotool mousemove --window "$window" 400 180 click 1
xdotool key --delay 30 ctrl+a ctrl+c
sleep 0.3
copied=$(clipboard)
[[ "$copied" == "$kept" ]] || fail "the list box holds \"${copied:0:200}\", not \"$kept\""

# Ctrl+S asks where to save the untitled plan: type the file's path.
saved="$work/office.json"
rm -f "$saved"
xdotool mousemove --window "$window" 500 20 click 1
xdotool key --delay 30 ctrl+s
for _ in $(seq 100); do
    [[ "$(xdotool getactivewindow 2>/dev/null)" != "$window" ]] && break
    sleep 0.1
done
[[ "$(xdotool getactivewindow 2>/dev/null)" != "$window" ]] || fail "Ctrl+S opened no file dialog"
sleep 0.5
xdotool key --delay 30 ctrl+a
xdotool type --delay 20 "$saved"
xdotool key Return
for _ in $(seq 50); do
    [[ -s "$saved" ]] && break
    sleep 0.1
done
grep -qF '"format": "tarnwick-plan"' "$saved" 2>/dev/null && grep -qF '"name": "Web"' "$saved" ||
    fail "the plan was not saved to $saved"

# The keyboard alone, from the list box that kept the focus: type a request
# over the list, Shift+Tab past the check box to the parent entry and press
# Enter there, which plans again (the last job): a /30 out of the free /28
# leaves a /30 and a /29, so 4 blocks and 5 free blocks. Ctrl+S saves it to
# its file. (The new block's row is the current one, in BLUE, which the
# screen check would take for a button: the rows are counted after the next
# start.)
xdotool key --delay 30 ctrl+a
xdotool type --delay 30 "Lab 2"
xdotool key --delay 60 shift+Tab shift+Tab Return
rows=9
sleep 0.5
xdotool key --delay 30 ctrl+s
for _ in $(seq 50); do
    grep -qF '"name": "Lab"' "$saved" 2>/dev/null && break
    sleep 0.1
done
grep -qF '"name": "Lab"' "$saved" || fail "Enter in Parent and Ctrl+S did not plan and save \"Lab 2\""

# Saved, closing the window, as its close button does, asks nothing and
# ends the program.
wmctrl -i -c "$window"
status=0
wait_for_program 10 || status=$?
[[ $status -eq 0 ]] || fail "the program ended with status $status after its window was closed"

# Started again on the saved plan, Ctrl+Q closes it: nothing is asked, and
# the program ends.
start_program "office.json .* Tarnwick Address Planner" "$program"
xdotool windowfocus --sync "$window"
sleep 0.5
expect_rows "$rows" "$work/last.xwd"
xdotool key ctrl+q
status=0
wait_for_program 10 || status=$?
[[ $status -eq 0 ]] || fail "the program ended with status $status after Ctrl+Q"
echo "e2e: the planner plans what was typed, keeps it through a kill, saves it, plans and" \
     "saves from the keyboard alone, and ends when closed"
