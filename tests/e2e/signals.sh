#!/usr/bin/env bash
# Quit signals and killed instances end to end: SIGTERM and SIGINT end every mode (the error box
# and the settings dialog included) within 2 s with 0, and an instance killed while its error box
# is up leaves neither the box nor its single-instance lock behind.
here=$(dirname "$0")
. "$here/lib.sh"
bin=$1
xwindow=$2
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY"

# The ids of the processes whose parent is $1.
children() {
    local stat line fields id
    for stat in /proc/[0-9]*/stat; do
        { read -r line <"$stat"; } 2>/dev/null || continue   # it may end meanwhile
        fields=(${line##*) })   # past the command name, which may hold blanks: state, parent, ...
        id=${stat#/proc/}
        [ "${fields[1]}" = "$1" ] && echo "${id%/stat}"
    done
}

# A process is gone once it no longer exists or is a zombie: it then holds no window and no file.
gone() {
    local state
    state=$(awk '{ sub(/^.*\) /, ""); print $1 }' "/proc/$1/stat" 2>/dev/null)
    [ -z "$state" ] || [ "$state" = Z ]
}

# A settings file the loader refuses: start-up ends in the error box.
mangle_settings() {
    mkdir -p "$XDG_CONFIG_HOME/lumenhall"
    printf 'REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\n' >"$XDG_CONFIG_HOME/lumenhall/HKEY_LOCAL_MACHINE.reg"
}

# Starts "$bin $*" and waits for its error box; PID and BOX (the box's process) are set.
start_boxed() {
    "$bin" "$@" 2>"$CASE_DIR/stderr" &
    PID=$!
    wait_window Lumenhall 20 >/dev/null || fail "$*: no error box"
    BOX=$(children "$PID" | head -n 1)
}

# Sends signal $1 to PID and expects the process to end within 2 s with 0; $2 names the case.
expect_quit() {
    local started=$(date +%s%N)
    kill -"$1" "$PID"
    wait_exit "$PID" 2 || fail "$2: still running 2 s after SIG$1"
    [ "$RC" -eq 0 ] || fail "$2: exit code $RC after SIG$1"
    echo "  $2: SIG$1 ended it in $((($(date +%s%N) - started) / 1000000)) ms"
}

# Waits until the box's window and its process are gone (the process may be the instance itself).
expect_no_box() {
    local i
    for ((i = 0; i < 40; i++)); do
        [ -z "$(find_window Lumenhall)" ] && { [ -z "${BOX:-}" ] || gone "$BOX"; } && return 0
        sleep 0.05
    done
    fail "$1: the error box outlived its instance"
}

xdotool mousemove 0 0

echo "case: SIGTERM and SIGINT end an instance whose error box is up, box and all"
for sig in TERM INT; do
    fresh_env
    mangle_settings
    start_boxed /s
    [ -n "$BOX" ] || fail "no process of the box found"
    expect_quit "$sig" "saver in its error box"
    expect_no_box "saver in its error box"
    grep -q "HKEY_LOCAL_MACHINE.reg, line 2" "$CASE_DIR/stderr" || fail "message: $(cat "$CASE_DIR/stderr")"

    fresh_env
    start_boxed /p abc
    expect_quit "$sig" "preview in its error box"
    expect_no_box "preview in its error box"
done

echo "case: a saver killed while its error box is up leaves no box and no lock; the next one runs"
fresh_env
mangle_settings
start_boxed /s
[ -n "$BOX" ] || fail "no process of the box found"
{ kill -KILL "$PID"; wait "$PID"; } 2>/dev/null   # no word from the shell on the kill
expect_no_box "killed saver"
rm "$XDG_CONFIG_HOME/lumenhall/HKEY_LOCAL_MACHINE.reg"
"$bin" /s 2>"$CASE_DIR/stderr" &
PID=$!
wait_window Lumenhall 20 >/dev/null || fail "the next saver showed no window (rc $(wait "$PID"; echo $?))"
alive_after "$PID" 1 || fail "the next saver ended at once: $(cat "$CASE_DIR/stderr")"
xdotool key a
wait_exit "$PID" 10 || fail "the next saver did not end on a key"
[ "$RC" -eq 0 ] || fail "exit code $RC"

echo "case: a preview killed while its error box is up leaves no box and no lock; the next one runs"
fresh_env
start_boxed /p abc
{ kill -KILL "$PID"; wait "$PID"; } 2>/dev/null   # no word from the shell on the kill
expect_no_box "killed preview"
make_host 200 120 255 255 255
"$bin" /p "$HOST" 2>"$CASE_DIR/stderr" &
PID=$!
wait_banner || fail "the next preview drew no banner ($BANNER pixels): $(cat "$CASE_DIR/stderr")"
alive_after "$PID" 0.5 || fail "the next preview ended by itself"
expect_quit TERM "the next preview"
drop_host

echo "case: SIGTERM and SIGINT end the settings dialog, which stores nothing"
for sig in TERM INT; do
    fresh_env
    "$bin" /c 2>"$CASE_DIR/stderr" &
    PID=$!
    wait_window "Caldrise Screensaver Settings" 20 >/dev/null || fail "no settings dialog appeared"
    expect_quit "$sig" "settings dialog"
    [ -z "$(find_window "Caldrise Screensaver Settings")" ] || fail "the dialog is still shown"
    [ ! -e "$XDG_CONFIG_HOME/lumenhall/HKEY_LOCAL_MACHINE.reg" ] || fail "the signal stored settings"
done

echo "case: SIGTERM and SIGINT end a saver run, as soon as its window shows and during the intro"
for sig in TERM INT; do
    for wait in 0 3; do
        fresh_env
        "$bin" /s 2>"$CASE_DIR/stderr" &
        PID=$!
        wait_window Lumenhall 20 >/dev/null || fail "no saver window appeared"
        sleep "$wait"
        kill -0 "$PID" 2>/dev/null || fail "the saver ended by itself: $(cat "$CASE_DIR/stderr")"
        expect_quit "$sig" "saver ${wait} s after its window showed"
        [ -z "$(find_window Lumenhall)" ] || fail "the saver's window is still shown"
    done
done

echo "signals: all cases passed"
