#!/usr/bin/env bash
# Under a Wayland compositor (weston's headless back end, started here), where SDL's Wayland driver
# fails to start: no crash. With an X display beside it (standing in for XWayland) the program
# says so and runs there; without one it says what is missing and exits.
here=$(dirname "$0")
. "$here/lib.sh"
bin=$1
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY"
command -v weston >/dev/null || fail "weston is not installed (scripts/setup installs it)"

WL_DIR=$(mktemp -d /tmp/caldrise-wayland-XXXXXX)
chmod 700 "$WL_DIR"
XDG_RUNTIME_DIR=$WL_DIR weston --backend=headless-backend.so --socket=caldrise-test --idle-time=0 \
    >"$WL_DIR/weston.log" 2>&1 &
WESTON=$!
trap 'kill $(jobs -p) 2>/dev/null; kill "$WESTON" 2>/dev/null; rm -rf "$WL_DIR"' EXIT
for i in $(seq 100); do [ -S "$WL_DIR/caldrise-test" ] && break; sleep 0.05; done
[ -S "$WL_DIR/caldrise-test" ] || fail "weston did not start: $(cat "$WL_DIR/weston.log")"

# Each case gets the compositor's runtime folder (so the socket is found) with a lock folder of its own.
wayland_env() {
    fresh_env
    ln -s "$WL_DIR/caldrise-test" "$XDG_RUNTIME_DIR/caldrise-test"
    export WAYLAND_DISPLAY=caldrise-test
}

echo "case: the Wayland driver asked for: --window runs on the X display and says why"
wayland_env
SDL_VIDEODRIVER=wayland "$bin" --window 2>"$CASE_DIR/stderr" &
PID=$!
wait_window Lumenhall 30 >/dev/null || fail "no window on the X display; stderr: $(cat "$CASE_DIR/stderr")"
grep -q "The Wayland display could not be opened; using the X display $DISPLAY (XWayland) instead." \
    "$CASE_DIR/stderr" || fail "no message: $(cat "$CASE_DIR/stderr")"
kill -TERM "$PID"
wait_exit "$PID" 20 || fail "SIGTERM did not end the window"
[ "$RC" -eq 0 ] || fail "exit code $RC"

echo "case: the settings dialog does not crash either"
wayland_env
SDL_VIDEODRIVER=wayland "$bin" /c 2>"$CASE_DIR/stderr" &
PID=$!
alive_after "$PID" 4 || { wait "$PID"; fail "settings mode ended with $?: $(cat "$CASE_DIR/stderr")"; }
kill -KILL "$PID"; wait "$PID" 2>/dev/null

echo "case: only a Wayland display: a clear message and exit 0, no crash"
wayland_env
(unset DISPLAY; exec timeout 20 "$bin" --window 2>"$CASE_DIR/stderr"); rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc: $(cat "$CASE_DIR/stderr")"
grep -q "The Wayland display could not be opened, and there is no X display (DISPLAY) to use instead." \
    "$CASE_DIR/stderr" || fail "no message: $(cat "$CASE_DIR/stderr")"
echo "all cases passed"
