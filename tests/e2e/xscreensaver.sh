#!/usr/bin/env bash
# The hack under the real xscreensaver daemon: activated and deactivated again and again, at
# different moments of its run. On deactivation xscreensaver sends SIGTERM and destroys the window
# at about the same time; every run must end with 0, without an X error, and leave nothing behind.
here=$(dirname "$0")
. "$here/lib.sh"
bin=$1
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY"
command -v xscreensaver >/dev/null && command -v xscreensaver-command >/dev/null ||
    fail "xscreensaver is not installed (scripts/setup installs it)"

fresh_env
chmod 755 "$CASE_DIR"
home=$CASE_DIR/home runs=$CASE_DIR/runs
mkdir -p "$home/run" "$home/config" "$runs" "$CASE_DIR/bin" "$CASE_DIR/prog"
chmod 700 "$home/run"

# The program and its data folder, copied where the daemon's user can read them whatever the
# permissions of the build folder.
cp "$bin" "$CASE_DIR/prog/caldrise"
cp -r "$(dirname "$bin")/Caldrise" "$CASE_DIR/prog/"

# "caldrise" on the daemon's PATH runs the real program, passes SIGTERM on to it and notes its pid,
# its exit code and its stderr, none of which xscreensaver keeps (its helper that runs the hacks
# exits right after killing them).
cat >"$CASE_DIR/bin/caldrise" <<'EOF'
#!/usr/bin/env bash
termed=0
trap 'termed=1; kill -TERM "$child" 2>/dev/null' TERM
"$CALDRISE_REAL" "$@" 2>>"$CALDRISE_RUNS/stderr" &
child=$!
echo "$child" >>"$CALDRISE_RUNS/started"
wait "$child"; rc=$?
[ "$termed" = 1 ] && { wait "$child"; rc=$?; }
echo "$rc" >>"$CALDRISE_RUNS/exits"
EOF
chmod 755 "$CASE_DIR/bin/caldrise"

# Only this program, in a GL visual; no lock, no fading, no splash; it never blanks by itself
# between the cycles (each deactivation counts as activity).
cat >"$home/.xscreensaver" <<'EOF'
timeout:	0:01:00
cycle:		0:00:00
lock:		False
lockTimeout:	0:00:00
fade:		False
unfade:		False
splash:		False
dpmsEnabled:	False
mode:		one
selected:	0
programs:	GL: caldrise --root \n\

EOF

# xscreensaver refuses to run hacks as root: then it runs as nobody.
if [ "$(id -u)" -eq 0 ]; then
    chown -R "$(id -u nobody):$(id -g nobody)" "$home" "$runs"
    as_user() { setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups "$@"; }
else
    as_user() { "$@"; }
fi
daemon_env=(env -i HOME="$home" DISPLAY="$DISPLAY" PATH="$CASE_DIR/bin:/usr/bin:/bin" LANG=C
    LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$home/run"
    XDG_CONFIG_HOME="$home/config" CALDRISE_REAL="$CASE_DIR/prog/caldrise" CALDRISE_RUNS="$runs")
command_() { as_user env -i HOME="$home" DISPLAY="$DISPLAY" xscreensaver-command "$@" >/dev/null 2>&1; }
log=$home/xscreensaver.log
as_user touch "$log"
count() { [ -f "$1" ] && wc -l <"$1" || echo 0; }

as_user "${daemon_env[@]}" xscreensaver --no-splash --log "$log" >"$CASE_DIR/daemon.out" 2>&1 &
DAEMON=$!
stop_daemon() {
    command_ -exit
    wait_exit "$DAEMON" 10 || { kill "$DAEMON" 2>/dev/null; wait "$DAEMON" 2>/dev/null; }
}
trap 'stop_daemon; kill $(jobs -p) 2>/dev/null; rm -rf "$CASE_DIR/prog"' EXIT
for i in $(seq 100); do command_ -time && break; sleep 0.1; done
command_ -time || fail "the daemon did not start: $(cat "$CASE_DIR/daemon.out" "$log")"

# Whether process $1 has its SIGTERM handler (bit 15 of the caught signals): from then on SIGTERM
# asks the program to end rather than killing it.
catches_term() {
    [ "$(readlink "/proc/$1/exe")" = "$(readlink -f "$CASE_DIR/prog/caldrise")" ] || return 1   # not a shell still to exec it
    [ $((0x$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0) & 0x4000)) -ne 0 ]
}

# Seconds the show runs before each deactivation, counted from its SIGTERM handler: 0 falls in the
# set-up (window, GL context, qualification), the others in the intro's frames.
delays=(0 0.3 0.7 1 1.5 2 2.5 3 4 0.1 0.5 2)
echo "case: ${#delays[@]} activations and deactivations end every run with 0 and without an X error"
for n in "${!delays[@]}"; do
    before=$(count "$runs/started")
    command_ -activate || fail "cycle $n: -activate failed"
    for i in $(seq 300); do [ "$(count "$runs/started")" -gt "$before" ] && break; sleep 0.1; done
    [ "$(count "$runs/started")" -gt "$before" ] || fail "cycle $n: the hack did not start: $(tail -20 "$log")"
    pid=$(tail -1 "$runs/started")
    for i in $(seq 300); do catches_term "$pid" && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
    kill -0 "$pid" 2>/dev/null || fail "cycle $n: the hack ended by itself: $(cat "$runs/stderr")"
    sleep "${delays[$n]}"
    command_ -deactivate || fail "cycle $n: -deactivate failed"
    for i in $(seq 200); do [ "$(count "$runs/exits")" -gt "$before" ] && break; sleep 0.1; done
    [ "$(count "$runs/exits")" -gt "$before" ] || fail "cycle $n: the hack did not end after deactivation"
    rc=$(tail -1 "$runs/exits")
    [ "$rc" -eq 0 ] || fail "cycle $n (${delays[$n]} s): exit code $rc: $(cat "$runs/stderr")"
done

grep -E "X Error|BadDrawable|BadWindow|BadMatch" "$log" "$runs/stderr" && fail "an X error was reported"
grep -E "caldrise.*(abnormally|unexpectedly|mysterious)" "$log" && fail "the daemon saw a run end badly"
[ "$(count "$runs/exits")" -eq "${#delays[@]}" ] || fail "$(count "$runs/exits") runs for ${#delays[@]} activations"
stop_daemon
while read -r pid; do
    kill -0 "$pid" 2>/dev/null && fail "a hack (pid $pid) is still running"
done <"$runs/started"
[ -z "$(pgrep -f "$CASE_DIR/")" ] || fail "processes left: $(pgrep -af "$CASE_DIR/")"

echo "xscreensaver: all cases passed"
