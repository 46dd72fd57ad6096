#!/usr/bin/env bash
# The Windows build end to end under Wine on the X display of $DISPLAY: saver mode with the intro
# and the scene, the single-instance guard, settings mode and its registry values, the preview in
# a window of another program, and the installer.
#   e2e.sh <build folder> <wine-run> <xwindow> <case>...
# (cases: saver settings dialog_controls preview installer; session_end needs a server with several modes)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../e2e/lib.sh"
build=$1
run=$2
xwindow=$3
shift 3
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY"
scr="$build/Caldrise.scr"
probe="$build/caldrise-probe.exe"
# Wine's view of a path of this machine.
winpath() { echo "Z:${1//\//\\}"; }
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"

read -r width height < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')

# Starts the saver until it qualifies: the machine's graphics speed is measured at every start,
# and a start on a machine busy with other work may measure too little. Sets PID and WIN.
start_saver() {
    local attempt
    for attempt in 1 2 3 4 5; do
        fresh_env
        export LUMENHALL_STATUS_LOG; LUMENHALL_STATUS_LOG=$(winpath "$CASE_DIR/status.log")
        # DirectSound on ALSA's null device: the show runs with its sound, no card needed.
        export ALSA_CONFIG_PATH="$here/alsa-null.conf"
        xdotool mousemove 0 0
        "$run" "$scr" /s 2>"$CASE_DIR/stderr" &
        PID=$!
        WIN=$(wait_window Lumenhall 60) || fail "no saver window appeared: $(cat "$CASE_DIR/stderr")"
        # Keys go to the X focus, which stands where the programs before us left it (nowhere,
        # once the window that had it is gone); with no window manager to hand it to the saver's
        # window, the test does.
        xdotool windowfocus --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
        local i
        for ((i = 0; i < 600; i++)); do
            [ -s "$CASE_DIR/status.log" ] && break
            sleep 0.1
        done
        if tail -n 1 "$CASE_DIR/status.log" | tr -d '\r' | grep -q '^K Triangles/sec [0-9]*$'; then return 0; fi
        grep -q 'Graphics performance test failed' "$CASE_DIR/status.log" ||
            fail "the saver did not qualify: $(cat "$CASE_DIR/status.log")"
        echo "attempt $attempt measured $(grep Triangles "$CASE_DIR/status.log"): the machine is busy, again"
        xdotool key a
        wait_exit "$PID" 20 || kill "$PID"
        sleep 5
    done
    fail "five starts measured too little graphics speed"
}

case_saver() {
    echo "case: the saver qualifies, shows the intro, then the scene and its caption, and a key ends it"
    start_saver
    local started; started=$(date +%s)
    size=$(xwininfo -id "$WIN" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    [ "$size" = "${width}x$height" ] || fail "the saver window is $size on a ${width}x$height screen"
    # The logo of the intro in the middle of the screen.
    local lit=0 i
    for ((i = 0; i < 20; i++)); do
        lit=$("$xwindow" differ "$WIN" $((width / 4)) $((height / 4)) $((width / 2)) $((height / 2)) 0 0 0)
        [ "$lit" -gt 1000 ] && break
        sleep 0.5
    done
    [ "$lit" -gt 1000 ] || fail "the intro's logo does not show ($lit lit pixels in the middle)"

    echo "case: a second saver exits at once"
    local second=$((SECONDS))
    "$run" "$scr" /s; RC=$?
    [ "$RC" -eq 0 ] || fail "second saver exit code $RC"
    [ $((SECONDS - second)) -lt 15 ] || fail "the second saver took $((SECONDS - second)) s"
    count=$(xwininfo -root -children | grep -c '"Lumenhall[",]')
    [ "$count" -eq 1 ] || fail "$count saver windows"

    echo "the second saver ended $((SECONDS - second)) s after its start"
    # The caption's line: at the start of the scene (the intro takes about 12 s) nothing reaches it;
    # the scene's first caption types there from its clock 5, about 17 s into the scene.
    local strip_y=$((height - height * 10 / 100)) strip_h=$((height * 8 / 100)) typed=0
    local wait=$((16 - ($(date +%s) - started)))
    [ "$wait" -gt 0 ] && sleep "$wait"
    local dark; dark=$("$xwindow" differ "$WIN" 0 "$strip_y" $((width / 3)) "$strip_h" 0 0 0)
    [ "$dark" -eq 0 ] || fail "the caption strip is lit at the start of the scene ($dark pixels)"
    for ((i = 0; i < 90; i++)); do
        typed=$("$xwindow" differ "$WIN" 0 "$strip_y" $((width / 3)) "$strip_h" 0 0 0)
        [ "$typed" -gt 200 ] && break
        sleep 1
    done
    [ "$typed" -gt 200 ] || fail "no caption typed by $(($(date +%s) - started)) s ($typed lit pixels)"
    echo "caption typing $(($(date +%s) - started)) s after qualifying"
    lit=$("$xwindow" differ "$WIN" 0 0 "$width" "$height" 0 0 0)
    [ "$lit" -gt 2000 ] || fail "the scene is dark ($lit lit pixels)"
    kill -0 "$PID" 2>/dev/null || fail "the saver ended by itself: $(cat "$CASE_DIR/stderr")"
    xdotool key a
    wait_exit "$PID" 20 || fail "a key press did not end the saver"
    [ "$RC" -eq 0 ] || fail "exit code $RC after a key press"
    [ ! -s "$CASE_DIR/stderr" ] || fail "the saver complained: $(cat "$CASE_DIR/stderr")"
    unset ALSA_CONFIG_PATH
}

query() { "$run" reg query 'HKCU\Software\Harvelle\Caldrise' 2>/dev/null | tr -d '\r'; }
caption="Caldrise Screensaver Settings"

start_dialog() {
    "$run" "$scr" /c 2>"$CASE_DIR/stderr" &
    PID=$!
    WIN=$(wait_window "$caption" 60) || fail "no settings dialog appeared: $(cat "$CASE_DIR/stderr")"
    xdotool windowfocus --sync "$WIN" 2>/dev/null || xdotool windowfocus "$WIN"
    sleep 1
}

case_settings() {
    local i
    echo "case: OK in the settings dialog writes the three values under the current user"
    fresh_env
    "$run" reg delete 'HKCU\Software\Harvelle' /f >/dev/null 2>&1
    start_dialog
    xdotool key --clearmodifiers Return
    wait_exit "$PID" 20 || fail "OK did not end the dialog"
    [ "$RC" -eq 0 ] || fail "exit code $RC"
    local values; values=$(query)
    grep -Eq '^ +resolution +REG_DWORD +0x[0-9a-f]+$' <<<"$values" || fail "resolution: $values"
    grep -Eq '^ +sound +REG_DWORD +0x1$' <<<"$values" || fail "sound: $values"
    grep -Eq '^ +customize +REG_SZ' <<<"$values" || fail "customize: $values"

    echo "case: unticking Enable Sound writes 0, and the next start shows it unticked"
    start_dialog
    xdotool key --clearmodifiers alt+e
    xdotool key --clearmodifiers Return
    wait_exit "$PID" 20 || fail "OK did not end the dialog"
    grep -Eq '^ +sound +REG_DWORD +0x0$' <<<"$(query)" || fail "sound: $(query)"
    start_dialog
    xdotool key --clearmodifiers alt+e   # ticks it again
    xdotool key --clearmodifiers Return
    wait_exit "$PID" 20 || fail "OK did not end the dialog"
    grep -Eq '^ +sound +REG_DWORD +0x1$' <<<"$(query)" || fail "the stored 0 was not shown: $(query)"

    echo "case: the maker's link opens the address through the shell's open verb and closes the dialog"
    # Wine hands the shell's opening of a web address to the desktop's xdg-open, found on the PATH.
    mkdir -p "$CASE_DIR/bin"
    printf '#!/bin/sh\necho "$@" >"%s/opened"\n' "$CASE_DIR" >"$CASE_DIR/bin/xdg-open"
    chmod +x "$CASE_DIR/bin/xdg-open"
    PATH="$CASE_DIR/bin:$PATH" start_dialog
    local x y w h
    read -r x y w h < <(xwininfo -id "$WIN" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
    xdotool mousemove $((x + w / 2)) $((y + h - 22)) click 1   # the link runs along the bottom edge
    wait_exit "$PID" 20 || fail "the link did not close the dialog"
    [ "$RC" -eq 0 ] || fail "exit code $RC"
    for ((i = 0; i < 100; i++)); do
        [ -s "$CASE_DIR/opened" ] && break
        sleep 0.2
    done
    grep -q '^https://www.harvelle.example/' "$CASE_DIR/opened" 2>/dev/null || fail "the address was not opened"

    echo "case: a failed write shows the error box and keeps the dialog"
    "$run" reg delete 'HKCU\Software\Harvelle' /f >/dev/null 2>&1
    # Under a volatile key the registry refuses to create a lasting one.
    "$run" "$probe" volatile 'Software\Harvelle' || fail "could not make the volatile key"
    start_dialog
    xdotool key --clearmodifiers Return
    local box
    for ((i = 0; i < 100; i++)); do
        box=$(xwininfo -root -children | awk '/"Lumenhall": / {print $1; exit}')
        [ -n "$box" ] && break
        sleep 0.2
    done
    [ -n "$box" ] || fail "no error box appeared"
    grep -q "Failed to set data for 'resolution'" "$CASE_DIR/stderr" || fail "the message: $(cat "$CASE_DIR/stderr")"
    xdotool key --clearmodifiers Return   # closes the box
    alive_after "$PID" 2 || fail "the dialog closed after the failed store"
    [ -n "$(find_window "$caption")" ] || fail "the dialog is gone"
    "$xwindow" close "$WIN"
    wait_exit "$PID" 20 || fail "the close box did not end the dialog"
    "$run" reg delete 'HKCU\Software\Harvelle' /f >/dev/null 2>&1

    echo "case: the end of the session ends the dialog with 0, storing nothing"
    start_dialog
    local hwnd answer attempt
    for attempt in 1 2 3; do
        hwnd=$("$run" "$probe" find "$caption" | tr -d '\r') || fail "the probe does not see the dialog"
        answer=$("$run" "$probe" end-session "$hwnd" | tr -d '\r')
        # A handle found while the last case's dialog was still on its way out is gone by now.
        [ "$answer" = gone ] || break
        sleep 1
    done
    [ "$answer" = "may end" ] || fail "the dialog held the session up (the probe said: ${answer:-nothing})"
    wait_exit "$PID" 10 || fail "the end of the session did not end the dialog"
    [ "$RC" -eq 0 ] || fail "exit code $RC"
    if "$run" reg query 'HKCU\Software\Harvelle\Caldrise' >/dev/null 2>&1; then
        fail "the end of the session stored: $(query)"
    fi
}

# The dialog's controls by their ids, as the probe reaches them.
kRes=101 kSound=102 kCustom=103 kDefault=104 kOk=1

# Starts settings mode of the program $1 and sets PID and HWND (the dialog's Windows handle).
start_dialog_of() {
    "$run" "$1" /c 2>"$CASE_DIR/stderr" &
    PID=$!
    wait_window "$caption" 60 >/dev/null || fail "no settings dialog appeared: $(cat "$CASE_DIR/stderr")"
    HWND=$("$run" "$probe" find "$caption" | tr -d '\r') || fail "the probe does not see the dialog"
}
control() { "$run" "$probe" control "$HWND" "$@" | tr -d '\r'; }
value() { query | sed -n "s/^    $1    [A-Z_]*    //p"; }   # reg's columns are four blanks apart

case_dialog_controls() {
    local custom="$build/caldrise-customize.exe"
    local defaults='// defaults|speed 2|a,b|name "Orvik"'
    local defaults_stored='"// defaults","speed 2","a,b","name ""Orvik"""'
    echo "case: a module with a customize box: it shows the defaults on a fresh machine, OK stores the typed lines"
    fresh_env
    "$run" reg delete 'HKCU\Software\Harvelle' /f >/dev/null 2>&1
    start_dialog_of "$custom"
    [ "$(control $kCustom visible)" = 1 ] && [ "$(control $kDefault visible)" = 1 ] || fail "the customize box is hidden"
    [ "$(control $kCustom get)" = "$defaults" ] || fail "the box shows: $(control $kCustom get)"
    control $kCustom text 'one|two words|x,y|' || fail "could not type into the box"
    control $kOk click || fail "could not click OK"
    wait_exit "$PID" 20 || fail "OK did not end the dialog"
    [ "$RC" -eq 0 ] || fail "exit code $RC"
    # Comma text: blanks and commas quoted, the last, empty line as it is.
    [ "$(value customize)" = 'one,"two words","x,y",' ] || fail "customize: $(query)"

    echo "case: the stored lines come back; Default, a list item and the sound box are stored by OK"
    start_dialog_of "$custom"
    [ "$(control $kCustom get)" = 'one|two words|x,y|' ] || fail "the box shows: $(control $kCustom get)"
    control $kDefault click || fail "could not click Default"
    [ "$(control $kCustom get)" = "$defaults" ] || fail "Default gave: $(control $kCustom get)"
    kill -0 "$PID" 2>/dev/null || fail "Default closed the dialog"
    control $kRes select 0 || fail "could not select the desktop resolution"
    [ "$(control $kSound checked)" = 1 ] || fail "the sound box is not ticked"
    control $kSound click || fail "could not click the sound box"
    [ "$(control $kSound checked)" = 0 ] || fail "the click did not untick the sound box"
    control $kOk click || fail "could not click OK"
    wait_exit "$PID" 20 || fail "OK did not end the dialog"
    [ "$(value resolution)" = 0x0 ] || fail "resolution: $(query)"
    [ "$(value sound)" = 0x0 ] || fail "sound: $(query)"
    [ "$(value customize)" = "$defaults_stored" ] || fail "customize: $(query)"

    echo "case: Escape closes the dialog and stores nothing of what was changed"
    start_dialog_of "$custom"
    control $kCustom text 'dropped' || fail "could not type into the box"
    xdotool key --clearmodifiers Escape
    wait_exit "$PID" 20 || fail "Escape did not end the dialog"
    [ "$RC" -eq 0 ] || fail "exit code $RC"
    [ "$(value customize)" = "$defaults_stored" ] || fail "customize: $(query)"

    echo "case: this product hides the box and Default, and OK keeps the stored lines it does not show"
    "$run" reg add 'HKCU\Software\Harvelle\Caldrise' /v customize /t REG_SZ /d '"a b",c' /f >/dev/null 2>&1 ||
        fail "could not store the lines"
    start_dialog_of "$scr"
    [ "$(control $kCustom visible)" = 0 ] && [ "$(control $kDefault visible)" = 0 ] || fail "the customize box shows"
    control $kOk click || fail "could not click OK"
    wait_exit "$PID" 20 || fail "OK did not end the dialog"
    [ "$(value customize)" = '"a b",c' ] || fail "customize: $(query)"
    "$run" reg delete 'HKCU\Software\Harvelle' /f >/dev/null 2>&1
}

case_preview() {
    echo "case: the preview draws the banner at (5, 20) of another program's window and ends with it"
    fresh_env
    local handle_file="$CASE_DIR/host.txt"
    "$run" "$probe" host "$(winpath "$handle_file")" 15 &
    local host=$!
    local i
    for ((i = 0; i < 300; i++)); do
        [ -s "$handle_file" ] && break
        sleep 0.1
    done
    [ -s "$handle_file" ] || fail "the host window was not made"
    local hwnd; hwnd=$(tr -d '\r\n' <"$handle_file")
    local xhost; xhost=$(wait_window "Preview host" 20) || fail "the host window does not show"
    "$run" "$scr" /p "$hwnd" 2>"$CASE_DIR/stderr" &
    PID=$!
    local banner=0 outside=0
    for ((i = 0; i < 60; i++)); do
        banner=$("$xwindow" differ "$xhost" 5 20 140 70 0 0 0)
        [ "$banner" -gt 2000 ] && break
        sleep 0.5
    done
    [ "$banner" -gt 2000 ] || fail "no banner in the host window ($banner lit pixels)"
    outside=$("$xwindow" differ "$xhost" 0 0 320 19 0 0 0)
    [ "$outside" -eq 0 ] || fail "$outside pixels lit above the banner's place"
    kill -0 "$PID" 2>/dev/null || fail "the preview ended while its window exists"
    wait "$host"   # the host destroys its window when its time is up
    wait_exit "$PID" 20 || fail "the preview outlived its window"
    [ "$RC" -eq 0 ] || fail "preview exit code $RC"
}

case_installer() {
    echo "case: the installer runs silently and puts the saver and its data where the system looks"
    fresh_env
    local system32="$WINEPREFIX/drive_c/windows/system32"
    local folder="$WINEPREFIX/drive_c/Program Files/Caldrise"
    "$run" "$build/CaldriseSetup.exe" /S || fail "the installer failed"
    local f
    cmp -s "$system32/Caldrise.scr" "$build/package/Caldrise.scr" || fail "Caldrise.scr is not installed in the system folder"
    for f in Caldrise/Caldrise.dat Caldrise/logo.dat Caldrise/caldrise.str; do
        cmp -s "$system32/$f" "$build/$f" || fail "$f is not installed in the system folder"
    done
    [ -f "$folder/Uninstall.exe" ] || fail "no uninstaller in $folder"
    "$run" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Caldrise' /v UninstallString \
        >/dev/null 2>&1 || fail "no entry among the installed programs"

    echo "case: the installed saver finds its data folder (the preview draws from the system folder)"
    local handle_file="$CASE_DIR/host.txt"
    "$run" "$probe" host "$(winpath "$handle_file")" 8 &
    local host=$! i
    for ((i = 0; i < 300; i++)); do
        [ -s "$handle_file" ] && break
        sleep 0.1
    done
    "$run" 'C:\windows\system32\Caldrise.scr' /p "$(tr -d '\r\n' <"$handle_file")" 2>"$CASE_DIR/stderr" &
    PID=$!
    wait "$host"
    wait_exit "$PID" 20 || fail "the installed preview did not end with its window"
    [ ! -s "$CASE_DIR/stderr" ] || fail "the installed saver complained: $(cat "$CASE_DIR/stderr")"

    echo "case: the uninstaller removes them again"
    # It copies itself elsewhere and runs from there, so wait for its work rather than for it.
    "$run" "$folder/Uninstall.exe" /S || fail "the uninstaller failed"
    for ((i = 0; i < 100; i++)); do
        [ ! -e "$system32/Caldrise.scr" ] && [ ! -e "$system32/Caldrise" ] && [ ! -e "$folder" ] && break
        sleep 0.2
    done
    [ ! -e "$system32/Caldrise.scr" ] || fail "Caldrise.scr is still installed"
    [ ! -e "$system32/Caldrise" ] || fail "the data folder is still installed"
    [ ! -e "$folder" ] || fail "the install folder is left: $(ls "$folder")"
    if "$run" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Caldrise' >/dev/null 2>&1; then
        fail "the entry among the installed programs is left"
    fi
}

# The mode of the X screen, as xrandr reports it: "1280x1024".
screen_mode() { xrandr 2>/dev/null | sed -n 's/^Screen 0:.* current \([0-9]*\) x \([0-9]*\),.*/\1x\2/p'; }

# Runs on a server with several modes (Xorg's dummy driver): the saver changes to the stored mode
# for the show, and the system's quit requests must put the desktop's mode back.
case_session_end() {
    local desktop; desktop=$(screen_mode)
    echo "case: the saver in a mode of its own; the desktop is $desktop"
    fresh_env
    "$run" reg delete 'HKCU\Software\Harvelle' /f >/dev/null 2>&1
    # OK on a fresh machine stores the 800 x 600 x 32 item, which saver mode then switches to.
    start_dialog
    xdotool key --clearmodifiers Return
    wait_exit "$PID" 20 || fail "OK did not end the dialog"
    local how
    # The system's two notices of log-off sent by a program of ours, WM_CLOSE, and Wine's own end
    # of the session (which ends whatever is left after its notices, leaving the mode as it was).
    for how in end-session close wineboot; do
        echo "case: $how: the saver restores the desktop's mode and ends with 0"
        start_saver
        local during; during=$(screen_mode)
        [ "$during" = 800x600 ] || fail "the show runs in $during, not in the stored 800x600"
        if [ "$how" = wineboot ]; then
            "$run" wineboot --end-session || fail "wineboot --end-session failed"
        else
            local hwnd; hwnd=$("$run" "$probe" find Lumenhall | tr -d '\r') || fail "the probe does not see the saver"
            local answer; answer=$("$run" "$probe" "$how" "$hwnd" | tr -d '\r') || fail "$how could not reach the saver"
            [ "$how" = close ] || [ "$answer" = "may end" ] || fail "the saver answered '$answer' to the end of the session"
        fi
        wait_exit "$PID" 10 || fail "$how did not end the saver"
        [ "$RC" -eq 0 ] || fail "exit code $RC after $how"
        [ "$(screen_mode)" = "$desktop" ] || fail "the screen was left in $(screen_mode) after $how"
        [ ! -s "$CASE_DIR/stderr" ] || fail "the saver complained: $(cat "$CASE_DIR/stderr")"
    done
    unset ALSA_CONFIG_PATH
    "$run" reg delete 'HKCU\Software\Harvelle' /f >/dev/null 2>&1
}

for c in "$@"; do "case_$c" || fail "no case $c"; done
echo "windows e2e: all cases passed"
