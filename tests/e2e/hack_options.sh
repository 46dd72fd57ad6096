#!/usr/bin/env bash
# The desktop roles' command line as xscreensaver's stock hacks read theirs: --help and --version,
# usage and exit code 1 for a bad option, options in any order, the frame rate in a corner, and
# errors on stderr instead of a box.
here=$(dirname "$0")
. "$here/lib.sh"
bin=$1
xwindow=$2
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY"

echo "case: --help prints the usage on stdout and exits 0; --version prints the version"
fresh_env
out=$(timeout 10 "$bin" --help 2>"$CASE_DIR/stderr"); rc=$?
[ "$rc" -eq 0 ] || fail "--help exit code $rc"
grep -q '^usage: caldrise' <<<"$out" || fail "--help printed: $out"
[ ! -s "$CASE_DIR/stderr" ] || fail "--help wrote to stderr: $(cat "$CASE_DIR/stderr")"
out=$(timeout 10 "$bin" --root --version); rc=$?
[ "$rc" -eq 0 ] && [ "$out" = "caldrise 1.0.0" ] || fail "--version: exit $rc, printed '$out'"

echo "case: a bad option prints the usage on stderr and exits 1 without opening a window"
for args in "--bogus" "--root --bogus" "-q" "--window-id" "--fps --delay soon" "--root stray"; do
    fresh_env
    # shellcheck disable=SC2086
    timeout 10 "$bin" $args >"$CASE_DIR/stdout" 2>"$CASE_DIR/stderr"; rc=$?
    [ "$rc" -eq 1 ] || fail "'$args': exit code $rc"
    grep -q '^usage: caldrise' "$CASE_DIR/stderr" || fail "'$args': no usage on stderr"
    head -1 "$CASE_DIR/stderr" | grep -q "^caldrise: " || fail "'$args': first line $(head -1 "$CASE_DIR/stderr")"
    [ ! -s "$CASE_DIR/stdout" ] || fail "'$args' wrote to stdout"
done
[ -z "$(find_window Lumenhall)" ] || fail "a window appeared for a bad option"

# Pixels of the window's bottom-left 80 x 40 that are not black: the frame rate's text.
corner_lit() { "$xwindow" differ "$HOST" 0 200 80 40 0 0 0; }

# Waits up to $1 seconds until the corner shows more than $2 lit pixels.
wait_corner() {
    local i
    for ((i = 0; i < $1 * 4; i++)); do
        [ "$(corner_lit)" -gt "$2" ] && return 0
        sleep 0.25
    done
    return 1
}

echo "case: options before the role; --fps draws the frame rate in the bottom-left corner"
fresh_env
make_host 320 240 255 0 255
"$bin" --fps --delay 1000 --window-id "$HOST" 2>"$CASE_DIR/stderr" &
PID=$!
wait_drawn 60 || fail "the show did not paint the window: $(cat "$CASE_DIR/stderr")"
wait_corner 60 40 || fail "no frame rate in the corner: $(corner_lit) lit pixels; $(cat "$CASE_DIR/stderr")"
kill -TERM "$PID"
wait_exit "$PID" 20 || fail "SIGTERM did not end the hack"
[ "$RC" -eq 0 ] || fail "exit code $RC"
drop_host

echo "case: without --fps (or with --no-fps after it) the corner stays dark"
fresh_env
make_host 320 240 255 0 255
"$bin" --window-id "$HOST" --fps --no-fps 2>"$CASE_DIR/stderr" &
PID=$!
wait_drawn 60 || fail "the show did not paint the window: $(cat "$CASE_DIR/stderr")"
sleep 3
alive_after "$PID" 0 || fail "the hack ended: $(cat "$CASE_DIR/stderr")"
lit=$(corner_lit)
[ "$lit" -le 5 ] || fail "$lit lit pixels in the corner without --fps"
kill -TERM "$PID"
wait_exit "$PID" 20 || fail "SIGTERM did not end the hack"
drop_host

echo "case: -display names the X display"
fresh_env
named=$DISPLAY
(unset DISPLAY; exec "$bin" -display "$named" --window 2>"$CASE_DIR/stderr") &
PID=$!
wait_window Lumenhall 30 >/dev/null || fail "no window on the named display: $(cat "$CASE_DIR/stderr")"
kill -TERM "$PID"
wait_exit "$PID" 20 || fail "SIGTERM did not end the window"
[ "$RC" -eq 0 ] || fail "exit code $RC"

echo "case: a hack role's error goes to stderr, with no box to wait on"
for args in "--window-id 12abc" "--root"; do
    fresh_env
    # shellcheck disable=SC2086
    XSCREENSAVER_WINDOW=zz timeout 20 "$bin" $args 2>"$CASE_DIR/stderr"; rc=$?
    [ "$rc" -eq 0 ] || fail "'$args': exit code $rc (124: it waited on something)"
    grep -Eq "'(12abc|zz)' is not a valid window id" "$CASE_DIR/stderr" || fail "'$args': $(cat "$CASE_DIR/stderr")"
done
[ -z "$(find_window Lumenhall)" ] || fail "an error box appeared"
echo "all cases passed"
