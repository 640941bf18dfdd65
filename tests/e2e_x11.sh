# shellcheck shell=bash
# The X11 session of the end-to-end tests of the window programs, sourced by
# them after they set `work` (the folder for their logs and screen dumps): an
# Xvfb display of their own, a window manager where a test needs one, the
# program on that display, and a cleanup that ends each of them, last started
# first, however the test ends. Every wait is bounded.

: "${work:?set work before sourcing e2e_x11.sh}"
mkdir -p "$work"
rm -f "$work/display" "$work/xvfb.log" "$work/wm.log" "$work/program.log"

_server_pids=()  # Xvfb and the window manager, in the order started
app_pid=""       # the program, until the test has seen it end
window=""        # its main window

# Whether process PID ends within SECONDS.
_ends_within() {
    timeout "$1" tail -s 0.1 --pid="$2" -f /dev/null
}

cleanup() {
    local i pid pids=("$app_pid")
    for ((i = ${#_server_pids[@]} - 1; i >= 0; --i)); do
        pids+=("${_server_pids[i]}")
    done
    for pid in "${pids[@]}"; do
        [[ -n "$pid" ]] || continue
        kill "$pid" 2>/dev/null || true
        _ends_within 5 "$pid" || kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "e2e: $*" >&2
    [[ -s "$work/program.log" ]] && { echo "--- program output" >&2; tail -n 40 "$work/program.log" >&2; }
    exit 1
}

# Fails unless every tool named is installed.
need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is not installed"
    done
}

# Starts Xvfb on a display it picks, which it writes once it is ready, and
# points DISPLAY at it. -noreset: the server stays as it is when its last
# client leaves, rather than resetting while the next one may be connecting
# (the window manager, while a probe of it leaves).
start_display() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -br -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    _server_pids+=($!)
    local _
    for _ in $(seq 100); do
        [[ -s "$work/display" ]] && break
        kill -0 "${_server_pids[-1]}" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb could not start"; }
        sleep 0.1
    done
    [[ -s "$work/display" ]] || fail "Xvfb did not report a display within 10 s"
    DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
    export DISPLAY
}

# Starts matchbox, which shows one window at a time over the whole screen, and
# waits until it answers as the display's window manager. Now and then, on a
# busy machine where other X servers come and go, it cannot open a display
# that has just come up and ends at once: it is given three tries.
start_window_manager() {
    local attempt pid _
    for attempt in 1 2 3; do
        matchbox-window-manager -use_titlebar no >>"$work/wm.log" 2>&1 &
        pid=$!
        _server_pids+=("$pid")
        for _ in $(seq 100); do
            timeout 5 wmctrl -m >/dev/null 2>&1 && return
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        unset '_server_pids[-1]'
        echo "e2e: the window manager did not start (try $attempt): $(tail -n 1 "$work/wm.log")" >&2
    done
    fail "the window manager did not start in three tries"
}

# Starts PROGRAM [ARGS...] on the display and waits for its window titled
# TITLE: sets app_pid and window.
start_program() {
    local title="$1"
    shift
    QT_QPA_PLATFORM=xcb "$@" >"$work/program.log" 2>&1 &
    app_pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1) ||
        fail "the window did not appear within 20 s"
    [[ -n "$window" ]] || fail "the window did not appear"
}

# Waits up to SECONDS for the program to end, and returns its exit status;
# fails if it still runs by then.
wait_for_program() {
    _ends_within "$1" "$app_pid" || fail "the program still runs $1 s after it was told to end"
    local pid="$app_pid"
    app_pid=""
    wait "$pid"
}

# Dumps the whole screen to FILE.
dump_screen() {
    xwd -root -silent >"$1" || fail "xwd could not dump the screen"
}
