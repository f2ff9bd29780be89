#!/usr/bin/env bash
# check_install.sh BUILD_DIR BINDIR RESOURCE_DIR APP_ID RENDER_LINE
#                  DESKTOP_FILE_VALIDATE APPSTREAMCLI
# Installs the build into a temporary DESTDIR and checks the tree: the
# binaries, the resource folder, the menu entry, the metainfo, the icons and
# the dongle's udev rule; then starts the installed application headless and
# reads a rendered English line with the installed ocrtool, both finding
# their resources in the installed tree.
set -euo pipefail

# The installed application listens on the phone port, 1111: the check runs
# in a network namespace of its own (loopback only), so a copy of the
# application running outside it does not stand in its way.
if [ -z "${SKL_CHECK_INSTALL_NETNS:-}" ]; then
  for ns in "unshare -n" "unshare -rn"; do
    if $ns true 2>/dev/null; then
      exec env SKL_CHECK_INSTALL_NETNS=1 $ns -- bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
    fi
  done
  echo "note: no network namespace could be made; the check shares the machine's port 1111" >&2
fi

build=$1 bindir=$2 resdir=$3 appid=$4 render_line=$5 validate_desktop=$6 appstreamcli=$7

tmp=$(mktemp -d)
app_pid=
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr >"$tmp/install.log" ||
  { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }
usr=$tmp/root/usr

for program in skylatch ocrtool; do
  [ -x "$usr/$bindir/$program" ] || fail "$bindir/$program is not installed"
done
[ -s "$usr/$resdir/dict_eng.dat" ] || fail "the resource folder $resdir is not installed"
desktop=$usr/share/applications/$appid.desktop
[ -f "$desktop" ] || fail "no menu entry $appid.desktop"
"$validate_desktop" "$desktop" || fail "desktop-file-validate rejects the menu entry"
grep -qx 'Exec=skylatch' "$desktop" || fail "the menu entry does not start skylatch"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -s "$png" ] || fail "no ${size}px icon $icon.png"
  dims=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8] == b"\x89PNG\r\n\x1a\n" else "not a PNG")' "$png")
  [ "$dims" = "${size}x${size}" ] || fail "$png is not a ${size}px PNG ($dims)"
done
metainfo=$usr/share/metainfo/$appid.metainfo.xml
[ -f "$metainfo" ] || fail "no metainfo $appid.metainfo.xml"
"$appstreamcli" validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
rule=$usr/lib/udev/rules.d/60-skylatch-dongle.rules
[ -f "$rule" ] || fail "no udev rule in lib/udev/rules.d"
grep -Eiq '^SUBSYSTEM=="hidraw".*ATTRS\{idVendor\}=="0451".*ATTRS\{idProduct\}=="16b4".*TAG\+="uaccess"' "$rule" ||
  fail "the udev rule does not give the dongle 0451:16B4 to the logged-in user"

# The installed application, headless: a fresh home, no display, no resource
# folder named, so it must find share/skylatch/resources itself.
if (exec 3<>/dev/tcp/127.0.0.1/1111) 2>/dev/null; then
  fail "port 1111 is taken by another program: the installed application cannot be checked"
fi
mkdir -p "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
env -i PATH="$PATH" HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" LANG=C.UTF-8 \
  "$usr/$bindir/skylatch" >"$tmp/app.out" 2>"$tmp/app.err" &
app_pid=$!
listening=
for _ in $(seq 1 300); do
  kill -0 "$app_pid" 2>/dev/null || { cat "$tmp/app.err" >&2; fail "the installed application exited"; }
  if grep -q 'Listening for phones on port 1111 (Wi-Fi); dongle: ' "$tmp/app.err" &&
     (exec 3<>/dev/tcp/127.0.0.1/1111) 2>/dev/null; then
    listening=yes
    break
  fi
  sleep 0.1
done
[ -n "$listening" ] || { cat "$tmp/app.err" >&2; fail "the installed application did not report listening on port 1111"; }
grep -q 'running headless' "$tmp/app.err" || fail "the application did not say it runs headless"
grep -rq 'Listening for phones on port 1111' "$tmp/app.out" "$tmp/home" ||
  fail "the listening line is not in the log"
sleep 0.5
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=
logs=$(grep -rl 'Engine resources:' "$tmp/app.out" "$tmp/app.err" "$tmp/home" 2>/dev/null || true)
[ -n "$logs" ] || fail "the application's log names no engine resources"
grep -h 'Engine resources:' $logs | grep -q "$usr/$resdir" ||
  fail "the application did not use the installed resources: $(grep -h 'Engine resources:' $logs)"
if grep -h 'Missing data file' $logs; then fail "the application misses data files"; fi

# The installed program starts at login (the default): its login item names
# it, with TryExec, so a desktop passes over the item once it is removed.
item=$tmp/home/.config/autostart/skylatch.desktop
[ -f "$item" ] || fail "the installed application wrote no login item"
grep -qx "TryExec=$usr/$bindir/skylatch" "$item" || fail "the login item has no TryExec for the program: $(cat "$item")"
grep -qx "Exec=\"$usr/$bindir/skylatch\"" "$item" || fail "the login item does not start the program: $(cat "$item")"
"$validate_desktop" "$item" || fail "desktop-file-validate rejects the login item"

# ocrtool from the installed tree.
sentence="Quick brown foxes jump"
"$render_line" "$tmp/line.bmp" "$sentence"
text=$(env -u SKL_RESOURCE_DIR "$usr/$bindir/ocrtool" line "$tmp/line.bmp" --lang 5) ||
  fail "the installed ocrtool cannot read the line"
[ "$text" = "$sentence" ] || fail "the installed ocrtool read '$text' for '$sentence'"
# It was the installed folder it read: emptied, ocrtool says so.
find "$usr/$resdir" -type f -delete
if env -u SKL_RESOURCE_DIR "$usr/$bindir/ocrtool" line "$tmp/line.bmp" --lang 5 >/dev/null 2>"$tmp/ocr.err"; then
  fail "ocrtool read the line without the installed resources"
fi
grep -q "$usr/$resdir" "$tmp/ocr.err" || fail "ocrtool did not look in the installed folder: $(cat "$tmp/ocr.err")"
echo "ok: installed tree checked"
