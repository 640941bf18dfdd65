#!/usr/bin/env bash
# End to end: starts the real planner on its own Xvfb display under a window
# manager, with a fresh per-user folder (so it opens on its example inputs),
# types a parent network and a list of requests, presses "Plan" where a screen
# dump shows it, and checks in the next dump that the plan's rows were drawn
# in the results area; then that the typed inputs were kept in the state file,
# and that closing the window ends the program with status 0.
# Usage: e2e.sh PROGRAM XWD_CHECK WORK_DIR
set -euo pipefail
program="$1"
checker="$2"
work="$3"
# shellcheck source=tests/e2e_x11.sh
source "$(dirname "$0")/../e2e_x11.sh"
rm -rf "$work/appdata" "$work"/*.xwd "$work/check.log"
mkdir -p "$work/appdata"
export APPDATA="$work/appdata"
state="$APPDATA/Tarnwick/planner/state.json"

parent="10.20.0.0/22"
requests=("Web 100" "Db 50" "Ops 10")

need_tools Xvfb xdotool xwd matchbox-window-manager wmctrl
start_display
start_window_manager
start_program "Tarnwick Address Planner" "$program"
xdotool windowfocus --sync "$window"
sleep 0.5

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

# The plan shows one row for each request, below the buttons.
shown=""
for _ in $(seq 20); do
    sleep 0.5
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended early"
    dump_screen "$work/screen.xwd"
    if "$checker" rows "$work/screen.xwd" "${#requests[@]}" >"$work/check.log" 2>&1; then
        shown=yes
        break
    fi
done
cat "$work/check.log"
[[ -n "$shown" ]] || fail "the screen does not show the plan's ${#requests[@]} rows within 10 s (see $work/screen.xwd)"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended while being checked"

# Pressing "Plan" kept the inputs, as typed, and the job.
[[ -f "$state" ]] || fail "no state file at $state"
list=$(printf '%s\\n' "${requests[@]}")
grep -qF "\"parent\": \"$parent\"" "$state" && grep -qF "\"list\": \"$list\"" "$state" &&
    grep -qF '"job": "plan"' "$state" ||
    fail "the state file does not hold the typed parent and list: $(cat "$state")"

# Closing the window, as its close button does, ends the program.
wmctrl -i -c "$window"
status=0
wait_for_program 10 || status=$?
[[ $status -eq 0 ]] || fail "the program ended with status $status after its window was closed"
echo "e2e: the planner is up, plans what was typed, keeps it and ends when closed"
