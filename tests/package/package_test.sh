#!/usr/bin/env bash
# Builds the Debian package with cpack, installs it with dpkg, runs the
# installed program (--version, and --all-off on the simulated board with
# the port trace) from its installed paths, then removes and purges it and
# finds nothing of it left.
#
# As root (CI runs so) the package goes into this machine's own package
# database, as an administrator would install it; a lpt-channels that is
# installed already is never touched. Not as root it goes into a root of
# its own (dpkg --root with an empty package database), where no
# maintainer script or trigger of the machine runs; --root-of-its-own
# chooses that as root too.
set -uo pipefail

build_dir='' cpack=cpack version='' libdir=lib own_root=0 maintainer='' homepage=''
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_dir=$2 ;;
    --cpack) cpack=$2 ;;
    --version) version=$2 ;;
    --libdir) libdir=$2 ;;
    --maintainer) maintainer=$2 ;;
    --homepage) homepage=$2 ;;
    --root-of-its-own) own_root=1; shift; continue ;;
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

work=$(mktemp -d "${TMPDIR:-/tmp}/lpt-package.XXXXXX")
installed=0
root=/ dpkg_args=() query_args=()
if [ "$(id -u)" -ne 0 ] || [ "$own_root" = 1 ]; then
  root=$work/root
  mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
  touch "$root/var/lib/dpkg/status"
  dpkg_args=(--force-not-root --root="$root" --log=/dev/null --force-depends --force-script-chrootless)
  query_args=(--root="$root")
fi
cleanup() {
  # A failed check must not leave the package in the machine.
  if [ "$installed" = 1 ]; then
    dpkg "${dpkg_args[@]}" --purge lpt-channels >/dev/null 2>&1
  fi
  rm -rf "$work"
}
trap cleanup EXIT

if ! "$cpack" -G DEB -B "$work/deb" --config "$build_dir/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL cpack -G DEB"
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$work/deb/lpt-channels_${version}-1_${arch}.deb
check "cpack made $(basename "$deb")" test -s "$deb"
[ -s "$deb" ] || exit 1

# The control file: dependencies found by dpkg-shlibdeps (Qt, hidapi for the
# USB relay boards, the C++ runtime), none left to guess; and what no program
# links: libsystemd, loaded for sd_notify under a manager, and Qt's
# translations, which the window opens (qtbase_ru.qm: Qt's own dialogs in
# Russian).
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6 libsystemd0 libhidapi-hidraw0 libmosquitto1 qt6-translations-l10n; do
  check "Depends names $library" grep -qxF "$library" <<<"$depends"
done
check "the package is called lpt-channels" test "$(dpkg-deb -f "$deb" Package)" = lpt-channels
# Who made it and where to read of it: the build's settings.
check "Maintainer is the build's LPT_PACKAGE_MAINTAINER" test "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer"
check "Homepage is the build's LPT_PACKAGE_HOMEPAGE" test "$(dpkg-deb -f "$deb" Homepage)" = "$homepage"
# No maintainer scripts: nothing to run, nothing to keep after dpkg -r.
control_files=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')
check "the control part holds control and md5sums only (found: $control_files)" test "$control_files" = "control md5sums "

# Built as Debian builds its packages (dpkg-buildflags): every program and
# the port library with the stack protector's canary and control-flow
# protection's landing pads, calls of known sizes checked.
unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
for elf in /usr/bin/lpt-channels "/usr/$libdir/lpt-channels/lpt-channels-window" \
  "/usr/$libdir/lpt-channels/lpt-channels-devices" "/usr/$libdir/lpt-channels/libinpout32.so"; do
  check "$elf calls __stack_chk_fail (-fstack-protector-strong)" \
    grep -q ' __stack_chk_fail' <<<"$(readelf --dyn-syms -W "$unpacked$elf" 2>/dev/null)"
  if [ "$(dpkg --print-architecture)" = amd64 ]; then
    check "$elf has endbr64 landing pads (-fcf-protection)" \
      test "$(objdump -d "$unpacked$elf" 2>/dev/null | grep -c endbr64)" -gt 100
  fi
done
check "the port library's formatting is checked (_FORTIFY_SOURCE=2: __snprintf_chk)" \
  grep -q ' __snprintf_chk' <<<"$(readelf --dyn-syms -W "$unpacked/usr/$libdir/lpt-channels/libinpout32.so" 2>/dev/null)"
listing=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
for path in /usr/bin/lpt-channels "/usr/$libdir/lpt-channels/lpt-channels-window" \
  "/usr/$libdir/lpt-channels/lpt-channels-devices" \
  "/usr/$libdir/lpt-channels/libinpout32.so" /usr/share/lpt-channels/help.chm \
  /usr/share/applications/lpt-channels.desktop /usr/share/mime/packages/lpt-channels.xml \
  /usr/share/icons/hicolor/scalable/apps/lpt-channels.svg /usr/share/man/man1/lpt-channels.1.gz \
  /usr/lib/systemd/user/lpt-channels-live.service /usr/lib/systemd/user/lpt-channels-all-off.service \
  /usr/lib/systemd/user/lpt-channels-run@.service /usr/lib/systemd/user/lpt-channels-run@.timer \
  /usr/lib/udev/rules.d/60-lpt-channels-usb-relay.rules \
  /usr/share/doc/lpt-channels/copyright /usr/share/doc/lpt-channels/changelog.Debian.gz \
  /usr/share/doc/lpt-channels/examples/chain.lpt; do
  check "the package holds $path" grep -qxF "$path" <<<"$listing"
done

if [ "$root" = / ] && dpkg-query -W -f='${Status}' lpt-channels 2>/dev/null | grep -q 'installed'; then
  echo "FAIL lpt-channels is installed on this machine already: not touched"
  exit 1
fi
if ! dpkg "${dpkg_args[@]}" -i "$deb" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL dpkg -i"
  exit 1
fi
installed=1
echo "ok   dpkg -i into $root"
check "dpkg knows lpt-channels $version-1 as installed" \
  test "$(dpkg-query "${query_args[@]}" -W -f='${Status} ${Version}' lpt-channels 2>/dev/null)" = \
  "install ok installed $version-1"

program=$root/usr/bin/lpt-channels
program=${program//\/\//\/}
env_run=(env -u LD_LIBRARY_PATH -u LD_PRELOAD -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work")
check "installed lpt-channels --version" test "$("${env_run[@]}" "$program" --version 2>&1)" = "lpt-channels $version"
trace=$work/port.trace
"${env_run[@]}" INPOUT32_PORT=sim INPOUT32_TRACE="$trace" "$program" --all-off >"$work/all-off.out" 2>&1
status=$?
check "installed lpt-channels --all-off on the simulated board ends with 0 (got $status)" test "$status" = 0
check "it took the installed port library" grep -q '^inpout32: using simulated board (INPOUT32_PORT=sim)' "$work/all-off.out"
check "its trace is an All off: 13 latches of 6 writes" test "$(wc -l <"$trace" 2>/dev/null)" = 78
built=$("${env_run[@]}" "$program" --build "$root/usr/share/doc/lpt-channels/examples/chain.lpt" --format csv 2>&1)
check "the installed example builds" test "$built" = "$(printf 'Канал,Старт,Финиш,Длительность\n1,0,3,3\n2,3,5,2\n3,5,9,4')"
if [ "$root" = / ] && command -v update-mime-database >/dev/null; then
  # shared-mime-info's trigger ran on our MIME package.
  check "the MIME database knows *.lpt" test -s /usr/share/mime/application/x-lpt-project.xml
fi

if ! dpkg "${dpkg_args[@]}" -r lpt-channels >"$work/remove.log" 2>&1; then
  cat "$work/remove.log"
  echo "FAIL dpkg -r"
fi
left=()
while IFS= read -r path; do
  [ -n "$path" ] && [ "$path" != / ] && [ -f "$root$path" ] && left+=("$path")
done <<<"$listing"
check "dpkg -r leaves none of the package's files (left: ${left[*]:-none})" test ${#left[@]} -eq 0
removed_status=$(dpkg-query "${query_args[@]}" -W -f='${Status}' lpt-channels 2>/dev/null)
check "dpkg -r leaves no record of it, no \"rc\" entry (found '$removed_status')" \
  test -z "$(grep -v '^unknown ok not-installed$' <<<"$removed_status")"
if [ "$root" = / ] && command -v update-mime-database >/dev/null; then
  check "the MIME database forgot *.lpt" test ! -e /usr/share/mime/application/x-lpt-project.xml
fi
dpkg "${dpkg_args[@]}" --purge lpt-channels >"$work/purge.log" 2>&1
check "dpkg --purge" test $? = 0
installed=0
check "dpkg has no record of lpt-channels" \
  test -z "$(dpkg-query "${query_args[@]}" -W -f='${Status}' lpt-channels 2>/dev/null | grep -v '^unknown ok not-installed$')"
check "nothing of it in /usr/lib/lpt-channels, /usr/share/lpt-channels, /usr/share/doc/lpt-channels" \
  test ! -e "$root/usr/$libdir/lpt-channels" -a ! -e "$root/usr/share/lpt-channels" -a ! -e "$root/usr/share/doc/lpt-channels"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
