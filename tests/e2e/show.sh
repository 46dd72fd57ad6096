#!/usr/bin/env bash
# The show end to end in saver mode: the logo intro, then the scene, whose first caption types at
# the bottom left from scene clock 5 (about 12 s of intro plus 17 s of scene), then a key ends it.
here=$(dirname "$0")
. "$here/lib.sh"
bin=$1
xwindow=$2
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY"

read -r width height < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
# The caption's line: its glyphs sit between about 4 % and 8 % of the height above the bottom edge.
strip_y=$((height - height * 10 / 100))
strip_h=$((height * 8 / 100))

echo "case: the intro shows its logo, hands over to the scene, and the first caption types"
fresh_env
xdotool mousemove 0 0
"$bin" /s 2>"$CASE_DIR/stderr" &
PID=$!
WIN=$(wait_window Lumenhall 20) || fail "no saver window appeared"
started=$(date +%s)
sleep 6
lit=$("$xwindow" differ "$WIN" $((width / 4)) $((height / 4)) $((width / 2)) $((height / 2)) 0 0 0)
[ "$lit" -gt 1000 ] || fail "the intro's logo does not show ($lit lit pixels in the middle)"
# Before clock 5 the caption has typed nothing, and nothing else reaches that strip.
sleep $((16 - ($(date +%s) - started)))
dark=$("$xwindow" differ "$WIN" 0 "$strip_y" $((width / 3)) "$strip_h" 0 0 0)
[ "$dark" -eq 0 ] || fail "the caption strip is lit at the start of the scene ($dark pixels)"
for _ in $(seq 1 40); do
    typed=$("$xwindow" differ "$WIN" 0 "$strip_y" $((width / 3)) "$strip_h" 0 0 0)
    [ "$typed" -gt 200 ] && break
    sleep 1
done
[ "$typed" -gt 200 ] || fail "no caption typed by $(($(date +%s) - started)) s ($typed lit pixels)"
echo "caption typing $(($(date +%s) - started)) s after the window appeared"
kill -0 "$PID" 2>/dev/null || fail "the saver ended by itself: $(cat "$CASE_DIR/stderr")"
xdotool key a
wait_exit "$PID" 10 || fail "a key press did not end the saver"
[ "$RC" -eq 0 ] || fail "exit code $RC"
[ ! -s "$CASE_DIR/stderr" ] || fail "the saver complained: $(cat "$CASE_DIR/stderr")"

echo "show: all cases passed"
