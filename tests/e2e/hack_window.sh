#!/usr/bin/env bash
# The hack roles when their window goes away: SIGTERM before, after or with the destruction of
# the window they draw into, the destruction alone, and a window gone before the run started. Each
# run must end with 0, without an X error and without an error box.
here=$(dirname "$0")
. "$here/lib.sh"
bin=$1
xwindow=$2
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY"

# Starts the hack on HOST in role $1 (--root or --window-id); its pid in PID.
start_hack() {
    if [ "$1" = --root ]; then
        XSCREENSAVER_WINDOW=$HOST "$bin" --root 2>"$CASE_DIR/stderr" &
    else
        "$bin" --window-id "$HOST" 2>"$CASE_DIR/stderr" &
    fi
    PID=$!
}

# Whether the program (pid $1) has its SIGTERM handler: from then on SIGTERM asks it to end.
catches_term() {
    [ "$(readlink "/proc/$1/exe")" = "$(readlink -f "$bin")" ] || return 1   # not a shell still to exec it
    [ $((0x$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0) & 0x4000)) -ne 0 ]
}

# Until the hack has SIGTERM in hand (set-up), or until it has painted over the whole window.
wait_phase() {
    local i
    if [ "$1" = setup ]; then
        for ((i = 0; i < 400; i++)); do catches_term "$PID" && return 0; sleep 0.01; done
    else
        for ((i = 0; i < 240; i++)); do
            [ "$("$xwindow" differ "$HOST" 0 0 320 240 255 0 255 2>/dev/null)" = 76800 ] && return 0
            sleep 0.25
        done
    fi
    return 1
}

check_end() {   # what the case was
    wait_exit "$PID" 20 || fail "$1: the hack did not end: $(cat "$CASE_DIR/stderr")"
    [ "$RC" -eq 0 ] || fail "$1: exit code $RC: $(cat "$CASE_DIR/stderr")"
    grep -q "X Error" "$CASE_DIR/stderr" && fail "$1: $(cat "$CASE_DIR/stderr")"
    [ -z "$(find_window Lumenhall)" ] || fail "$1: a window of its own (an error box?) appeared"
}

# role, phase in which the owner ends the run, and how: SIGTERM then destruction, destruction then
# SIGTERM, both at once, or the destruction alone (the hack then ends by itself).
cases=(
    "--root show term,destroy"
    "--window-id show destroy,term"
    "--root show both"
    "--window-id show destroy"
    "--root setup term,destroy"
    "--window-id setup destroy,term"
    "--root setup destroy"
    "--window-id show term,destroy"
    "--root show destroy,term"
    "--window-id setup both"
)
for c in "${cases[@]}"; do
    read -r role phase order <<<"$c"
    echo "case: $c"
    fresh_env
    make_host 320 240 255 0 255
    start_hack "$role"
    wait_phase "$phase" || fail "$c: the hack did not get to its $phase: $(cat "$CASE_DIR/stderr")"
    case $order in
    term,destroy) kill -TERM "$PID"; drop_host ;;
    destroy,term) drop_host; kill -TERM "$PID" 2>/dev/null ;;
    both) echo destroy >&3 & kill -TERM "$PID"; wait "$!"; wait "$KEEPER" ;;
    destroy) drop_host ;;
    esac
    check_end "$c"
done

echo "case: a window already gone when the hack starts"
for role in --root --window-id; do
    fresh_env
    make_host 320 240 255 0 255
    drop_host
    start_hack "$role"
    check_end "$role on a destroyed window"
done

echo "hack window: all cases passed"
