#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks the installed tree:
# every file at its place, the program's RUNPATH relative to itself, and the
# installed program starting offscreen with the simulated board, loading the
# installed port library and switching all 13 latches off through it.
set -uo pipefail

build_dir='' config='' bindir=bin libdir=lib datadir=share mandir=share/man docdir=share/doc/lpt-channels expect_help=1
readelf=readelf
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_dir=$2 ;;
    --config) config=$2 ;;
    --bindir) bindir=$2 ;;
    --libdir) libdir=$2 ;;
    --datadir) datadir=$2 ;;
    --mandir) mandir=$2 ;;
    --docdir) docdir=$2 ;;
    --expect-help) expect_help=$2 ;;
    --readelf) readelf=$2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift 2
done
[ -n "$build_dir" ] || { echo "--build-dir is needed" >&2; exit 2; }

failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    failures=$((failures + 1))
  fi
}

work=$(mktemp -d "${TMPDIR:-/tmp}/lpt-install.XXXXXX")
program_pid=''
cleanup() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill -KILL "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
prefix=$(realpath "$work")/prefix

install_args=(--install "$build_dir" --prefix "$prefix" --strip)
[ -n "$config" ] && install_args+=(--config "$config")
if ! cmake "${install_args[@]}" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL cmake --install"
  exit 1
fi
echo "ok   cmake --install --strip into $prefix"

program=$prefix/$bindir/lpt-channels
window=$prefix/$libdir/lpt-channels/lpt-channels-window
devices=$prefix/$libdir/lpt-channels/lpt-channels-devices
library=$prefix/$libdir/lpt-channels/libinpout32.so
check "program $bindir/lpt-channels is executable" test -x "$program"
check "the window's program $libdir/lpt-channels/lpt-channels-window is executable" test -x "$window"
check "the devices' program $libdir/lpt-channels/lpt-channels-devices is executable" test -x "$devices"
check "nothing of ours but the command in $bindir" test "$(ls "$prefix/$bindir")" = lpt-channels
check "port library in the private $libdir/lpt-channels/libinpout32.so" test -f "$library"
check "nothing of ours in the public $libdir" test -z "$(find "$prefix/$libdir" -maxdepth 1 -type f)"
if [ "$expect_help" = 1 ]; then
  check "help file $datadir/lpt-channels/help.chm" test -s "$prefix/$datadir/lpt-channels/help.chm"
  check "no help file in $bindir" test ! -e "$prefix/$bindir/help.chm"
fi
# The window looks for the installed help file from its own folder.
help_from_window=$(realpath -m --relative-to="$prefix/$libdir/lpt-channels" "$prefix/$datadir/lpt-channels")
check "the window names $help_from_window as its help folder" \
  grep -qaF "$help_from_window" "$window"
# --strip: no debugging sections left in what was installed.
for elf in "$program" "$window" "$devices" "$library"; do
  check "stripped: ${elf#"$prefix"/}" test -z "$("$readelf" -S "$elf" | grep -E '\.debug_|\.symtab')"
done
# What only the Debian package holds stays out of a plain install.
check "no lintian overrides in $datadir/lintian" test ! -e "$prefix/$datadir/lintian"
check "no changelog.Debian.gz in $docdir" test ! -e "$prefix/$docdir/changelog.Debian.gz"
check "the copyright file in $docdir" test -s "$prefix/$docdir/copyright"
for example in pair chain siblings cycle wave-104; do
  check "example $docdir/examples/$example.lpt" test -s "$prefix/$docdir/examples/$example.lpt"
done
desktop=$prefix/$datadir/applications/lpt-channels.desktop
mime=$prefix/$datadir/mime/packages/lpt-channels.xml
icon=$prefix/$datadir/icons/hicolor/scalable/apps/lpt-channels.svg
check "menu entry $datadir/applications/lpt-channels.desktop" test -f "$desktop"
check "file type $datadir/mime/packages/lpt-channels.xml" test -f "$mime"
check "icon $datadir/icons/hicolor/scalable/apps/lpt-channels.svg" test -s "$icon"
# The pieces name each other: the entry starts the program by name with its
# icon and claims the type that the MIME package defines.
check "menu entry starts lpt-channels" grep -qx 'Exec=lpt-channels %f' "$desktop"
check "menu entry uses the installed icon" grep -qx 'Icon=lpt-channels' "$desktop"
mime_type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$mime")
check "menu entry claims the MIME type $mime_type" grep -qx "MimeType=$mime_type;" "$desktop"
check "MIME package matches *.lpt" grep -q '<glob pattern="\*.lpt"/>' "$mime"

# The manual page where man finds it, and one that renders without a warning.
manpage=$prefix/$mandir/man1/lpt-channels.1.gz
check "manual page $mandir/man1/lpt-channels.1.gz, compressed" gzip -t "$manpage"
check "man lpt-channels finds the installed page" \
  test "$(MANPATH="$prefix/$mandir" man -w lpt-channels 2>/dev/null)" = "$manpage"
check "the page's name line" grep -q 'lpt-channels - управление каналами' \
  <<<"$(MANPATH="$prefix/$mandir" MANWIDTH=200 man lpt-channels 2>/dev/null)"
check "the page renders without warnings" test -z "$(zcat "$manpage" | groff -k -man -Tutf8 -ww -z 2>&1)"

# The systemd user units start the installed program; the live unit and
# the scheduled one switch the same outputs off after the run.
units=$prefix/lib/systemd/user
unit_lines() { sed -n "s/^$2=//p" "$units/$1"; }
check "live unit lib/systemd/user/lpt-channels-live.service plays the project live" \
  test "$(unit_lines lpt-channels-live.service ExecStart)" = \
  "$program --run \${LPT_PROJECT} --live --cycle --quiet \$LPT_OUTPUT_OPTIONS \$LPT_MQTT_OPTIONS"
check "scheduled unit lib/systemd/user/lpt-channels-run@.service plays its instance's project" \
  test "$(unit_lines lpt-channels-run@.service ExecStart)" = \
  "$program --run %E/lpt-channels/%i.lpt --live --quiet \$LPT_OUTPUT_OPTIONS \$LPT_MQTT_OPTIONS"
for unit in lpt-channels-live.service lpt-channels-run@.service; do
  check "$unit switches the run's outputs off after it" \
    test "$(unit_lines $unit ExecStopPost)" = "$program --all-off --retry 30 \$LPT_OUTPUT_OPTIONS"
  check "$unit is Type=notify with a watchdog" \
    test "$(unit_lines $unit Type) $(unit_lines $unit WatchdogSec)" = "notify 10"
done
check "all-off unit lib/systemd/user/lpt-channels-all-off.service starts the installed program" \
  test "$(unit_lines lpt-channels-all-off.service ExecStart)" = "$program --all-off \$LPT_OUTPUT_OPTIONS"
check "timer lib/systemd/user/lpt-channels-run@.timer: on the second, nothing missed started late" \
  test "$(unit_lines lpt-channels-run@.timer AccuracySec) $(unit_lines lpt-channels-run@.timer Persistent)" = "1s false"
check "systemd-analyze verify accepts every unit" \
  env MANPATH="$prefix/$mandir" systemd-analyze verify "$units/lpt-channels-live.service" \
    "$units/lpt-channels-all-off.service" "$units/lpt-channels-run@.service" "$units/lpt-channels-run@.timer"

# The USB relay boards' udev rule, where udev reads rules under the prefix.
rule=$prefix/lib/udev/rules.d/60-lpt-channels-usb-relay.rules
check "udev rule lib/udev/rules.d/60-lpt-channels-usb-relay.rules gives the boards' hidraw nodes to plugdev and the seat" \
  grep -qxF 'SUBSYSTEM=="hidraw", ATTRS{idVendor}=="16c0", ATTRS{idProduct}=="05df", MODE="0660", GROUP="plugdev", TAG+="uaccess"' "$rule"

# The installed runner needs no display and no port for a build.
printf '[General]\r\nNumber channel=1\r\n[Channel 1]\r\nDuration=3\r\n' >"$work/one.lpt"
built=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LD_LIBRARY_PATH \
  "$program" --build "$work/one.lpt" --format csv 2>&1)
check "the installed program builds a timetable without a display" \
  test "$built" = "$(printf 'Канал,Старт,Финиш,Длительность\n1,0,3,3')"
# An outputs file is read by the devices' program, which the installed
# command finds in the private folder: a file that is not there is its
# answer (status 3), not a program that does not start.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LD_LIBRARY_PATH \
  "$program" --check-outputs "$work/missing.ini" >"$work/check-outputs.log" 2>&1
check_outputs_status=$?
check "the installed command hands --check-outputs to the devices' program (status $check_outputs_status)" \
  test "$check_outputs_status" = 3

dynamic=$("$readelf" -d "$program" 2>&1)
runpath=$(printf '%s\n' "$dynamic" | sed -n 's/.*(RUNPATH).*Library runpath: \[\(.*\)\]/\1/p')
check "RUNPATH is \$ORIGIN/../$libdir/lpt-channels (found '$runpath')" test "$runpath" = "\$ORIGIN/../$libdir/lpt-channels"
check "no RPATH entry" test -z "$(printf '%s\n' "$dynamic" | grep '(RPATH)')"
check "nothing points into the build tree" test -z "$(printf '%s\n' "$dynamic" | grep -F "$(realpath "$build_dir")")"
# The command's runner links nothing of the window: no display, no Qt GUI;
# nor of the modules, boards and page, which the devices' program has.
check "the command needs no Qt Gui or Widgets" \
  test -z "$(printf '%s\n' "$dynamic" | grep -E 'NEEDED.*libQt6(Gui|Widgets|OpenGL|Svg)')"
check "the command needs no Qt Network, SerialBus, HttpServer, WebSockets nor hidapi" \
  test -z "$(printf '%s\n' "$dynamic" | grep -E 'NEEDED.*(libQt6(Network|SerialBus|HttpServer|WebSockets)|libhidapi)')"
for private in "$window" "$devices"; do
  private_dynamic=$("$readelf" -d "$private" 2>&1)
  private_runpath=$(printf '%s\n' "$private_dynamic" | sed -n 's/.*(RUNPATH).*Library runpath: \[\(.*\)\]/\1/p')
  check "the RUNPATH of ${private##*/} is \$ORIGIN (found '$private_runpath')" test "$private_runpath" = '$ORIGIN'
done

# The installed program, started from elsewhere with nothing on the library
# path, must find libinpout32.so beside itself. Start-up writes every latch
# 0: six port writes each (data, strobe up and down, latch number, latch
# pulse up and down) for latches 0 to 12.
expected_lines=$((13 * 6))
trace=$work/trace
mkdir -p "$work/run"
(cd "$work/run" && exec env -u LD_LIBRARY_PATH -u LD_PRELOAD \
    QT_QPA_PLATFORM=offscreen INPOUT32_PORT=sim INPOUT32_TRACE="$trace" \
    XDG_RUNTIME_DIR="$work/run" HOME="$work/run" \
    "$program" </dev/null >"$work/stdout" 2>"$work/stderr") &
program_pid=$!

lines() { [ -f "$trace" ] && wc -l <"$trace" || echo 0; }
# Running, and not a zombie waiting for us to collect it.
running() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)
  [ -n "$state" ] && [ "$state" != Z ]
}
ended() { ! running "$1"; }
# Bounded poll: 20 s at most, for a start-up that takes well under one.
for _ in $(seq 1 400); do
  [ "$(lines)" -ge "$expected_lines" ] && break
  running "$program_pid" || break
  sleep 0.05
done
started=0
running "$program_pid" && started=1
check "installed program runs" test "$started" = 1
maps=''
[ "$started" = 1 ] && maps=$(cat "/proc/$program_pid/maps" 2>/dev/null)
check "it loaded the installed $libdir/lpt-channels/libinpout32.so" grep -qF "$library" <<<"$maps"
if [ "$started" = 1 ]; then
  kill -TERM "$program_pid"
  for _ in $(seq 1 200); do
    running "$program_pid" || break
    sleep 0.05
  done
  check "it ends on SIGTERM" ended "$program_pid"
fi
wait "$program_pid" 2>/dev/null
program_pid=''

check "the library chose the simulated board" grep -q '^inpout32: using simulated board (INPOUT32_PORT=sim)' "$work/stderr"
check "trace has $expected_lines lines (found $(lines))" test "$(lines)" -eq "$expected_lines"
# Read the trace as the board does: a rising control bit 0 stores the data
# byte, a rising bit 1 copies it into the latch named on the data lines.
decoded=$(awk '
  NF != 3 || $2 !~ /^(888|890)$/ { print "bad line " NR ": " $0; next }
  $2 == 888 { data = $3; next }
  { if (($3 % 2) && !(control % 2)) held = data
    if ((int($3 / 2) % 2) && !(int(control / 2) % 2)) printf "%s=%s ", data, held
    control = $3 }
' "$trace" 2>/dev/null)
check "latches 0..12 each written 0, in order (got '$decoded')" \
  test "$decoded" = "0=0 1=0 2=0 3=0 4=0 5=0 6=0 7=0 8=0 9=0 10=0 11=0 12=0 "

if [ "$failures" -ne 0 ]; then
  echo "--- program stderr"; cat "$work/stderr" 2>/dev/null
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
