# Helpers for the end-to-end scripts: each case runs the real binary against the display in
# $DISPLAY, with its own runtime and config folders so that cases never share a lock or a setting.
set -u

fail() { echo "FAIL: $*" >&2; exit 1; }

# Whatever a failed case left running must not outlive the script (nor hold its output open).
trap 'kill $(jobs -p) 2>/dev/null' EXIT

fresh_env() {
    CASE_DIR=$(mktemp -d /tmp/caldrise-e2e-XXXXXX)
    export XDG_RUNTIME_DIR="$CASE_DIR/run" XDG_CONFIG_HOME="$CASE_DIR/config"
    # No sound card here: SDL's dummy device takes the mixed sound and discards it.
    export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
    mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# X ids of the top-level windows named $1, or "$1, " followed by more (the saver's caption gains
# the renderer once the machine qualified); find_window gives the first, or nothing.
find_window() { find_windows "$1" | head -n 1; }
find_windows() {
    xwininfo -root -children 2>/dev/null | awk -v name="$1" '
        { line = $0; sub(/^ *0x[0-9a-f]+ /, "", line) }
        index(line, "\"" name "\":") == 1 || index(line, "\"" name ", ") == 1 { print $1 }'
}

wait_window() {   # name, seconds
    local i
    for ((i = 0; i < $2 * 20; i++)); do
        local w
        for w in $(find_windows "$1"); do
            if xwininfo -id "$w" 2>/dev/null | grep -q 'IsViewable'; then echo "$w"; return 0; fi
        done
        sleep 0.05
    done
    # What there was instead, for the log of a run that failed here.
    {
        echo "no viewable window \"$1\" after $2 s; windows of that name, mapped or not:"
        xwininfo -root -tree 2>&1 | grep -F "\"$1" || echo "  (none)"
        echo "processes of the program under test:"
        ps -eo pid,stat,rss,etime,args | awk 'NR == 1 || /[c]aldrise|[C]aldrise/'
    } >&2
    return 1
}

# Waits up to $2 seconds for process $1 (a child of this shell) to end; its exit code goes to RC.
wait_exit() {
    local i
    for ((i = 0; i < $2 * 20; i++)); do
        if ! kill -0 "$1" 2>/dev/null; then wait "$1"; RC=$?; return 0; fi
        sleep 0.05
    done
    return 1
}

alive_after() {   # pid, seconds
    sleep "$2"
    kill -0 "$1" 2>/dev/null
}

# A window of the test's own for the program to draw into (the scripts name the xwindow tool in
# $xwindow): width height r g b. Its id goes to HOST; it stays until drop_host.
make_host() {
    HOST_SIZE="$1 $2" HOST_COLOUR="$3 $4 $5"
    rm -f "$CASE_DIR/control" "$CASE_DIR/id"
    mkfifo "$CASE_DIR/control"
    exec 3<>"$CASE_DIR/control"
    "$xwindow" make "$@" <&3 >"$CASE_DIR/id" &
    KEEPER=$!
    local i
    for i in $(seq 100); do [ -s "$CASE_DIR/id" ] && break; sleep 0.05; done
    HOST=$(cat "$CASE_DIR/id")
    [ -n "$HOST" ] || fail "no host window"
}
drop_host() { echo destroy >&3; wait "$KEEPER"; }

# Waits up to $1 seconds (default 5) for the preview's banner, 140 x 70 pixels at (5, 20), in the
# white window HOST; how many of those pixels are not white goes to BANNER.
wait_banner() {
    local i
    for ((i = 0; i < ${1:-5} * 20; i++)); do
        BANNER=$("$xwindow" differ "$HOST" 5 20 140 70 255 255 255)
        [ "$BANNER" -gt 9000 ] && return 0
        sleep 0.05
    done
    return 1
}

# Waits up to $1 seconds until the program has painted over all of the host window.
wait_drawn() {
    local w h i
    read -r w h <<<"$HOST_SIZE"
    for ((i = 0; i < $1 * 4; i++)); do
        # shellcheck disable=SC2086
        [ "$("$xwindow" differ "$HOST" 0 0 "$w" "$h" $HOST_COLOUR)" -eq $((w * h)) ] && return 0
        sleep 0.25
    done
    return 1
}
