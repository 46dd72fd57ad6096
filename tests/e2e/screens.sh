#!/usr/bin/env bash
# Saver mode on an X server with two screens: the show on the default screen, black over the other
# one (which shows a magenta "desktop" window of the test's), and input on either ends the run and
# uncovers both. Starts its own two-screen Xvfb, so it needs no DISPLAY of its own.
here=$(dirname "$0")
. "$here/lib.sh"
bin=$1
xwindow=$2

for n in $(seq 170 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 800x600x24 -screen 1 640x480x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    SERVER=$!
    for i in $(seq 100); do DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break
    kill "$SERVER" 2>/dev/null; SERVER=
done
[ -n "${SERVER:-}" ] || fail "could not start a two-screen Xvfb"
trap 'kill $(jobs -p) 2>/dev/null; kill "$SERVER" 2>/dev/null' EXIT
export DISPLAY=":$n.0" LIBGL_ALWAYS_SOFTWARE=1
second=":$n.1"

# Pixels of the second screen that are not black.
lit_second() { DISPLAY=$second "$xwindow" differ "$DESKTOP" 0 0 640 480 0 0 0; }

fresh_env
rm -f "$CASE_DIR/control"; mkfifo "$CASE_DIR/control"; exec 3<>"$CASE_DIR/control"
DISPLAY=$second "$xwindow" make 640 480 255 0 255 <&3 >"$CASE_DIR/id" &
for i in $(seq 100); do [ -s "$CASE_DIR/id" ] && break; sleep 0.05; done
DESKTOP=$(cat "$CASE_DIR/id")
[ -n "$DESKTOP" ] || fail "no window on the second screen"
[ "$(lit_second)" -eq 307200 ] || fail "the second screen's desktop is not shown before the run"

run_case() {   # what ends the run: "click" on the second screen, or "key"
    fresh_env
    xdotool mousemove --screen 0 10 10
    "$bin" /s 2>"$CASE_DIR/stderr" &
    PID=$!
    WIN=$(wait_window Lumenhall 30) || fail "no saver window"
    local i
    for ((i = 0; i < 100; i++)); do [ "$(lit_second)" -eq 0 ] && break; sleep 0.1; done
    [ "$(lit_second)" -eq 0 ] || fail "the second screen still shows $(lit_second) desktop pixels"
    sleep 1
    case $1 in
        click) xdotool mousemove --screen 1 100 100 click 1 ;;
        # SDL drops a key that comes before the window has the keyboard focus: press again.
        key) for ((i = 0; i < 10; i++)); do xdotool key a; wait_exit "$PID" 1 && break; done ;;
    esac
    wait_exit "$PID" 10 || fail "'$*' did not end the saver"
    [ "$RC" -eq 0 ] || fail "exit code $RC"
    for ((i = 0; i < 50; i++)); do [ "$(lit_second)" -eq 307200 ] && break; sleep 0.1; done
    [ "$(lit_second)" -eq 307200 ] || fail "the second screen was not uncovered after '$*'"
}

# No window manager gives the saver's window the focus here; the key case runs first, while the
# server's focus still follows the pointer onto it.
echo "case: the second screen is black during the show; a key press ends the run and uncovers it"
run_case key

echo "case: a click on the second screen ends the run"
run_case click

echo "all cases passed"
