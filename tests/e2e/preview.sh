#!/usr/bin/env bash
# Preview mode end to end: the banner copied into a window of the test's own, and the end of the
# instance when that window is destroyed.
here=$(dirname "$0")
. "$here/lib.sh"
bin=$1
xwindow=$2
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY"

echo "case: the banner is drawn at (5, 20) and the instance ends with its window"
fresh_env
make_host 200 120 255 255 255
"$bin" /p "$HOST" 2>"$CASE_DIR/stderr" &
PID=$!
# The banner (140 x 70 = 9800 pixels) covers its rectangle; a white pixel or two may be its own.
wait_banner || fail "only $BANNER pixels of the banner's place were drawn"
# Nothing outside it: the rows above, the columns left of it, and what lies right of and below it.
[ "$("$xwindow" differ "$HOST" 0 0 200 20 255 255 255)" -eq 0 ] || fail "drawn above the banner"
[ "$("$xwindow" differ "$HOST" 0 20 5 100 255 255 255)" -eq 0 ] || fail "drawn left of the banner"
[ "$("$xwindow" differ "$HOST" 145 20 55 100 255 255 255)" -eq 0 ] || fail "drawn right of the banner"
[ "$("$xwindow" differ "$HOST" 5 90 140 30 255 255 255)" -eq 0 ] || fail "drawn below the banner"
[ -z "$(find_window Lumenhall)" ] || fail "the preview showed a window of its own"

echo "case: the banner comes back after the window was cleared"
xdotool mousemove 0 0   # nothing but the test touches the window
"$xwindow" pixel "$HOST" 60 50 >"$CASE_DIR/before"
# Clearing is what an expose of the host's pane does to it; the next copies repaint it.
xdotool windowunmap --sync "$HOST" windowmap --sync "$HOST"
wait_banner 2
[ "$("$xwindow" pixel "$HOST" 60 50)" = "$(cat "$CASE_DIR/before")" ] || fail "the banner did not come back"

echo destroy >&3
wait "$KEEPER"
wait_exit "$PID" 10 || fail "the preview kept running after its window was destroyed"
[ "$RC" -eq 0 ] || fail "exit code $RC"
grep -q . "$CASE_DIR/stderr" && fail "the preview reported: $(cat "$CASE_DIR/stderr")"

echo "case: a window destroyed in the middle of the copies does not kill the preview with an X error"
fresh_env
for round in 1 2 3 4 5; do
    rm -f "$CASE_DIR/control" "$CASE_DIR/id"
    make_host 200 120 255 255 255
    "$bin" /p "$HOST" 2>"$CASE_DIR/stderr" &
    PID=$!
    wait_banner
    sleep 0.0$((round * 2))   # somewhere within the 50 ms between two copies
    echo destroy >&3
    wait "$KEEPER"
    wait_exit "$PID" 10 || fail "round $round: the preview kept running"
    [ "$RC" -eq 0 ] || fail "round $round: exit code $RC, $(cat "$CASE_DIR/stderr")"
done

echo "case: a handle with no window behind it (no such window, 0, negative) ends the preview at once"
fresh_env
make_host 200 120 255 255 255
for handle in 12345 0 -5; do
    "$bin" /p "$handle" 2>"$CASE_DIR/stderr" &
    PID=$!
    wait_exit "$PID" 5 || fail "/p $handle kept running"
    [ "$RC" -eq 0 ] || fail "/p $handle: exit code $RC"
    [ ! -s "$CASE_DIR/stderr" ] || fail "/p $handle reported: $(cat "$CASE_DIR/stderr")"
done
# None of them kept the preview's lock: a real preview starts and draws.
"$bin" /p "$HOST" &
PID=$!
wait_banner || fail "the real preview drew nothing"
kill "$PID"
wait_exit "$PID" 10 || fail "the real preview did not end"
echo destroy >&3
wait "$KEEPER"

echo "case: SIGTERM ends a preview with 0"
fresh_env
rm -f "$CASE_DIR/control" "$CASE_DIR/id"
make_host 200 120 255 255 255
"$bin" /p "$HOST" &
PID=$!
alive_after "$PID" 0.5 || fail "the preview ended by itself"
kill -TERM "$PID"
wait_exit "$PID" 10 || fail "SIGTERM did not end the preview"
[ "$RC" -eq 0 ] || fail "exit code $RC"
echo destroy >&3
wait "$KEEPER"

echo "preview mode: all cases passed"
