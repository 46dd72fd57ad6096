#!/usr/bin/env bash
# The Debian package as a user gets it: lint-clean, named as Debian names packages, a stripped
# Release build, the run-time GL packages in Depends, and the unpacked tree runs with its data
# folder found under /usr/share through the link beside the program.
here=$(dirname "$0")
. "$here/lib.sh"
debdir=$1
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY"
debs=("$debdir"/caldrise_*.deb)
[ -f "${debs[0]}" ] || fail "no package in $debdir (scripts/package makes it)"
[ ${#debs[@]} -eq 1 ] || fail "more than one package in $debdir"
deb=${debs[0]}

echo "case: the file is named package_version-revision_architecture.deb"
name=$(basename "$deb")
expected="$(dpkg-deb -f "$deb" Package)_$(dpkg-deb -f "$deb" Version)_$(dpkg-deb -f "$deb" Architecture).deb"
[ "$name" = "$expected" ] || fail "file is $name, Debian would name it $expected"

fresh_env
echo "case: lintian reports no error and no warning"
lintian --fail-on error,warning "$deb" >"$CASE_DIR/lintian" 2>&1
rc=$?
grep -v 'running with root privileges' "$CASE_DIR/lintian"
[ "$rc" -eq 0 ] || fail "lintian exit code $rc"
! grep -q '^[EW]: ' "$CASE_DIR/lintian" || fail "lintian reported errors or warnings"

echo "case: Depends names the GL packages the program opens at run time"
depends=$(dpkg-deb -f "$deb" Depends)
for p in libgl1 libgl1-mesa-dri libsdl2-2.0-0 libgtk-3-0 libjpeg62-turbo libglu1-mesa; do
    grep -Eq "(^|[ ,|])$p([ ,(]|$)" <<<"$depends" || fail "Depends lacks $p: $depends"
done

root="$CASE_DIR/root"
dpkg-deb -x "$deb" "$root"

echo "case: the program is a stripped Release build"
exe="$root/usr/lib/caldrise/caldrise"
[ -x "$exe" ] || fail "no program at /usr/lib/caldrise/caldrise"
if readelf -S "$exe" | grep -Eq '\.(symtab|debug_info)'; then fail "the program is not stripped"; fi

echo "case: the manual, the changelog, the copyright and the screensaver entries are in place"
for f in usr/share/man/man6/caldrise.6.gz usr/share/doc/caldrise/changelog.Debian.gz \
         usr/share/doc/caldrise/copyright usr/share/applications/screensavers/caldrise.desktop \
         usr/share/xscreensaver/config/caldrise.xml; do
    [ -s "$root/$f" ] || fail "missing /$f"
done
desktop-file-validate "$root/usr/share/applications/screensavers/caldrise.desktop" \
    || fail "the desktop entry is not valid"

echo "case: the data lives under /usr/share and the unpacked program finds it through its link"
for f in Caldrise.dat logo.dat caldrise.str; do
    [ -s "$root/usr/share/caldrise/Caldrise/$f" ] || fail "missing /usr/share/caldrise/Caldrise/$f"
done
[ -L "$root/usr/lib/caldrise/Caldrise" ] || fail "/usr/lib/caldrise/Caldrise is not a link"
"$root/usr/bin/caldrise" --window 2>"$CASE_DIR/stderr" &
PID=$!
wait_window Lumenhall 20 >/dev/null || fail "no window appeared; stderr: $(cat "$CASE_DIR/stderr")"
cwd=$(readlink -f "/proc/$PID/cwd")
[ "$cwd" = "$(readlink -f "$root/usr/share/caldrise/Caldrise")" ] \
    || fail "the program runs in $cwd, not in its data folder"
alive_after "$PID" 3 || fail "the program ended on its own; stderr: $(cat "$CASE_DIR/stderr")"
kill -TERM "$PID"
wait_exit "$PID" 10 || fail "SIGTERM did not end the program"
[ "$RC" -eq 0 ] || fail "exit code $RC after SIGTERM"
echo "all cases passed"
