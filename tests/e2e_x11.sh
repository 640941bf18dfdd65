# shellcheck shell=bash
# The X11 session of the end-to-end tests of the window programs, sourced by
# them after they set `work` (the folder for their logs and screen dumps): an
# Xvfb display of their own, a window manager where a test needs one, the
# program on that display, and a cleanup that ends each of them, last started
# first, however the test ends. Every wait is bounded.

: "${work:?set work before sourcing e2e_x11.sh}"
mkdir -p "$work"
rm -f "$work/display" "$work/xvfb.log" "$work/wm.log" "$work/program.log" "$work/bus" "$work/bus.log"

_server_pids=()  # Xvfb and the window manager, in the order started
app_pid=""       # the program, until the test has seen it end
window=""        # its main window

# Whether process PID ends within SECONDS.
_ends_within() {
    timeout "$1" tail -s 0.1 --pid="$2" -f /dev/null
}

_bus_pid=""   # the session bus, which leads a process group of its own
_runtime=""   # the session's XDG_RUNTIME_DIR

cleanup() {
    local i pid pids=("$app_pid")
    # The bus's group holds the services it started (the accessibility bus
    # and its registry): end them all, after the program.
    [[ -z "$_bus_pid" ]] || pids+=("-$_bus_pid")
    for ((i = ${#_server_pids[@]} - 1; i >= 0; --i)); do
        pids+=("${_server_pids[i]}")
    done
    for pid in "${pids[@]}"; do
        [[ -n "$pid" ]] || continue
        kill -- "$pid" 2>/dev/null || true
        if [[ "$pid" != -* ]]; then
            _ends_within 5 "$pid" || kill -KILL "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    [[ -z "$_bus_pid" ]] || wait "$_bus_pid" 2>/dev/null || true
    [[ -z "$_runtime" ]] || rm -rf "$_runtime"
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

# Waits up to 10 s for the server WHAT, process PID, to write to REPORT that
# it is ready; its errors are in LOG.
_await_report() {
    local what="$1" pid="$2" report="$3" log="$4" _
    for _ in $(seq 100); do
        [[ -s "$report" ]] && return
        kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; fail "$what could not start"; }
        sleep 0.1
    done
    fail "$what did not report that it is ready within 10 s"
}

# Starts Xvfb on a display it picks, with a screen of `screen` pixels
# (1280x1024 unless set), which it writes once it is ready, and points
# DISPLAY at it. -noreset: the server stays as it is when its last
# client leaves, rather than resetting while the next one may be connecting
# (the window manager, while a probe of it leaves).
start_display() {
    Xvfb -displayfd 3 -screen 0 "${screen:-1280x1024}x24" -nolisten tcp -br -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    _server_pids+=($!)
    _await_report Xvfb "${_server_pids[-1]}" "$work/display" "$work/xvfb.log"
    DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
    export DISPLAY
}

# Starts a session bus of the test's own, in a process group of its own, for
# the program and a screen reader's view of it, with the accessibility bus
# (org.a11y.Bus) on it, which Qt joins but does not start. The accessibility
# bus listens in XDG_RUNTIME_DIR (in ~/.cache without one), a fixed place that
# another run, or the desktop's own accessibility bus, would share: the
# session gets a folder of its own.
start_session_bus() {
    _runtime=$(mktemp -d /tmp/tarnwick-e2e.XXXXXX)
    export XDG_RUNTIME_DIR="$_runtime"
    env -u DISPLAY setsid dbus-daemon --session --nofork --print-address=3 \
        3>"$work/bus" >"$work/bus.log" 2>&1 </dev/null &
    _bus_pid=$!
    _await_report "the session bus" "$_bus_pid" "$work/bus" "$work/bus.log"
    DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$work/bus")"
    export DBUS_SESSION_BUS_ADDRESS
    unset AT_SPI_BUS_ADDRESS
    timeout 20 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null 2>>"$work/bus.log" ||
        { cat "$work/bus.log" >&2; fail "the session bus could not start the accessibility bus"; }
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

# Checks the window on a screen of `screen` pixels at QT_SCALE_FACTOR: it
# lies within the screen and, once KEYS have moved the focus onto its result
# list (which scrolls away what lies above the results in a short window), at
# least MIN_ROWS whole rows of the list show. Usage: check_fits_screen MIN_ROWS KEYS...
check_fits_screen() {
    local min_rows="$1" width height x y w h
    shift
    IFS=x read -r width height <<<"$screen"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    x=$X y=$Y w=$WIDTH h=$HEIGHT
    ((x >= 0 && y >= 0 && x + w <= width && y + h <= height)) ||
        fail "the window (${w}x${h} at $x,$y) does not fit the ${screen} screen"
    xdotool key --delay 60 "$@"
    sleep 1
    dump_screen "$work/screen-fit.xwd"
    "$checker" visible "$work/screen-fit.xwd" "$min_rows" "${QT_SCALE_FACTOR:-1}" ||
        fail "fewer than $min_rows result rows show on the ${screen} screen (see $work/screen-fit.xwd)"
}
